#!/usr/bin/env bash
# The programs' --help, their man pages and the README say the same things: each program's
# options and exit codes, as --help lists them (the command-line specs in the code), are those
# of its man page's OPTIONS and EXIT STATUS; the README names every option, lists each of
# picshow's and picshow-capture's exit codes, and lists no option of picshow-capture that it
# lacks; and the README's table of limits holds the figures the code sets.
# Usage: docs_agree_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source_dir=$(realpath "$2")
readme=$source_dir/README.md
status=0

differ() {
  echo "FAIL: $1:"$'\n'"  one says: $(echo $2)"$'\n'"  the other: $(echo $3)" >&2
  status=1
}

# Lines of the man page's section, rendered.
man_section() {
  MANWIDTH=200 man -l "$source_dir/doc/$1.1" 2>/dev/null |
    awk -v section="$2" '/^[A-Z]/ { inside = ($0 == section); next } inside'
}
# The README's section that begins with the heading `## TITLE`.
readme_section() { awk -v title="## $1" '/^## / { inside = ($0 == title); next } inside' "$readme"; }

for program in picshow picshow-capture picshow-demo-data; do
  binary=$(find "$build/src" "$build/tools" -maxdepth 1 -name "$program" -type f | head -n1)
  help=$("$binary" --help)
  help_options=$(sed -n 's/^  \(--[a-z-]*\).*/\1/p' <<<"$help" | sort)
  help_codes=$(awk '/^Exit codes:$/ { inside = 1; next } inside && /^  [0-9]/ { print $1 }' <<<"$help" | sort -n)
  [ -n "$help_options" ] && [ -n "$help_codes" ] || differ "$program --help lists no options or exit codes" "$help" ""

  man_options=$(man_section "$program" OPTIONS | sed -n 's/^       \(-h, \)\{0,1\}\(--[a-z-]*\).*/\2/p' | sort)
  [ "$help_options" = "$man_options" ] || differ "$program: --help's options and the man page's" "$help_options" "$man_options"
  man_codes=$(man_section "$program" "EXIT STATUS" | grep -oE '^       [0-9]+(, [0-9]+)*( or [0-9]+)?' | grep -oE '[0-9]+' | sort -n)
  [ "$help_codes" = "$man_codes" ] || differ "$program: --help's exit codes and the man page's" "$help_codes" "$man_codes"

  for option in $help_options; do
    grep -q -- "$option\b" "$readme" || differ "$program's $option in the README" "$option" "(not there)"
  done
done

# A list item "- 0: ..." or "- 129, 130 or 143: ...": its numbers.
item_codes() { sed -n 's/^- \([0-9][0-9, or]*\):.*/\1/p' | grep -oE '[0-9]+' | sort -n; }
picshow_codes=$(readme_section "Exit codes" | item_codes)
capture_codes=$(readme_section "Capturing the show to a video" | awk '/exit codes:$/ { inside = 1; next } inside' | item_codes)
capture_options=$(readme_section "Capturing the show to a video" | sed -n 's/^- `\(--[a-z-]*\).*/\1/p' | sort)
[ "$picshow_codes" = "$("$build/src/picshow" --help | awk '/^Exit codes:$/ { i = 1; next } i { print $1 }' | sort -n)" ] ||
  differ "picshow's exit codes in --help and the README" "$("$build/src/picshow" --help | tail -n 5)" "$picshow_codes"
capture_help=$("$build/tools/picshow-capture" --help)
[ "$capture_codes" = "$(awk '/^Exit codes:$/ { i = 1; next } i { print $1 }' <<<"$capture_help" | sort -n)" ] ||
  differ "picshow-capture's exit codes in --help and the README" "$capture_help" "$capture_codes"
for option in $capture_options; do
  grep -q "^  $option\b" <<<"$capture_help" || differ "the README's picshow-capture $option in --help" "(not there)" "$option"
done
# The README's limits are the code's: each row's figure against the constant that sets it.
constant() {  # the value of `constexpr TYPE NAME = EXPRESSION;` in the sources, evaluated
  local expression
  expression=$(grep -rhE "constexpr [a-z:_0-9 ]+ $1 = [^;]+;" "$source_dir/src" |
    sed -E "s/.* = (.*);.*/\1/; s/'//g; s/([0-9])u/\1/g")
  [ -n "$expression" ] && echo $((expression))
}
readme_limit() {  # the figures of the row before its explanation in brackets, as numbers: "1 GiB" is 1073741824, "1,000,000" 1000000
  awk -F'|' -v limit="$1" '$2 == " " limit " " { sub(/ \(.*/, "", $3); print $3 }' "$readme" | tr -d , |
    grep -oE '[0-9]+( (MB|MiB|GiB|megapixels))?' |
    awk '{ print $1 * ($2 == "MB" || $2 == "megapixels" ? 1e6 : $2 == "MiB" ? 2^20 : $2 == "GiB" ? 2^30 : 1) }' |
    xargs printf '%.0f\n'
}
while IFS='|' read -r limit names; do
  code=$(for name in $names; do constant "$name"; done)
  [ -n "$code" ] && [ "$(readme_limit "$limit")" = "$code" ] ||
    differ "the README's limit '$limit' and the code's $names" "$(readme_limit "$limit")" "$code"
done <<'LIMITS'
a picture file|MaxPictureFileBytes
a module file|MaxModuleFileBytes
scans of a progressive picture|MaxJpegScans
the JPEG decoder's memory for one picture|MaxJpegDecoderMemory
a PNG's size|MaxPngPixels MaxSide
a picture's decoded size|MaxDecodedBytes
LIMITS

[ "$status" -eq 0 ] && echo "docs: --help, the man pages and the README agree on options, exit codes and limits"
exit "$status"
