// Loading a camera photo of 6000 x 4000 pixels, shrunk to fit the frame (target: 150 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "jpeg_writer.h"
#include "picture/picture.h"
#include "scratch_folder.h"

namespace {

// Gradients under fine grain, so that the file holds as much detail as a photo's: about 1 byte
// a pixel at quality 90 with 4:2:0 sampling.
std::vector<std::uint8_t> PhotoLikePixels(int width, int height) {
  std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
  std::minstd_rand grain(7);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* pixel = &rgb[(std::size_t(y) * width + x) * 3];
      int noise = int(grain() % 48) - 24;
      pixel[0] = (unsigned char)std::clamp(x * 200 / width + noise + 20, 0, 255);
      pixel[1] = (unsigned char)std::clamp(y * 200 / height + noise + 20, 0, 255);
      pixel[2] = (unsigned char)std::clamp((x + y) * 100 / (width + height) + noise + 60, 0, 255);
    }
  }
  return rgb;
}

const std::string& PhotoPath() {
  static const std::string path = [] {
    const int width = 6000, height = 4000;
    std::string name = ScratchPath("photo.jpg");
    std::vector<std::uint8_t> jpeg = EncodeJpeg(width, height, PhotoLikePixels(width, height));
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    return name;
  }();
  return path;
}

void BM_LoadPhoto6000x4000(benchmark::State& state) {
  const std::string& path = PhotoPath();
  for (auto _ : state) {
    auto* picture = new Picture(path.c_str());
    benchmark::DoNotOptimize(picture->Pixels[0]);
    delete picture;
  }
  state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
}

}  // namespace

BENCHMARK(BM_LoadPhoto6000x4000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
