// The SDL driver's scaling of the default show's frame onto a larger screen (ScaleFrame), against
// a memcpy of the scaled frame's bytes (counter `vs_memcpy`, see yardstick.h).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "picture/frame_buffer.h"
#include "platform/scale_frame.h"
#include "yardstick.h"

namespace {

// From the default frame to the largest of its aspect on a screen of the arguments' height.
void BM_ScaleFrame(benchmark::State& state) {
  const int width = int(state.range(0) * DefaultFrameWidth / DefaultFrameHeight), height = int(state.range(0));
  std::vector<std::uint32_t> frame(std::size_t(DefaultFrameWidth) * DefaultFrameHeight);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = std::uint32_t(i * 2654435761u) & 0xFFFFFF;
  std::vector<std::uint32_t> scaled(std::size_t(width) * std::size_t(height)), copy(scaled.size());
  FrameScaler scaler;
  PrepareFrameScaler(scaler, DefaultFrameWidth, DefaultFrameHeight, width, height);
  TimeBeside(
      state, "vs_memcpy",
      [&] { ScaleFrame(scaler, frame.data(), DefaultFrameWidth * 4, scaled.data(), std::ptrdiff_t(width) * 4); },
      [&] {
        std::memcpy(copy.data(), scaled.data(), scaled.size() * 4);
        benchmark::DoNotOptimize(copy.data());
      });
}

}  // namespace

BENCHMARK(BM_ScaleFrame)->ArgName("screen_height")->Arg(1080)->Arg(2160)->UseManualTime();
