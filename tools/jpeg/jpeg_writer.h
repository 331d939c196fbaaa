// JPEG files of our own making: the default show's pictures, the tests' fixtures, the fuzz
// targets' seeds and the benchmarks' photos, all from libjpeg's encoder.
#pragma once
#include <cstdint>
#include <vector>

struct JpegLayout {
  // Bytes a pixel: 3 for red, green, blue; 1 for grey; 4 for cyan, magenta, yellow, black as
  // image editors store them (inverted: 255 is no ink).
  int Channels = 3;
  // The luma's sampling factors against one chroma sample, for 3 channels: 2 x 2 is 4:2:0 as
  // cameras write, 1 x 1 is 4:4:4, 1 x 4 gives 4:4:1.
  int LumaH = 2, LumaV = 2;
  bool Progressive = false;
  int Quality = 90;
};

// The file's bytes for `width` x `height` pixels, rows top first without padding.
std::vector<std::uint8_t> EncodeJpeg(int width, int height, const std::vector<std::uint8_t>& pixels,
                                     const JpegLayout& layout = {});
