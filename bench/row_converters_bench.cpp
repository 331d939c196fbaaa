// Whole-frame speed of each row converter next to a memcpy of the frame (counter `vs_memcpy`,
// see yardstick.h), with the source frame hot and cold; also the benchmark binary's main.
// For the figures, run with --benchmark_repetitions=5 and read the median rows.
#include "display/row_converters.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "picture/frame_buffer.h"
#include "yardstick.h"

namespace {

struct alignas(64) Frame {
  std::uint32_t Pixels[FramePixelCount];
};

// Source frames of pixels with every byte varied, made once per kind of cache.
const std::vector<Frame>& SourceFrames(Cache cache) {
  static const auto make = [](Cache kind) {
    std::vector<Frame> frames(SourceFrameCount(kind));
    for (Frame& frame : frames) {
      for (std::size_t i = 0; i < FramePixelCount; ++i) frame.Pixels[i] = std::uint32_t(i * 2654435761u) & 0xFFFFFF;
    }
    return frames;
  };
  static const std::vector<Frame> hot = make(Cache::Hot), cold = make(Cache::Cold);
  return cache == Cache::Hot ? hot : cold;
}

alignas(64) unsigned char DestinationFrame[FramePixelCount * sizeof(std::uint32_t)];

const void* SourceOf(Cache cache, std::size_t index) { return SourceFrames(cache)[index].Pixels; }

void BM_MemcpyFrame(benchmark::State& state, Cache cache) {
  TimeAgainstMemcpy(
      state, SourceFrameCount(cache), [cache](std::size_t index) { return SourceOf(cache, index); },
      [cache](std::size_t index) { std::memcpy(DestinationFrame, SourceOf(cache, index), sizeof DestinationFrame); });
}

// Converts the frame row by row into rows packed at 640 x bytes per pixel, as presentation does.
void BM_ConvertFrame(benchmark::State& state, RowConverter convert, std::size_t bytesPerPixel, Cache cache) {
  const std::size_t pitch = FrameWidth * bytesPerPixel;
  TimeAgainstMemcpy(
      state, SourceFrameCount(cache), [cache](std::size_t index) { return SourceOf(cache, index); },
      [&](std::size_t index) {
        const std::uint32_t* source = SourceFrames(cache)[index].Pixels;
        for (std::size_t row = 0; row < FrameHeight; ++row) {
          convert(source + row * FrameWidth, DestinationFrame + row * pitch, FrameWidth);
        }
      });
}

BENCHMARK_CAPTURE(BM_MemcpyFrame, hot, Cache::Hot)->UseManualTime();
BENCHMARK_CAPTURE(BM_MemcpyFrame, cold, Cache::Cold)->UseManualTime();
#define CONVERTER_BENCHMARKS(name, bytes)                                       \
  BENCHMARK_CAPTURE(BM_ConvertFrame, name##_hot, ConvertRow##name, bytes, Cache::Hot)->UseManualTime(); \
  BENCHMARK_CAPTURE(BM_ConvertFrame, name##_cold, ConvertRow##name, bytes, Cache::Cold)->UseManualTime()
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
