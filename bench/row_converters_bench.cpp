// Whole-frame speed of each row converter next to a memcpy of the frame (counter `vs_memcpy`,
// see yardstick.h), with the source frame hot and cold, at each of FrameSizes; also the
// benchmark binary's main. For the figures, run with --benchmark_repetitions=5 and read the
// median rows.
#include "display/row_converters.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "yardstick.h"

namespace {

using Pixels = std::unique_ptr<std::uint32_t, decltype(&std::free)>;

Pixels NewPixels(std::size_t count) {
  return Pixels(static_cast<std::uint32_t*>(std::aligned_alloc(64, count * sizeof(std::uint32_t))), &std::free);
}

// Source frames of pixels with every byte varied, made once per kind of cache and size.
const std::vector<Pixels>& SourceFrames(Cache cache, std::size_t count) {
  static std::map<std::pair<Cache, std::size_t>, std::vector<Pixels>> made;
  std::vector<Pixels>& frames = made[{cache, count}];
  while (frames.size() < SourceFrameCount(cache, count * sizeof(std::uint32_t))) {
    frames.push_back(NewPixels(count));
    for (std::size_t i = 0; i < count; ++i) frames.back().get()[i] = std::uint32_t(i * 2654435761u) & 0xFFFFFF;
  }
  return frames;
}

std::size_t PixelCount(const benchmark::State& state) { return std::size_t(state.range(0) * state.range(1)); }

void BM_MemcpyFrame(benchmark::State& state, Cache cache) {
  std::size_t count = PixelCount(state), bytes = count * sizeof(std::uint32_t);
  const std::vector<Pixels>& frames = SourceFrames(cache, count);
  Pixels destination = NewPixels(count);
  TimeAgainstMemcpy(
      state, frames.size(), bytes, [&](std::size_t index) { return frames[index].get(); },
      [&](std::size_t index) { std::memcpy(destination.get(), frames[index].get(), bytes); });
}

// Converts the frame row by row into rows packed at the width x bytes per pixel, as presentation does.
void BM_ConvertFrame(benchmark::State& state, RowConverter convert, std::size_t bytesPerPixel, Cache cache) {
  std::size_t width = std::size_t(state.range(0)), height = std::size_t(state.range(1));
  const std::vector<Pixels>& frames = SourceFrames(cache, width * height);
  const std::size_t pitch = width * bytesPerPixel;
  convert = RowConverterForFrame(convert, pitch * height);  // as display set-up chooses
  Pixels destination = NewPixels(width * height);
  auto* target = reinterpret_cast<unsigned char*>(destination.get());
  TimeAgainstMemcpy(
      state, frames.size(), width * height * sizeof(std::uint32_t),
      [&](std::size_t index) { return frames[index].get(); },
      [&](std::size_t index) {
        const std::uint32_t* source = frames[index].get();
        for (std::size_t row = 0; row < height; ++row) {
          convert(source + row * width, target + row * pitch, std::uint32_t(width));
        }
      });
}

BENCHMARK_CAPTURE(BM_MemcpyFrame, hot, Cache::Hot)->Apply(FrameSizes)->UseManualTime();
BENCHMARK_CAPTURE(BM_MemcpyFrame, cold, Cache::Cold)->Apply(FrameSizes)->UseManualTime();
#define CONVERTER_BENCHMARKS(name, bytes)                                                                     \
  BENCHMARK_CAPTURE(BM_ConvertFrame, name##_hot, ConvertRow##name, bytes, Cache::Hot)->Apply(FrameSizes)      \
      ->UseManualTime();                                                                                      \
  BENCHMARK_CAPTURE(BM_ConvertFrame, name##_cold, ConvertRow##name, bytes, Cache::Cold)->Apply(FrameSizes)    \
      ->UseManualTime()
CONVERTER_BENCHMARKS(Rgb32, 4);
CONVERTER_BENCHMARKS(Bgr32, 4);
CONVERTER_BENCHMARKS(Rgb24, 3);
CONVERTER_BENCHMARKS(Bgr24, 3);
CONVERTER_BENCHMARKS(Rgb565, 2);
CONVERTER_BENCHMARKS(Bgr565, 2);
CONVERTER_BENCHMARKS(Rgb555, 2);
CONVERTER_BENCHMARKS(Bgr555, 2);

}  // namespace

BENCHMARK_MAIN();
