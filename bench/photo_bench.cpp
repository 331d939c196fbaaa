// Loading a camera photo of 6000 x 4000 pixels, shrunk to fit the frame (target: 150 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jpeg_writer.h"
#include "photo_pixels.h"
#include "picture/picture.h"
#include "scratch_folder.h"

namespace {

// Encodes and writes the JPEG on the first call only, and every later call gets the same path, so
// the 24-megapixel encode stays out of the timed loop.
const std::string& PhotoPath() {
  static const std::string path = [] {
    std::string name = ScratchPath("photo.jpg");
    std::vector<std::uint8_t> jpeg =
        EncodeJpeg(CameraPhotoWidth, CameraPhotoHeight, PhotoLikePixels(CameraPhotoWidth, CameraPhotoHeight));
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    return name;
  }();
  return path;
}

void BM_LoadPhoto6000x4000(benchmark::State& state) {
  const std::string& path = PhotoPath();
  for (auto _ : state) {
    // Each iteration builds and frees a whole Picture, so the time covers reading and loading the
    // file as well as its deletion.
    auto* picture = new Picture(path.c_str());
    benchmark::DoNotOptimize(picture->Pixels[0]);
    delete picture;
  }
  // Set after the loop from the file on disk, to read the load time against the size decoded.
  state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
}

}  // namespace

// Only the aggregates of the five repetitions are reported.
BENCHMARK(BM_LoadPhoto6000x4000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
