// Tests of the frame-buffer row converters and of their selection by surface format.
#include "display/row_converters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

struct SurfaceFormat {
  const char* name;
  RowConverter converter;
  std::size_t bytesPerPixel;
  std::uint32_t bitCount;
  std::uint32_t redMask;
  std::uint32_t greenMask;
  std::uint32_t blueMask;
  std::uint32_t alphaMask = 0;
};

// The order of these rows is the order of the columns of PixelCase::expected.
const SurfaceFormat Formats[] = {
    {"Rgb32", ConvertRowRgb32, 4, 32, 0xFF0000, 0xFF00, 0xFF},
    {"Bgr32", ConvertRowBgr32, 4, 32, 0xFF, 0xFF00, 0xFF0000},
    {"Bgra32", ConvertRowBgra32, 4, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {"Rgb24", ConvertRowRgb24, 3, 24, 0xFF0000, 0xFF00, 0xFF},
    {"Bgr24", ConvertRowBgr24, 3, 24, 0xFF, 0xFF00, 0xFF0000},
    {"Rgb565", ConvertRowRgb565, 2, 16, 0xF800, 0x7E0, 0x1F},
    {"Bgr565", ConvertRowBgr565, 2, 16, 0x1F, 0x7E0, 0xF800},
    {"Rgb555", ConvertRowRgb555, 2, 16, 0x7C00, 0x3E0, 0x1F},
    {"Bgr555", ConvertRowBgr555, 2, 16, 0x1F, 0x3E0, 0x7C00},
};
constexpr std::size_t FormatCount = std::size(Formats);

// A source pixel and its output pixel in each format, as the value whose little-endian bytes
// the converter must store (so 0x123456 in a 24-bit format means the bytes 56 34 12).
struct PixelCase {
  std::uint32_t source;
  std::array<std::uint32_t, FormatCount> expected;
};

const PixelCase PixelCases[] = {
    //           Rgb32       Bgr32       Bgra32      Rgb24     Bgr24     Rgb565  Bgr565  Rgb555  Bgr555
    {0x00FFFFFF, {0x00FFFFFF, 0x00FFFFFF, 0xFFFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFF, 0xFFFF, 0x7FFF, 0x7FFF}},
    {0x00FF0000, {0x00FF0000, 0x000000FF, 0xFF0000FF, 0xFF0000, 0x0000FF, 0xF800, 0x001F, 0x7C00, 0x001F}},
    {0x0000FF00, {0x0000FF00, 0x0000FF00, 0xFF00FF00, 0x00FF00, 0x00FF00, 0x07E0, 0x07E0, 0x03E0, 0x03E0}},
    {0x000000FF, {0x000000FF, 0x00FF0000, 0xFFFF0000, 0x0000FF, 0xFF0000, 0x001F, 0xF800, 0x001F, 0x7C00}},
    {0x00123456, {0x00123456, 0x00563412, 0xFF563412, 0x123456, 0x563412, 0x11AA, 0x51A2, 0x08CA, 0x28C2}},
    // Narrowing drops low bits and never rounds up.
    {0x00070307, {0x00070307, 0x00070307, 0xFF070307, 0x070307, 0x070307, 0x0000, 0x0000, 0x0000, 0x0000}},
    // Green's sixth bit survives only in the 5-6-5 formats.
    {0x00000400, {0x00000400, 0x00000400, 0xFF000400, 0x000400, 0x000400, 0x0020, 0x0020, 0x0000, 0x0000}},
    // The source's top byte reaches the output only through Rgb32; Bgra32's alpha is always opaque.
    {0xAB000000, {0xAB000000, 0x00000000, 0xFF000000, 0x000000, 0x000000, 0x0000, 0x0000, 0x0000, 0x0000}},
    {0xFF123456, {0xFF123456, 0x00563412, 0xFF563412, 0x123456, 0x563412, 0x11AA, 0x51A2, 0x08CA, 0x28C2}},
};

constexpr unsigned char Untouched = 0xCD;

class RowConverterTest : public testing::TestWithParam<std::size_t> {
 protected:
  const SurfaceFormat& format = Formats[GetParam()];
};

TEST_P(RowConverterTest, ConvertsEachPixelInOrderAndStopsAtTheRowEnd) {
  std::vector<std::uint32_t> source;
  for (const PixelCase& pixelCase : PixelCases) source.push_back(pixelCase.source);
  const std::size_t rowBytes = source.size() * format.bytesPerPixel;
  std::vector<unsigned char> destination(rowBytes + 8, Untouched);

  format.converter(source.data(), destination.data(), static_cast<std::uint32_t>(source.size()));

  for (std::size_t i = 0; i < source.size(); ++i) {
    const std::uint32_t expected = PixelCases[i].expected[GetParam()];
    for (std::size_t byte = 0; byte < format.bytesPerPixel; ++byte) {
      EXPECT_EQ(destination[i * format.bytesPerPixel + byte], (expected >> (8 * byte)) & 0xFF)
          << "pixel " << i << " (source 0x" << std::hex << source[i] << "), byte " << byte;
    }
  }
  for (std::size_t i = rowBytes; i < destination.size(); ++i) {
    EXPECT_EQ(destination[i], Untouched) << "byte " << i << " past the row";
  }
}

TEST_P(RowConverterTest, CountZeroTouchesNothing) {
  // Null pointers: any read or write would fault.
  format.converter(nullptr, nullptr, 0);
}

// Rows of every length that vector loops split into body and tail, from sources and to
// destinations at every alignment a lock can hand out, must equal pixel-by-pixel conversion;
// so must the rows of a frame too large for the caches, stored past them in chunks from the
// first 16-byte boundary on (lengths across a chunk's end after each possible start).
TEST_P(RowConverterTest, WholeRowsMatchSinglePixelsAtAnyLengthAndAlignment) {
  constexpr std::size_t MaxCount = 640;
  constexpr std::size_t Slack = 4;
  std::mt19937 random(1234);
  std::vector<std::uint32_t> source(MaxCount + Slack);
  for (std::uint32_t& pixel : source) pixel = static_cast<std::uint32_t>(random());

  const std::size_t bufferBytes = 16 + MaxCount * format.bytesPerPixel;
  std::vector<std::size_t> counts = {129, 255, 256, 257, 271, 272, 273, 527, 528, 529, 639, 640};
  for (std::size_t count = 1; count <= 80; ++count) counts.push_back(count);
  const RowConverter largeFrames = RowConverterForFrame(format.converter, std::size_t(3840) * 2160 * 4);

  for (RowConverter converter : {format.converter, largeFrames}) {
    for (std::size_t sourceOffset = 0; sourceOffset < Slack; ++sourceOffset) {
      for (std::size_t destinationOffset = 0; destinationOffset < 16; ++destinationOffset) {
        for (std::size_t count : counts) {
          SCOPED_TRACE(std::string(converter == largeFrames ? "large frame" : "any frame") + ", count " +
                       std::to_string(count) + ", source offset " + std::to_string(sourceOffset) +
                       " pixels, destination offset " + std::to_string(destinationOffset) + " bytes");
          const std::uint32_t* row = source.data() + sourceOffset;
          std::vector<unsigned char> expected(bufferBytes, Untouched);
          for (std::size_t i = 0; i < count; ++i) {
            format.converter(row + i, &expected[destinationOffset + i * format.bytesPerPixel], 1);
          }
          std::vector<unsigned char> actual(bufferBytes, Untouched);
          converter(row, &actual[destinationOffset], static_cast<std::uint32_t>(count));
          ASSERT_EQ(actual, expected);
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, RowConverterTest, testing::Range<std::size_t>(0, FormatCount),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                           return std::string(Formats[info.param].name);
                         });

TEST(SelectRowConverterTest, PicksTheConverterOfEachSupportedFormat) {
  for (const SurfaceFormat& format : Formats) {
    EXPECT_EQ(SelectRowConverter(format.bitCount, format.redMask, format.greenMask,
                                 format.blueMask, format.alphaMask),
              format.converter)
        << format.name;
  }
}

// A format with alpha and no converter that fills it takes its colours as without alpha.
TEST(SelectRowConverterTest, AlphaWithoutItsOwnConverterKeepsTheColourConverter) {
  EXPECT_EQ(SelectRowConverter(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), ConvertRowRgb32);
  EXPECT_EQ(SelectRowConverter(16, 0x7C00, 0x3E0, 0x1F, 0x8000), ConvertRowRgb555);
}

// Display set-up asks for the large frame's converter of whatever it selected, also of none.
TEST(SelectRowConverterTest, NoConverterStaysNoneForAnyFrame) {
  EXPECT_EQ(RowConverterForFrame(nullptr, std::size_t(3840) * 2160 * 4), nullptr);
}

TEST(SelectRowConverterTest, RejectsEveryOtherFormat) {
  struct Rejected {
    const char* why;
    std::uint32_t bitCount;
    std::uint32_t redMask;
    std::uint32_t greenMask;
    std::uint32_t blueMask;
  };
  const Rejected rejected[] = {
      {"5-5-5 red and blue with 5-6-5 green", 16, 0x7C00, 0x7E0, 0x1F},
      {"16-bit masks at 24 bits", 24, 0xF800, 0x7E0, 0x1F},
      {"24-bit masks at 16 bits", 16, 0xFF0000, 0xFF00, 0xFF},
      {"blue mask repeats green", 24, 0xFF0000, 0xFF00, 0xFF00},
      {"colours in the top three bytes", 32, 0xFF000000, 0xFF0000, 0xFF00},
      {"alpha bits folded into the red mask", 32, 0xFFFF0000, 0xFF00, 0xFF},
      {"mask bits above the low 16", 16, 0x1F800, 0x7E0, 0x1F},
      {"10-10-10", 32, 0x3FF00000, 0xFFC00, 0x3FF},
      {"4-4-4", 16, 0xF00, 0xF0, 0xF},
      {"15 as the bit count of 5-5-5", 15, 0x7C00, 0x3E0, 0x1F},
      {"bit count with 32 in its low byte", 0x120, 0xFF0000, 0xFF00, 0xFF},
      {"8-bit palette, no masks", 8, 0, 0, 0},
      {"8 bits with 3-3-2 masks", 8, 0xE0, 0x1C, 0x3},
      {"8 bits with 32-bit masks", 8, 0xFF0000, 0xFF00, 0xFF},
      {"no bit count", 0, 0xFF0000, 0xFF00, 0xFF},
      {"64 bits", 64, 0xFF0000, 0xFF00, 0xFF},
  };
  for (const Rejected& format : rejected) {
    EXPECT_EQ(SelectRowConverter(format.bitCount, format.redMask, format.greenMask,
                                 format.blueMask),
              nullptr)
        << format.why;
  }
}

}  // namespace
