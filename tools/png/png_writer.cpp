/*
 * Encodes pixel samples into a PNG held in memory, by way of libpng. EncodePng sets the header,
 * the palette, tRNS and text chunks from a PngKind. It then packs each row to the bit depth and
 * writes it through a callback that appends to the output vector. EncodePngRgb widens 8-bit RGB
 * bytes and uses the same path.
 */
#include "png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Write callback: the io pointer is the output vector that EncodePng registers.
void Append(png_structp png, png_bytep data, std::size_t size) {
  std::vector<std::uint8_t>& out = *static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out.insert(out.end(), data, data + size);
}

// Nothing to flush, because output goes to memory.
void Flush(png_structp) {}

// libpng's error callback must not return, so any encoding error ends the process.
[[noreturn]] void Failed(png_structp, png_const_charp message) {
  std::fprintf(stderr, "EncodePng: %s\n", message);
  std::abort();
}

// One row's samples packed as the file holds them: big-endian 16-bit, several per byte below 8 bits.
std::vector<png_byte> PackedRow(const std::uint16_t* samples, std::size_t count, int bitDepth) {
  // The byte count rounds up: 5 samples at 2 bits take 2 bytes.
  std::vector<png_byte> row((count * bitDepth + 7) / 8);
  for (std::size_t i = 0; i < count; ++i) {
    if (bitDepth == 16) {
      row[i * 2] = png_byte(samples[i] >> 8);
      row[i * 2 + 1] = png_byte(samples[i]);
    } else {
      std::size_t bit = i * bitDepth;
      // Packs from the high bits down: at depth 2, sample 1 starts at bit 2 and is shifted left by
      // 8 - 2 - 2 = 4.
      row[bit / 8] |= png_byte(samples[i] << (8 - bitDepth - bit % 8));
    }
  }
  return row;
}

int ChannelsOf(int colourType) {
  // Palette and grey images count one channel per pixel.
  return colourType == PNG_COLOR_TYPE_RGB ? 3 : colourType == PNG_COLOR_TYPE_RGBA ? 4
       : colourType == PNG_COLOR_TYPE_GA ? 2 : 1;
}

void WriteTexts(png_structp png, png_infop info, const std::vector<PngText>& texts) {
  std::vector<png_text> chunks(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const PngText& text = texts[i];
    chunks[i].compression = text.chunk == "tEXt"   ? PNG_TEXT_COMPRESSION_NONE
                            : text.chunk == "zTXt" ? PNG_TEXT_COMPRESSION_zTXt
                                                   : PNG_ITXT_COMPRESSION_zTXt;
    // The pointers lead into the strings of texts, which the caller keeps alive through this call.
    chunks[i].key = const_cast<char*>(text.keyword.c_str());
    chunks[i].text = const_cast<char*>(text.text.c_str());
    chunks[i].text_length = text.text.size();
  }
  if (!chunks.empty()) png_set_text(png, info, chunks.data(), int(chunks.size()));
}

}  // namespace

PngKind MakePngKind(int colourType, int bitDepth, std::vector<std::uint8_t> palette,
                    std::vector<std::uint8_t> transparency) {
  PngKind kind{};
  kind.colourType = colourType;
  kind.bitDepth = bitDepth;
  kind.palette = std::move(palette);
  kind.transparency = std::move(transparency);
  return kind;
}

std::vector<std::uint8_t> EncodePng(int width, int height, const PngKind& kind, const std::vector<std::uint16_t>& samples) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Failed, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, Append, Flush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), kind.bitDepth, kind.colourType,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // Only whole RGB triples are used, and one or two trailing bytes are ignored.
  for (std::size_t i = 0; i + 2 < kind.palette.size(); i += 3) {
    palette.push_back({kind.palette[i], kind.palette[i + 1], kind.palette[i + 2]});
  }
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  if (!kind.transparency.empty()) {
    // tRNS holds alphas for a palette, else one colour of 16-bit samples.
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(png, info, kind.transparency.data(), int(kind.transparency.size()), nullptr);
    } else {
      // Reads a big-endian 16-bit value from the tRNS bytes.
      auto at = [&](std::size_t i) { return png_uint_16(kind.transparency[i] << 8 | kind.transparency[i + 1]); };
      png_color_16 colour{};
      colour.gray = at(0);
      // With 6 or more bytes, the values are also read as a red, green and blue colour.
      if (kind.transparency.size() >= 6) colour.red = at(0), colour.green = at(2), colour.blue = at(4);
      png_set_tRNS(png, info, nullptr, 0, &colour);
    }
  }
  WriteTexts(png, info, kind.texts);
  png_write_info(png, info);
  // Counts samples per row, not bytes.
  std::size_t perRow = std::size_t(width) * ChannelsOf(kind.colourType);
  // Gives 7 passes for Adam7 and 1 otherwise; each pass is handed every full row, and libpng picks
  // out that pass's pixels.
  int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      std::vector<png_byte> row = PackedRow(&samples[y * perRow], perRow, kind.bitDepth);
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<std::uint8_t> EncodePngRgb(int width, int height, const std::vector<std::uint8_t>& rgb, bool interlaced) {
  PngKind kind = MakePngKind(PNG_COLOR_TYPE_RGB, 8);
  kind.interlaced = interlaced;
  // Each byte becomes one 16-bit sample of the same value.
  return EncodePng(width, height, kind, std::vector<std::uint16_t>(rgb.begin(), rgb.end()));
}
