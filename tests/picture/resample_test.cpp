// Decoded rows laid into frame pixels at their own size.
#include "picture/resample.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Every width that the expansion splits into groups of four and a rest, and a frame's; the
// image's bytes end exactly at its last pixel, so that a read past them is caught (sanitizer build).
TEST(FitDecoded, AtItsOwnSizeEachPixelIsItsBlueGreenAndRedBytes) {
  std::mt19937 random(99);
  std::vector<std::uint32_t> widths = {640};
  for (std::uint32_t width = 1; width <= 20; ++width) widths.push_back(width);
  for (std::uint32_t width : widths) {
    SCOPED_TRACE("width " + std::to_string(width));
    constexpr std::uint32_t Height = 3;
    const std::size_t stride = width * 3 + 2;  // rows padded, as a decoder's may be
    std::vector<std::uint8_t> bytes((Height - 1) * stride + width * 3);
    for (std::uint8_t& byte : bytes) byte = std::uint8_t(random());
    std::vector<std::uint32_t> pixels(Height * (width + 1), 0xDEADBEEF);

    FitDecoded({bytes.data(), width, Height, stride}, pixels.data(), width + 1, width, Height);

    for (std::uint32_t y = 0; y < Height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint8_t* bgr = &bytes[y * stride + 3 * x];
        ASSERT_EQ(pixels[y * (width + 1) + x], std::uint32_t(bgr[0] | bgr[1] << 8 | bgr[2] << 16))
            << "pixel " << x << ", row " << y;
      }
      ASSERT_EQ(pixels[y * (width + 1) + width], 0xDEADBEEF) << "past row " << y;
    }
  }
}

// Shrunk, each pixel is the average of the part of the image it covers, rounded: blocks of 2 x 2
// (averages of 10.5, 0.25 and 0.75), and of 1.5 x 1 (11 and 17.67).
TEST(FitDecoded, ShrunkEachPixelIsTheRoundedAverageOfWhatItCovers) {
  struct {
    std::uint32_t width, height;
    std::vector<std::uint8_t> greys;  // rows top first
    std::vector<std::uint8_t> shrunk;  // one row
  } cases[] = {{6, 2, {10, 11, 0, 0, 1, 1, 10, 11, 0, 1, 0, 1}, {11, 0, 1}}, {3, 1, {10, 13, 20}, {11, 18}}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes;
    for (std::uint8_t grey : c.greys) bytes.insert(bytes.end(), 3, grey);
    const auto targetWidth = std::uint32_t(c.shrunk.size());
    std::vector<std::uint32_t> pixels(targetWidth);
    FitDecoded({bytes.data(), c.width, c.height, c.width * 3}, pixels.data(), targetWidth, targetWidth, 1);
    for (std::uint32_t x = 0; x < targetWidth; ++x) {
      EXPECT_EQ(pixels[x], c.shrunk[x] * 0x010101u) << c.width << " x " << c.height << ", pixel " << x;
    }
  }
}

}  // namespace
