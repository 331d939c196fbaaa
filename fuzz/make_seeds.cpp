// Writes the fuzz targets' seed corpora: small pictures of each kind the loader meets (JPEGs,
// and PNGs for the PNG target) and a small module, made by our own encoders.
// Usage: picshow-fuzz-seeds PICTURE_DIR PNG_DIR MODULE_DIR
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mo3_writer.h"
#include "support/jpeg_fixtures.h"
#include "support/png_fixtures.h"

namespace {

// Lays out row-major RGB, three bytes a pixel, with red rising 8 a column, green 8 a row and blue
// fixed at 128. The uint8_t cast wraps: column 40 gives 320, stored as 64, so the 700-wide
// picture's red repeats every 32 columns.
std::vector<std::uint8_t> Gradient(int width, int height) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) rgb.insert(rgb.end(), {std::uint8_t(x * 8), std::uint8_t(y * 8), 128});
  }
  return rgb;
}

// Every JPEG but the wide one encodes the same 24x16 gradient and differs only in encoder options.
// Each file is one seed in the picture corpus.
void WritePictures(const std::filesystem::path& folder) {
  std::vector<std::uint8_t> small = Gradient(24, 16);
  WriteBytes(folder / "baseline-420.jpg", EncodeJpeg(24, 16, small));
  WriteBytes(folder / "progressive.jpg", EncodeJpeg(24, 16, small, {.Progressive = true}));
  WriteBytes(folder / "sampling-441.jpg", EncodeJpeg(24, 16, small, {.LumaH = 1, .LumaV = 4}));
  WriteBytes(folder / "sampling-3x1.jpg", EncodeJpeg(24, 16, small, {.LumaH = 3, .LumaV = 1}));
  WriteBytes(folder / "exif-turned.jpg", WithExifOrientation(EncodeJpeg(24, 16, small, {.LumaH = 1, .LumaV = 1}), 6, false));
  WriteBytes(folder / "wide.jpg", EncodeJpeg(700, 12, Gradient(700, 12), {.Quality = 30}));  // shrunk to fit
}

// One PNG of each colour type, bit depths low and high, transparency, interlacing and the text
// chunks that give a description.
void WritePngs(const std::filesystem::path& folder) {
  std::vector<std::uint8_t> small = Gradient(13, 9);
  WriteBytes(folder / "rgb.png", EncodePngRgb(13, 9, small));
  WriteBytes(folder / "rgb-interlaced.png", EncodePngRgb(13, 9, small, true));
  WriteBytes(folder / "wide.png", EncodePngRgb(700, 12, Gradient(700, 12)));  // shrunk to fit
  std::vector<std::uint16_t> levels;
  // 13*9*4 = 468 values, enough for four samples a pixel, each i*37 % 16 and so within 0..15 for
  // the 4-bit kinds (i = 1 gives 37 % 16 = 5). The grey and palette pictures below share this one
  // list.
  for (int i = 0; i < 13 * 9 * 4; ++i) levels.push_back(std::uint16_t(i * 37 % 16));
  PngKind grey = MakePngKind(0, 4, {}, {0, 3});
  grey.texts = {{"tEXt", "Title", "A title"}, {"zTXt", "Description", "Packed words"}};
  WriteBytes(folder / "grey-4-bits.png", EncodePng(13, 9, grey, levels));
  // Sixteen palette entries of three bytes, one for each value a 4-bit index can take, all set to
  // 200.
  PngKind palette = MakePngKind(3, 4, std::vector<std::uint8_t>(16 * 3, 200), {0, 128});
  palette.texts = {{"iTXt", "Description", "Unicode \xE2\x9C\x93"}};
  WriteBytes(folder / "palette-4-bits.png", EncodePng(13, 9, palette, levels));
  PngKind rgba = MakePngKind(6, 16);
  rgba.interlaced = true;
  std::vector<std::uint16_t> deep;
  // The uint16_t cast wraps i*4099, so the samples spread over the whole 16-bit range: i = 16
  // gives 65584, stored as 48.
  for (int i = 0; i < 13 * 9 * 4; ++i) deep.push_back(std::uint16_t(i * 4099));
  WriteBytes(folder / "rgba-16-bits-interlaced.png", EncodePng(13, 9, rgba, deep));
  // Grey with alpha takes two samples a pixel, so this list holds 13*9*2 values, all 99.
  WriteBytes(folder / "grey-alpha.png", EncodePng(13, 9, MakePngKind(4, 8), std::vector<std::uint16_t>(13 * 9 * 2, 99)));
}

// A one-channel song whose order list plays pattern 0 (8 rows) and then pattern 1 (16 rows). Each
// pattern gets the same note in its first cell.
void WriteModule(const std::filesystem::path& folder) {
  mo3::Song song;
  song.Name = "seed";
  song.Channels = 1;
  song.Orders = {0, 1};
  for (int rows : {8, 16}) {
    song.Patterns.push_back(mo3::EmptyPattern(rows, 1));
    mo3::CellAt(song.Patterns.back(), 0, 0) = {60, 1, 64};
  }
  mo3::Sample sample;
  sample.Frames.assign(64, 0);
  // The first 32 of the 64 frames are 12000 and the rest 0, so the sample is one cycle of a square
  // wave that loops over all 64 frames.
  for (int i = 0; i < 32; ++i) sample.Frames[i] = 12000;
  sample.Loop = true;
  sample.LoopEnd = 64;
  song.Samples = {sample};
  std::vector<std::uint8_t> bytes = mo3::WriteMo3(song);
  WriteBytes(folder / "two-orders.mo3", Bytes(bytes.begin(), bytes.end()));
}

}  // namespace

// Returns 2 on a wrong argument count, before any folder is made. All three folders are created
// before any seed is written.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: picshow-fuzz-seeds PICTURE_DIR PNG_DIR MODULE_DIR\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) std::filesystem::create_directories(argv[i]);
  WritePictures(argv[1]);
  WritePngs(argv[2]);
  WriteModule(argv[3]);
  return 0;
}
