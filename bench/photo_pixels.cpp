/*
 * Fills an RGB buffer with gradients: red across, green down and blue along the diagonal. A single
 * grain value per pixel, drawn from a generator seeded by `seed`, is added to all three channels,
 * and each channel is clamped to 0..255.
 */
#include "photo_pixels.h"

#include <algorithm>
#include <cstddef>
#include <random>

std::vector<std::uint8_t> PhotoLikePixels(int width, int height, unsigned seed) {
  std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
  std::minstd_rand grain(seed);
  int tint = int((seed * 37 + 1) % 60);  // 20 for the default seed
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* pixel = &rgb[(std::size_t(y) * width + x) * 3];
      // The grain spans -24..23.
      int noise = int(grain() % 48) - 24;
      pixel[0] = (unsigned char)std::clamp(x * 200 / width + noise + 20, 0, 255);
      pixel[1] = (unsigned char)std::clamp(y * 200 / height + noise + tint, 0, 255);
      pixel[2] = (unsigned char)std::clamp((x + y) * 100 / (width + height) + noise + 60, 0, 255);
    }
  }
  return rgb;
}
