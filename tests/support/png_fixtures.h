// Test support: PNG files of every kind, written by libpng, and damaged ones made from them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/jpeg_fixtures.h"  // Bytes, ReadBytes, WriteBytes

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
Bytes EncodePng(int width, int height, const PngKind& kind, const std::vector<std::uint16_t>& samples);
// An 8-bit RGB picture (3 bytes a pixel) as a PNG.
Bytes EncodePngRgb(int width, int height, const std::vector<std::uint8_t>& rgb, bool interlaced = false);

// Where the chunk of `type` ("IHDR", "IDAT", ...) begins in `png` (its length field); png.size()
// when it has none.
std::size_t PngChunkAt(const Bytes& png, const std::string& type);
// `png` with each chunk's checksum made right again, after its bytes were changed.
Bytes WithPngChecksums(Bytes png);
