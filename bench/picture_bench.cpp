// Speed of composing a frame from a picture, and of loading the show's fourteen pictures
// next to a bare TurboJPEG decode of the same files.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_set.h"
#include "picture/picture.h"
#include "platform/read_file.h"
#include "scratch_folder.h"
#include "yardstick.h"

namespace {

// The default set, written once into the scratch folder.
const std::vector<std::string>& PicturePaths() {
  static std::vector<std::string> paths = [] {
    const std::filesystem::path folder = ScratchPath("demo");
    demo::WriteDemoSet(folder, false);
    std::vector<std::string> jpegs;
    for (const std::string& name : demo::DemoFileNames()) {
      if (name.ends_with(".jpg")) jpegs.push_back((folder / name).string());
    }
    return jpegs;
  }();
  return paths;
}

// A fade's frame, Render's composition at a level between black and full, against a memcpy of
// the picture's pixels (see yardstick.h).
void BM_RenderFrame(benchmark::State& state, Cache cache) {
  constexpr std::uint32_t FadingLevel = 200;
  Picture* decoded = new Picture(PicturePaths()[0].c_str());
  std::vector<Picture*> pictures(SourceFrameCount(cache));
  for (Picture*& picture : pictures) {
    picture = new Picture();
    std::copy(decoded->Pixels.begin(), decoded->Pixels.end(), picture->Pixels.begin());
  }
  TimeAgainstMemcpy(
      state, pictures.size(), [&](std::size_t index) { return pictures[index]->Pixels.data(); },
      [&](std::size_t index) {
        ScalePixels(pictures[index]->Pixels.data(), FrameBuffer, FramePixelCount, FadingLevel);
      });
  for (Picture* picture : pictures) delete picture;
  delete decoded;
}

// Reading each file and decoding it to blue-green-red rows, as the loader's decoder must.
void BareDecodeShowPictures(tjhandle handle) {
  for (const std::string& path : PicturePaths()) {
    std::vector<unsigned char> jpeg;
    std::string error;
    ReadWholeFile(path.c_str(), MaxPictureFileBytes, jpeg, error);
    int width, height, subsampling, colourspace;
    tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace);
    auto* pixels = new unsigned char[std::size_t(width) * height * 3];
    tjDecompress2(handle, jpeg.data(), jpeg.size(), pixels, width, 0, height, TJPF_BGR, 0);
    benchmark::DoNotOptimize(pixels[0]);
    delete[] pixels;
  }
}

// Loading the show's pictures against a bare decode of the same files (counter `vs_bare_decode`).
void BM_LoadShowPictures(benchmark::State& state) {
  tjhandle handle = tjInitDecompress();
  TimeBeside(
      state, "vs_bare_decode",
      [] {
        for (const std::string& path : PicturePaths()) {
          Picture* picture = new Picture(path.c_str());
          benchmark::DoNotOptimize(picture->Pixels[0]);
          delete picture;
        }
      },
      [handle] { BareDecodeShowPictures(handle); });
  tjDestroy(handle);
}

}  // namespace

BENCHMARK_CAPTURE(BM_RenderFrame, hot, Cache::Hot)->UseManualTime();
BENCHMARK_CAPTURE(BM_RenderFrame, cold, Cache::Cold)->UseManualTime();
BENCHMARK(BM_LoadShowPictures)->Unit(benchmark::kMillisecond)->UseManualTime();
