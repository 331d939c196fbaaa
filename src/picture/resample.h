// Shrinking decoded pictures into frame pixels by area averaging.
#pragma once
#include <cstddef>
#include <cstdint>

// A decoded picture's 0x00RRGGBB pixels.
struct DecodedImage {
  const std::uint32_t* pixels;
  std::uint32_t width;
  std::uint32_t height;
  std::size_t stride;  // pixels from one row to the next
};

// Writes `image` shrunk to targetWidth x targetHeight 0x00RRGGBB pixels (rows targetStride
// apart) into `target`, each the average of the part of the image it covers, so that a photo
// keeps its detail without aliasing. The target is smaller than the image in one direction
// and larger in none.
void ShrinkDecoded(const DecodedImage& image, std::uint32_t* target, std::size_t targetStride,
                   std::uint32_t targetWidth, std::uint32_t targetHeight);
