// CPU cost of playing the default show's tune: one iteration renders one second of audio at
// 44.1 kHz, so the CPU time per iteration is the share of one core that playback takes. Next to
// it, libopenmpt reading the same in large blocks: what finding each row's first frame costs.
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mo3_writer.h"
#include "platform/music.h"
#include "tune.h"

namespace {

constexpr int Rate = 44100;

const std::vector<std::uint8_t>& TuneFile() {
  static const std::vector<std::uint8_t> file = mo3::WriteMo3(demo::ComposeSulvane());
  return file;
}

MusicPlayer* LoadTune() {
  std::string path =
      (std::filesystem::temp_directory_path() / ("picshow-bench-" + std::to_string(getpid()) + ".mo3")).string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(TuneFile().data()), std::streamsize(TuneFile().size()));
  std::string error;
  MusicPlayer* player = MusicLoad(path.c_str(), Rate, error);
  std::filesystem::remove(path);
  if (!player) std::fprintf(stderr, "music_bench: %s\n", error.c_str());
  return player;
}

void BM_MusicRenderOneSecond(benchmark::State& state) {
  MusicPlayer* player = LoadTune();
  if (!player) {
    state.SkipWithError("the tune did not load");
    return;
  }
  std::vector<float> frames(2 * Rate);
  for (auto _ : state) {
    MusicRender(player, frames.data(), Rate);
    benchmark::DoNotOptimize(frames.data());
  }
  state.SetItemsProcessed(state.iterations() * Rate);
  MusicFree(player);
}
BENCHMARK(BM_MusicRenderOneSecond)->Unit(benchmark::kMillisecond);

void BM_LibopenmptBlockReadOneSecond(benchmark::State& state) {
  openmpt_module* module = openmpt_module_create_from_memory2(TuneFile().data(), TuneFile().size(), nullptr, nullptr,
                                                              nullptr, nullptr, nullptr, nullptr, nullptr);
  openmpt_module_set_repeat_count(module, -1);
  constexpr int Block = 4096;
  std::vector<float> frames(2 * Rate);
  for (auto _ : state) {
    for (int done = 0; done < Rate; done += Block) {
      openmpt_module_read_interleaved_float_stereo(module, Rate, std::min(Block, Rate - done), frames.data() + 2 * done);
    }
    benchmark::DoNotOptimize(frames.data());
  }
  state.SetItemsProcessed(state.iterations() * Rate);
  openmpt_module_destroy(module);
}
BENCHMARK(BM_LibopenmptBlockReadOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
