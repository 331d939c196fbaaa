// Fuzz target: loading a module from a file of any content and playing its start, as the sound
// library does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_file.h"
#include "platform/music.h"
#include "platform/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzFile file;
  static std::vector<float> frames(2 * 2048);
  file.Write(data, size);
  std::string error;
  MusicPlayer* player = MusicLoad(file.Path().c_str(), int(MusicOutputRate), error);
  if (!player) return 0;
  for (std::uint32_t order = 0; order < 4; ++order) MusicPatternRows(player, order);
  for (int block = 0; block < 4; ++block) MusicRender(player, frames.data(), int(frames.size() / 2));
  MusicPositionAt(player, 4096);
  MusicFree(player);
  return 0;
}
