// picshow's own: a picture's own description, for the menu's captions (additions.h:
// GetPictureCaption), read from the file's head, where a JPEG's Exif block and a PNG's text
// chunks lie before the image; public for its tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int DescriptionMaxChars = 160;
// How much of a file's start is read for its description: the Exif block comes first in a JPEG
// and is at most 64 KiB; a PNG's text chunks before its image data follow its header and profile.
constexpr std::size_t DescriptionHeadBytes = 128 * 1024;

// The description that the picture file whose first bytes are `head` holds before its image
// data: a JPEG's Exif ImageDescription; a PNG's text chunk (tEXt, zTXt or iTXt) "Description",
// else "Title", chunks with a wrong checksum left out. Made safe to show as DescriptionText
// says; "" when there is none (or it lies past `head`).
std::string PictureDescription(const unsigned char* head, std::size_t size);

// The text that a file's description `stored` holds, made safe to show on one line: valid UTF-8
// (bytes that are not UTF-8 are taken as Latin-1), every control character and line break a
// space, no runs of spaces nor spaces at the ends, at most DescriptionMaxChars characters (a
// longer text is cut there with "…").
std::string DescriptionText(std::string_view stored);
