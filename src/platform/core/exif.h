// What is read from a JPEG file's Exif block, with every offset checked: the orientation for
// picture loading, the description for the menu's captions.
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "core headers belong to the platform layer"
#endif
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/jpeg.h"

// The orientation (1 to 8) that the APP1 segment's payload `data` (starting "Exif\0\0") gives
// in its first image directory; JpegUpright when it is not Exif, is damaged or has none.
std::uint32_t ExifOrientation(const unsigned char* data, std::size_t size);

// The ImageDescription tag's bytes from the same directory, up to its first zero byte, as
// stored (not yet checked as text); "" when there is none.
std::string ExifDescription(const unsigned char* data, std::size_t size);
