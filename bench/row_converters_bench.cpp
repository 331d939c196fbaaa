// Whole-frame speed of each row converter next to a memcpy of the frame; also the benchmark
// binary's main. Every result (other files' too) gets `vs_memcpy`: its CPU time per iteration
// over that of the memcpy result of the same kind (plain, mean, median, min) in the same run;
// CPU time keeps other processes on the machine out of both sides. For steadier figures run with
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true and read the min rows
// (whose other counters are minima too).
#include "display/row_converters.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t FrameWidth = 640;
constexpr std::size_t FrameHeight = 480;
constexpr std::size_t FramePixels = FrameWidth * FrameHeight;
constexpr std::size_t FrameBytes = FramePixels * sizeof(std::uint32_t);

alignas(64) std::uint32_t SourceFrame[FramePixels];
alignas(64) unsigned char DestinationFrame[FrameBytes];

void FillSourceFrame() {
  for (std::size_t i = 0; i < FramePixels; ++i) {
    SourceFrame[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
  }
}

double Minimum(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

// Bytes processed count the source frame in every benchmark, so the rates compare directly.
void CountFrameBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FrameBytes));
}

void BM_MemcpyFrame(benchmark::State& state) {
  for (auto _ : state) {
    std::memcpy(DestinationFrame, SourceFrame, FrameBytes);
    benchmark::ClobberMemory();
  }
  CountFrameBytes(state);
}

// Converts the frame row by row into rows packed at 640 x bytes per pixel, as presentation does.
void BM_ConvertFrame(benchmark::State& state, RowConverter convert, std::size_t bytesPerPixel) {
  const std::size_t pitch = FrameWidth * bytesPerPixel;
  for (auto _ : state) {
    for (std::size_t row = 0; row < FrameHeight; ++row) {
      convert(SourceFrame + row * FrameWidth, DestinationFrame + row * pitch, FrameWidth);
    }
    benchmark::ClobberMemory();
  }
  CountFrameBytes(state);
}

BENCHMARK(BM_MemcpyFrame)->ComputeStatistics("min", Minimum);
BENCHMARK_CAPTURE(BM_ConvertFrame, Rgb32, ConvertRowRgb32, 4)->ComputeStatistics("min", Minimum);
BENCHMARK_CAPTURE(BM_ConvertFrame, Bgr32, ConvertRowBgr32, 4)->ComputeStatistics("min", Minimum);
BENCHMARK_CAPTURE(BM_ConvertFrame, Rgb24, ConvertRowRgb24, 3)->ComputeStatistics("min", Minimum);
BENCHMARK_CAPTURE(BM_ConvertFrame, Bgr24, ConvertRowBgr24, 3)->ComputeStatistics("min", Minimum);
BENCHMARK_CAPTURE(BM_ConvertFrame, Rgb565, ConvertRowRgb565, 2)->ComputeStatistics("min", Minimum);
BENCHMARK_CAPTURE(BM_ConvertFrame, Bgr565, ConvertRowBgr565, 2)->ComputeStatistics("min", Minimum);
BENCHMARK_CAPTURE(BM_ConvertFrame, Rgb555, ConvertRowRgb555, 2)->ComputeStatistics("min", Minimum);
BENCHMARK_CAPTURE(BM_ConvertFrame, Bgr555, ConvertRowBgr555, 2)->ComputeStatistics("min", Minimum);

double CpuSecondsPerIteration(const benchmark::BenchmarkReporter::Run& run) {
  return run.cpu_accumulated_time / static_cast<double>(run.iterations);
}

// The console report with the `vs_memcpy` counter added to every timing result. Results are held
// back until all benchmarks have run, so the memcpy result is known whatever order they ran in.
class MemcpyRatioReporter : public benchmark::ConsoleReporter {
 public:
  MemcpyRatioReporter() : ConsoleReporter(OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    heldRuns_.insert(heldRuns_.end(), runs.begin(), runs.end());
  }

  void Finalize() override {
    std::map<std::string, double> memcpySeconds;  // by aggregate name, "" for plain runs
    for (const Run& run : heldRuns_) {
      if (run.run_name.function_name == "BM_MemcpyFrame") {
        memcpySeconds[run.aggregate_name] = CpuSecondsPerIteration(run);
      }
    }
    for (Run& run : heldRuns_) {
      const auto memcpyRun = memcpySeconds.find(run.aggregate_name);
      if (memcpyRun != memcpySeconds.end() && run.aggregate_unit == benchmark::kTime &&
          run.aggregate_name != "stddev") {
        run.counters["vs_memcpy"] = CpuSecondsPerIteration(run) / memcpyRun->second;
      }
    }
    ConsoleReporter::ReportRuns(heldRuns_);
    ConsoleReporter::Finalize();
  }

 private:
  std::vector<Run> heldRuns_;
};

}  // namespace

int main(int argc, char** argv) {
  FillSourceFrame();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MemcpyRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
