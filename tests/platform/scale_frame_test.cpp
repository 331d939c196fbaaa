#include "platform/scale_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Scales `from` (width x height) to toWidth x toHeight inside rows of `pitchPixels`, the rest of
// each row left as 0xDEADBEEF.
std::vector<std::uint32_t> Scaled(const std::vector<std::uint32_t>& from, int width, int height, int toWidth,
                                  int toHeight, int pitchPixels) {
  FrameScaler scaler;
  PrepareFrameScaler(scaler, width, height, toWidth, toHeight);
  std::vector<std::uint32_t> to(std::size_t(pitchPixels) * std::size_t(toHeight), 0xDEADBEEF);
  ScaleFrame(scaler, from.data(), width * 4, to.data(), pitchPixels * 4);
  return to;
}

TEST(ScaleFrame, TheSameSizeIsACopy) {
  std::vector<std::uint32_t> frame(7 * 5);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = std::uint32_t(i * 2654435761u);
  EXPECT_EQ(Scaled(frame, 7, 5, 7, 5, 7), frame);
}

// Each byte on its own, rounded: no carry from one colour into the next, an even colour stays even.
TEST(ScaleFrame, BlendsEachByteBetweenTheNearestPixelCentres) {
  const std::vector<std::uint32_t> pair = {0x00FF00FF, 0xFF00FF00};
  // Target centres at source x -0.25 (the edge pixel), 0.25, 0.75 and 1.25 (the edge pixel).
  EXPECT_EQ(Scaled(pair, 2, 1, 4, 1, 4), (std::vector<std::uint32_t>{0x00FF00FF, 0x40BF40BF, 0xBF40BF40, 0xFF00FF00}));
  // The same down the rows.
  EXPECT_EQ(Scaled(pair, 1, 2, 1, 4, 1), (std::vector<std::uint32_t>{0x00FF00FF, 0x40BF40BF, 0xBF40BF40, 0xFF00FF00}));
}

struct SizeCase {
  int width, height, toWidth, toHeight;
};

// Up, down, by odd ratios and from or to a single pixel: one colour stays that colour
// everywhere, and nothing beyond the target's width in its pitch is written.
TEST(ScaleFrame, AnEvenColourStaysEvenAndStaysInside) {
  constexpr std::uint32_t Colour = 0x00C08040;
  for (SizeCase size : {SizeCase{640, 480, 1440, 1080}, SizeCase{640, 480, 213, 160}, SizeCase{3, 7, 11, 2},
                        SizeCase{1, 1, 5, 3}, SizeCase{9, 4, 1, 1}}) {
    std::vector<std::uint32_t> frame(std::size_t(size.width) * std::size_t(size.height), Colour);
    std::vector<std::uint32_t> to = Scaled(frame, size.width, size.height, size.toWidth, size.toHeight, size.toWidth + 3);
    for (int y = 0; y < size.toHeight; ++y) {
      for (int x = 0; x < size.toWidth + 3; ++x) {
        ASSERT_EQ(to[std::size_t(y * (size.toWidth + 3) + x)], x < size.toWidth ? Colour : 0xDEADBEEF)
            << size.width << "x" << size.height << " to " << size.toWidth << "x" << size.toHeight << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
