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
// the picture's pixels (see yardstick.h), at each of FrameSizes: the show's picture, repeated to
// fill the frame.
void BM_RenderFrame(benchmark::State& state, Cache cache) {
  constexpr std::uint32_t FadingLevel = 200;
  Picture* decoded = new Picture(PicturePaths()[0].c_str());
  std::vector<std::uint32_t> shown(decoded->Pixels.begin(), decoded->Pixels.end());
  delete decoded;
  SetFrameSize(int(state.range(0)), int(state.range(1)));
  std::size_t count = std::size_t(FramePixelCount());
  std::vector<Picture*> pictures(SourceFrameCount(cache, count * sizeof(std::uint32_t)));
  for (Picture*& picture : pictures) {
    picture = new Picture();
    for (std::size_t i = 0; i < count; ++i) picture->Pixels[i] = shown[i % shown.size()];
  }
  TimeAgainstMemcpy(
      state, pictures.size(), count * sizeof(std::uint32_t), [&](std::size_t index) { return pictures[index]->Pixels.data(); },
      [&](std::size_t index) { ScalePixels(pictures[index]->Pixels.data(), FrameBuffer, int(count), FadingLevel); });
  for (Picture* picture : pictures) delete picture;
  SetFrameSize(DefaultFrameWidth, DefaultFrameHeight);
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

// Loading the show's pictures against a bare decode of the same files (counter `vs_bare_decode`),
// in CPU time: the loading decodes on a worker while this thread waits, which a busy machine
// stretches by how long the worker waits for a core (the show queues all its pictures at once).
void BM_LoadShowPictures(benchmark::State& state) {
  PicturePaths();  // the files written before the timing, not in its first iteration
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
      [handle] { BareDecodeShowPictures(handle); }, Timing::ProcessCpu);
  tjDestroy(handle);
}

}  // namespace

BENCHMARK_CAPTURE(BM_RenderFrame, hot, Cache::Hot)->Apply(FrameSizes)->UseManualTime();
BENCHMARK_CAPTURE(BM_RenderFrame, cold, Cache::Cold)->Apply(FrameSizes)->UseManualTime();
BENCHMARK(BM_LoadShowPictures)->Unit(benchmark::kMillisecond)->UseManualTime();
