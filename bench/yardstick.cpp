/*
 * Implements the paired timing. TimeBeside reads one clock around the work and then the yardstick
 * in each iteration, and reports the work alone as the iteration's manual time. TimeAgainstMemcpy
 * pairs the work with a memcpy into its own aligned buffer, and SourceFrameCount sizes the cold
 * set from ColdBytes.
 */
#include "yardstick.h"

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <ctime>
#include <cstring>
#include <memory>
#include <vector>

#include "picture/frame_buffer.h"

namespace {

// 59 MB: 48 frames of 640x480, past the last-level cache of most machines this runs on.
constexpr std::size_t ColdBytes = 48 * std::size_t(DefaultFrameWidth) * DefaultFrameHeight * sizeof(std::uint32_t);

// Reorders `values` and, for an even count, takes the upper middle; it needs at least one value.
double Median(std::vector<double>& values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

double Seconds(Timing timing) {
  if (timing == Timing::Wall) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace

void TimeBeside(benchmark::State& state, const char* name, const std::function<void()>& work,
                const std::function<void()>& yardstick, Timing timing) {
  std::vector<double> workSeconds, yardstickSeconds;
  for (auto _ : state) {
    double start = Seconds(timing);
    work();
    benchmark::ClobberMemory();
    double worked = Seconds(timing);
    yardstick();
    benchmark::ClobberMemory();
    double measured = Seconds(timing);
    workSeconds.push_back(worked - start);
    yardstickSeconds.push_back(measured - worked);
    state.SetIterationTime(workSeconds.back());
  }
  // With no iterations run, no counter is set, since Median would index an empty vector.
  if (!workSeconds.empty()) state.counters[name] = Median(workSeconds) / Median(yardstickSeconds);
}

void FrameSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"width", "height"});
  benchmark->Args({DefaultFrameWidth, DefaultFrameHeight})->Args({1920, 1080})->Args({3840, 2160});
}

std::size_t SourceFrameCount(Cache cache, std::size_t frameBytes) {
  // Rounds up to whole pairs so the set reaches ColdBytes. For 640x480 (1,228,800 bytes) that
  // gives (58,982,400 + 2,457,599) / 2,457,600 = 24 pairs, so 48 frames. For 3840x2160 it gives 1
  // pair, so 2 frames.
  return cache == Cache::Hot ? 1 : 2 * std::max<std::size_t>(1, (ColdBytes + 2 * frameBytes - 1) / (2 * frameBytes));
}

void TimeAgainstMemcpy(benchmark::State& state, std::size_t frames, std::size_t frameBytes,
                       const std::function<const void*(std::size_t)>& sourceOf,
                       const std::function<void(std::size_t)>& work) {
  std::unique_ptr<void, decltype(&std::free)> destination(std::aligned_alloc(64, frameBytes), &std::free);
  // Writing the buffer first keeps its first-touch page faults out of the first timed memcpy.
  std::memset(destination.get(), 0, frameBytes);
  // Cold, the work takes the even frames and the memcpy the odd ones: each side's frame was last
  // read as many frames ago as the other's (with a shared frame one side would read it second).
  std::size_t index = 0;
  TimeBeside(
      state, "vs_memcpy", [&] { work(index); },
      [&] {
        // With a single hot frame, (0 + 1) % 1 and (0 + 2) % 1 are both 0, so work and memcpy
        // share frame 0.
        std::memcpy(destination.get(), sourceOf((index + 1) % frames), frameBytes);
        benchmark::DoNotOptimize(destination.get());
        index = (index + 2) % frames;
      });
  state.SetBytesProcessed(state.iterations() * std::int64_t(frameBytes));
}
