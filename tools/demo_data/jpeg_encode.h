// Baseline JPEG encoding of a canvas with TurboJPEG.
#pragma once
#include <cstdint>
#include <vector>

#include "canvas.h"

namespace demo {

constexpr int JpegQuality = 90;

// The JPEG file bytes (4:4:4 YCbCr), or an empty vector when the encoder fails.
std::vector<std::uint8_t> EncodeJpeg(const Canvas& canvas, int quality);

}  // namespace demo
