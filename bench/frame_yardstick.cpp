/*
 * Times a frame's work against a memcpy of the same frames in two passes. The benchmark loop runs
 * `work` over the source frames in turn under this thread's CPU clock. A second loop then copies
 * the same number of frames, from the same sequence of sources, into a static buffer aligned to 64
 * bytes. `vs_memcpy` is the ratio of the two total CPU times, and bytes processed counts one frame
 * per iteration.
 */
#include "frame_yardstick.h"

#include <time.h>

#include <cstring>

#include "picture/frame_buffer.h"

namespace {

constexpr std::size_t FrameBytes = FramePixelCount * sizeof(std::uint32_t);
constexpr std::size_t ColdFrameCount = 48;  // 59 MB, past any last-level cache this runs on

alignas(64) unsigned char MemcpyDestination[FrameBytes];

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace

std::size_t SourceFrameCount(Cache cache) { return cache == Cache::Hot ? 1 : ColdFrameCount; }

void TimeAgainstMemcpy(benchmark::State& state, std::size_t frames,
                       const std::function<const void*(std::size_t)>& sourceOf,
                       const std::function<void(std::size_t)>& work) {
  std::size_t index = 0;
  double start = ThreadCpuSeconds();
  for (auto _ : state) {
    work(index);
    benchmark::ClobberMemory();
    index = (index + 1) % frames;
  }
  double workSeconds = ThreadCpuSeconds() - start;
  // Restarting at zero makes the memcpy pass read the sources in the same order as the work pass
  // did.
  index = 0;
  start = ThreadCpuSeconds();
  for (benchmark::IterationCount done = 0; done < state.iterations(); ++done) {
    std::memcpy(MemcpyDestination, sourceOf(index), FrameBytes);
    benchmark::DoNotOptimize(MemcpyDestination);
    benchmark::ClobberMemory();
    index = (index + 1) % frames;
  }
  state.counters["vs_memcpy"] = workSeconds / (ThreadCpuSeconds() - start);
  state.SetBytesProcessed(state.iterations() * std::int64_t(FrameBytes));
}
