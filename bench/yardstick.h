// The yardsticks of the benchmarks. Each iteration times the work and, beside it, the same job
// done a known way (a memcpy of the frame, libopenmpt's own block rendering, a bare decode), so
// that a change in the machine's load falls on both alike; the ratio of the two median times,
// which an iteration interrupted by another process does not move, is the benchmark's counter.
// The benchmarks are registered with UseManualTime: an iteration's time is the work's alone.
#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>

// What TimeBeside times by: the wall clock, or the CPU time of all the process's threads, for
// work that another thread does while this one waits (how long it waits is the scheduler's).
enum class Timing { Wall, ProcessCpu };

// Times `work` and `yardstick` one after the other in each iteration and sets the counter
// `name` to median(work) / median(yardstick).
void TimeBeside(benchmark::State& state, const char* name, const std::function<void()>& work,
                const std::function<void()>& yardstick, Timing timing = Timing::Wall);

// A hot source frame stays in the caches from one iteration to the next, as a frame worked on
// again does; cold ones are taken in turn from a set larger than the last-level cache.
enum class Cache { Hot, Cold };

// The frame sizes that the pixel loops are timed at: the default show's, and a show of one's own
// on a 1080p and a 4K screen. A benchmark registered with FrameSizes() gets them as its two
// arguments, width and height.
void FrameSizes(benchmark::internal::Benchmark* benchmark);

// How many source frames of `frameBytes` a benchmark takes in turn: one hot, an even number cold.
std::size_t SourceFrameCount(Cache cache, std::size_t frameBytes);

// TimeBeside with `work(index)`, the index counting through `frames` source frames, against a
// memcpy of a frame of `frameBytes` at `sourceOf` another index, so that a cold frame is as
// cold for the one as for the other: the counter `vs_memcpy`.
void TimeAgainstMemcpy(benchmark::State& state, std::size_t frames, std::size_t frameBytes,
                       const std::function<const void*(std::size_t)>& sourceOf,
                       const std::function<void(std::size_t)>& work);
