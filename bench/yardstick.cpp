#include "yardstick.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "picture/frame_buffer.h"

namespace {

constexpr std::size_t FrameBytes = FramePixelCount * sizeof(std::uint32_t);
constexpr std::size_t ColdFrameCount = 48;  // 59 MB, past any last-level cache this runs on

alignas(64) unsigned char MemcpyDestination[FrameBytes];

double Median(std::vector<double>& values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace

void TimeBeside(benchmark::State& state, const char* name, const std::function<void()>& work,
                const std::function<void()>& yardstick) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> workSeconds, yardstickSeconds;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    work();
    benchmark::ClobberMemory();
    Clock::time_point worked = Clock::now();
    yardstick();
    benchmark::ClobberMemory();
    Clock::time_point measured = Clock::now();
    workSeconds.push_back(std::chrono::duration<double>(worked - start).count());
    yardstickSeconds.push_back(std::chrono::duration<double>(measured - worked).count());
    state.SetIterationTime(workSeconds.back());
  }
  if (!workSeconds.empty()) state.counters[name] = Median(workSeconds) / Median(yardstickSeconds);
}

std::size_t SourceFrameCount(Cache cache) { return cache == Cache::Hot ? 1 : ColdFrameCount; }

void TimeAgainstMemcpy(benchmark::State& state, std::size_t frames,
                       const std::function<const void*(std::size_t)>& sourceOf,
                       const std::function<void(std::size_t)>& work) {
  std::size_t index = 0;
  TimeBeside(
      state, "vs_memcpy", [&] { work(index); },
      [&] {
        std::memcpy(MemcpyDestination, sourceOf((index + frames / 2) % frames), FrameBytes);
        benchmark::DoNotOptimize(MemcpyDestination);
        index = (index + 1) % frames;
      });
  state.SetBytesProcessed(state.iterations() * std::int64_t(FrameBytes));
}
