// The yardstick of the whole-frame benchmarks: a memcpy of the same 640x480 frame of 32-bit pixels.
// A hot source frame stays in the caches from one iteration to the next, as a frame worked on
// again does; cold ones are taken in turn from a set larger than the last-level cache.
#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>

enum class Cache { Hot, Cold };

// How many source frames a benchmark takes in turn.
std::size_t SourceFrameCount(Cache cache);

// Times `work(index)` in each iteration, the index counting through `frames` source frames, and
// beside it a memcpy of another of those frames, so that a change in the machine's load falls on
// both alike; sets the iteration's time to the work's (register the benchmark with
// UseManualTime) and the counter `vs_memcpy` to the ratio of the median times of the two, which
// an iteration interrupted by another process does not move.
void TimeAgainstMemcpy(benchmark::State& state, std::size_t frames,
                       const std::function<const void*(std::size_t)>& sourceOf,
                       const std::function<void(std::size_t)>& work);
