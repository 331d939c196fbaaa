# Writes the font file FONT as the C++ array BuiltInFont into OUT (cmake -P, at build time).
file(READ ${FONT} hex HEX)
string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Made at build time from ${FONT}.\nextern const unsigned char BuiltInFont[];\nconst unsigned char BuiltInFont[] = {\n${bytes}\n};\n")
