// Fitting decoded pictures into frame pixels: copied 1:1, or shrunk by area averaging.
#pragma once
#include <cstddef>
#include <cstdint>

// Blue-green-red rows of a decoded picture.
struct DecodedImage {
  const std::uint8_t* bytes;
  std::uint32_t width;
  std::uint32_t height;
  std::size_t stride;  // bytes from one row to the next
};

// Writes `image` as targetWidth x targetHeight 0x00RRGGBB pixels (rows targetStride apart) into
// `target`: at the image's own size a copy, smaller each pixel the average of the part of the
// image it covers, so that a photo keeps its detail without aliasing. The target is at most the
// image's size in each direction.
void FitDecoded(const DecodedImage& image, std::uint32_t* target, std::size_t targetStride,
                std::uint32_t targetWidth, std::uint32_t targetHeight);
