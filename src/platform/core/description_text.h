// A picture's own description as picture loading hands it on (jpeg.h: JpegDescriptionText).
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "core headers belong to the platform layer"
#endif
#include <string>
#include <string_view>

// The text that a file's description `stored` holds, made safe to show on one line: valid UTF-8
// (bytes that are not UTF-8 are taken as Latin-1), every control character and line break a
// space, no runs of spaces nor spaces at the ends, at most JpegDescriptionMaxChars characters.
std::string DescriptionText(std::string_view stored);
