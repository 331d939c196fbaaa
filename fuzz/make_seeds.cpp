// Writes the fuzz targets' seed corpora: small pictures of each kind the loader meets and a
// small module, made by our own encoders. Usage: picshow-fuzz-seeds PICTURE_DIR MODULE_DIR
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mo3_writer.h"
#include "support/jpeg_fixtures.h"

namespace {

std::vector<std::uint8_t> Gradient(int width, int height) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) rgb.insert(rgb.end(), {std::uint8_t(x * 8), std::uint8_t(y * 8), 128});
  }
  return rgb;
}

void WritePictures(const std::filesystem::path& folder) {
  std::vector<std::uint8_t> small = Gradient(24, 16);
  WriteBytes(folder / "baseline-420.jpg", EncodeJpeg(24, 16, small));
  WriteBytes(folder / "progressive.jpg", EncodeJpeg(24, 16, small, {.Progressive = true}));
  WriteBytes(folder / "sampling-441.jpg", EncodeJpeg(24, 16, small, {.LumaH = 1, .LumaV = 4}));
  WriteBytes(folder / "sampling-3x1.jpg", EncodeJpeg(24, 16, small, {.LumaH = 3, .LumaV = 1}));
  WriteBytes(folder / "exif-turned.jpg", WithExifOrientation(EncodeJpeg(24, 16, small, {.LumaH = 1, .LumaV = 1}), 6, false));
  WriteBytes(folder / "wide.jpg", EncodeJpeg(700, 12, Gradient(700, 12), {.Quality = 30}));  // shrunk to fit
}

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
  for (int i = 0; i < 32; ++i) sample.Frames[i] = 12000;
  sample.Loop = true;
  sample.LoopEnd = 64;
  song.Samples = {sample};
  std::vector<std::uint8_t> bytes = mo3::WriteMo3(song);
  WriteBytes(folder / "two-orders.mo3", Bytes(bytes.begin(), bytes.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: picshow-fuzz-seeds PICTURE_DIR MODULE_DIR\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  std::filesystem::create_directories(argv[2]);
  WritePictures(argv[1]);
  WriteModule(argv[2]);
  return 0;
}
