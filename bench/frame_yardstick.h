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

// Times `work(index)` for each iteration, the index counting through `frames` source frames,
// then as many memcpys of `sourceOf(index)` in the same order, and sets the counter `vs_memcpy`
// to the ratio of the two CPU times.
void TimeAgainstMemcpy(benchmark::State& state, std::size_t frames,
                       const std::function<const void*(std::size_t)>& sourceOf,
                       const std::function<void(std::size_t)>& work);
