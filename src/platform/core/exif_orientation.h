// The orientation tag of a JPEG file's Exif block, read with every offset checked.
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "core headers belong to the platform layer"
#endif
#include <cstddef>
#include <cstdint>

#include "platform/jpeg.h"

// The orientation (1 to 8) that the APP1 segment's payload `data` (starting "Exif\0\0") gives
// in its first image directory; JpegUpright when it is not Exif, is damaged or has none.
std::uint32_t ExifOrientation(const unsigned char* data, std::size_t size);
