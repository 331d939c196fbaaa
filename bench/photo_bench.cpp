// Loading a camera photo of 6000 x 4000 pixels, shrunk to fit the frame (target: 150 ms).
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "picture/picture.h"

namespace {

// Gradients under fine grain, so that the file holds as much detail as a photo's: about 1 byte
// a pixel at quality 90 with 4:2:0 sampling.
std::vector<unsigned char> PhotoLikePixels(int width, int height) {
  std::vector<unsigned char> rgb(std::size_t(width) * height * 3);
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
  // Never destroyed: a static string would be gone by the time the removal at exit names it.
  static const std::string& path = *[] {
    std::string name = (std::filesystem::temp_directory_path() / ("picshow-photo-" + std::to_string(getpid()) + ".jpg")).string();
    const int width = 6000, height = 4000;
    std::vector<unsigned char> rgb = PhotoLikePixels(width, height);
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0);
    std::FILE* file = std::fopen(name.c_str(), "wb");
    std::fwrite(jpeg, 1, size, file);
    std::fclose(file);
    tjFree(jpeg);
    tjDestroy(handle);
    std::atexit([] { std::filesystem::remove(PhotoPath()); });
    return new std::string(name);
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
