// Cost of playing the default show's tune: one iteration renders one second of audio at
// 44.1 kHz, so the time per iteration is the share of one core that playback takes; beside it,
// libopenmpt reading the same second in large blocks (see yardstick.h).
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mo3_writer.h"
#include "platform/music.h"
#include "platform/sound.h"
#include "scratch_folder.h"
#include "tune.h"
#include "yardstick.h"

namespace {

constexpr int Rate = MusicOutputRate;

const std::vector<std::uint8_t>& TuneFile() {
  static const std::vector<std::uint8_t> file = mo3::WriteMo3(demo::ComposeSulvane());
  return file;
}

MusicPlayer* LoadTune() {
  std::string path = ScratchPath("tune.mo3");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(TuneFile().data()), std::streamsize(TuneFile().size()));
  std::string error;
  MusicPlayer* player = MusicLoad(path.c_str(), Rate, error);
  std::filesystem::remove(path);
  if (!player) std::fprintf(stderr, "music_bench: %s\n", error.c_str());
  return player;
}

// libopenmpt reading the next second in large blocks: what the player costs without finding
// each row's first frame.
void ReadOneSecondInBlocks(openmpt_module* module, std::vector<float>& frames) {
  constexpr int Block = 4096;
  for (int done = 0; done < Rate; done += Block) {
    openmpt_module_read_interleaved_float_stereo(module, Rate, std::min(Block, Rate - done), frames.data() + 2 * done);
  }
  benchmark::DoNotOptimize(frames.data());
}

// The player against libopenmpt's blocks (counter `vs_libopenmpt_blocks`), each at the same
// second of the tune in each iteration.
void BM_MusicRenderOneSecond(benchmark::State& state) {
  MusicPlayer* player = LoadTune();
  if (!player) {
    state.SkipWithError("the tune did not load");
    return;
  }
  openmpt_module* module = openmpt_module_create_from_memory2(TuneFile().data(), TuneFile().size(), nullptr, nullptr,
                                                              nullptr, nullptr, nullptr, nullptr, nullptr);
  openmpt_module_set_repeat_count(module, -1);
  std::vector<float> frames(2 * Rate);
  TimeBeside(
      state, "vs_libopenmpt_blocks",
      [&] {
        MusicRender(player, frames.data(), Rate);
        benchmark::DoNotOptimize(frames.data());
      },
      [&] { ReadOneSecondInBlocks(module, frames); });
  state.SetItemsProcessed(state.iterations() * Rate);
  openmpt_module_destroy(module);
  MusicFree(player);
}
BENCHMARK(BM_MusicRenderOneSecond)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
