// PNG files of our own making, written by libpng: picshow's icon and the tests' fixtures of
// every kind of PNG.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PngText {
  std::string chunk;  // "tEXt", "zTXt" or "iTXt"
  std::string keyword, text;
};

struct PngKind {
  int colourType;  // PNG_COLOR_TYPE_..., as png.h numbers them: 0 grey, 2 RGB, 3 palette, 4 grey
                   // and alpha, 6 RGB and alpha
  int bitDepth;
  bool interlaced = false;
  std::vector<std::uint8_t> palette;       // RGB triples, for colour type 3
  std::vector<std::uint8_t> transparency;  // the tRNS chunk's bytes, as the file holds them
  std::vector<PngText> texts;              // written before the image data
};

PngKind MakePngKind(int colourType, int bitDepth, std::vector<std::uint8_t> palette = {},
                    std::vector<std::uint8_t> transparency = {});

// A PNG of `kind` whose rows hold `samples`: width x height pixels of the kind's channels, one
// value each (of 0 to 2^bitDepth - 1), row after row.
std::vector<std::uint8_t> EncodePng(int width, int height, const PngKind& kind, const std::vector<std::uint16_t>& samples);
// An 8-bit RGB picture (3 bytes a pixel) as a PNG.
std::vector<std::uint8_t> EncodePngRgb(int width, int height, const std::vector<std::uint8_t>& rgb, bool interlaced = false);
