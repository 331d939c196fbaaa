// Decoded pictures shrunk into frame pixels.
#include "picture/resample.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Shrunk, each pixel is the average of the part of the image it covers, rounded: blocks of 2 x 2
// (averages of 10.5, 0.25 and 0.75), and of 1.5 x 1 (11 and 17.67).
TEST(ShrinkDecoded, EachPixelIsTheRoundedAverageOfWhatItCovers) {
  struct {
    std::uint32_t width, height;
    std::vector<std::uint8_t> greys;  // rows top first
    std::vector<std::uint8_t> shrunk;  // one row
  } cases[] = {{6, 2, {10, 11, 0, 0, 1, 1, 10, 11, 0, 1, 0, 1}, {11, 0, 1}}, {3, 1, {10, 13, 20}, {11, 18}}};
  for (const auto& c : cases) {
    std::vector<std::uint32_t> image;
    for (std::uint8_t grey : c.greys) image.push_back(grey * 0x010101u);
    const auto targetWidth = std::uint32_t(c.shrunk.size());
    std::vector<std::uint32_t> pixels(targetWidth);
    ShrinkDecoded({image.data(), c.width, c.height, c.width}, pixels.data(), targetWidth, targetWidth, 1);
    for (std::uint32_t x = 0; x < targetWidth; ++x) {
      EXPECT_EQ(pixels[x], c.shrunk[x] * 0x010101u) << c.width << " x " << c.height << ", pixel " << x;
    }
  }
}

}  // namespace
