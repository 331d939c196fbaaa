// The sound library, once for every driver: one module, played by the module player into the
// driver's audio output, and the position of the frame that is heard now.
#include "platform/core/sound_library.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/additions.h"
#include "platform/core/boundary.h"
#include "platform/driver_audio.h"
#include "platform/music.h"
#include "platform/sound.h"

namespace {

constexpr std::uint32_t TheMusicHandle = 1;
constexpr std::uint64_t NotStarted = ~std::uint64_t(0);

// Without a module the position still advances, as a silent module of the default music's
// shape and pace would: orders of 128 rows, 60 ms a row.
constexpr std::uint32_t StandInRows = 128;
constexpr std::uint64_t StandInRowMicroseconds = 60000;

struct SoundLibrary {
  int Rate = int(MusicOutputRate);
  bool DeviceOpen = false;
  MusicPlayer* Player = nullptr;
  bool StandIn = false;  // the module could not be loaded: handle 0 plays the stand-in
  bool Playing = false;
  // Without a device the module is rendered on this thread, as far as the clock has come.
  double SilentStart = 0;
  std::uint64_t SilentRendered = 0;
};

SoundLibrary& Library() {
  static SoundLibrary library;
  return library;
}

// Shared with the output's thread: the player it renders once the music plays, and the index of
// the output frame on which the music began.
std::atomic<MusicPlayer*> CallbackPlayer{nullptr};
std::atomic<std::uint64_t> MusicStartFrame{NotStarted};
std::uint64_t CallbackFrames = 0;  // the output's thread only

void RenderOutput(float* frames, int count) {
  MusicPlayer* player = CallbackPlayer.load(std::memory_order_acquire);
  if (!player) {
    std::fill(frames, frames + 2 * count, 0.0f);
  } else {
    if (MusicStartFrame.load(std::memory_order_relaxed) == NotStarted) {
      MusicStartFrame.store(CallbackFrames, std::memory_order_release);
    }
    MusicRender(player, frames, count);
  }
  CallbackFrames += std::uint64_t(count);
}

std::uint64_t SilentFrameNow() {
  SoundLibrary& library = Library();
  static std::vector<float> scratch(2 * 4096);
  auto target = std::uint64_t(std::max(0.0, DriverSeconds() - library.SilentStart) * library.Rate);
  while (library.SilentRendered <= target) {
    auto count = std::min<std::uint64_t>(target + 1 - library.SilentRendered, scratch.size() / 2);
    MusicRender(library.Player, scratch.data(), int(count));
    library.SilentRendered += count;
  }
  return target;
}

std::uint32_t PositionOnDevice() {
  std::uint64_t audible = DriverAudibleFrame();
  std::uint64_t start = MusicStartFrame.load(std::memory_order_acquire);
  if (start == NotStarted || audible < start) return PackedPosition(0, 0);
  return MusicPositionAt(Library().Player, audible - start);
}

void ReleaseModule() {
  SoundLibrary& library = Library();
  if (library.DeviceOpen) DriverCloseAudio();  // the callback has returned for good
  library.DeviceOpen = false;
  CallbackPlayer.store(nullptr, std::memory_order_relaxed);
  MusicStartFrame.store(NotStarted, std::memory_order_relaxed);
  CallbackFrames = 0;
  MusicFree(library.Player);
  library.Player = nullptr;
  library.StandIn = false;
  library.Playing = false;
}

std::uint32_t StandInPosition() {
  auto microseconds = std::uint64_t(std::llround(std::max(0.0, DriverSeconds() - Library().SilentStart) * 1e6));
  std::uint64_t rows = microseconds / StandInRowMicroseconds;
  auto order = std::uint32_t(std::min<std::uint64_t>(rows / StandInRows, 0xFFFF));
  return PackedPosition(order, std::uint32_t(rows % StandInRows));
}

}  // namespace

std::uint32_t HeardPosition() {
  SoundLibrary& library = Library();
  if (!library.Playing) return PackedPosition(0, 0);
  if (library.StandIn) return StandInPosition();
  if (library.DeviceOpen) return PositionOnDevice();
  return MusicPositionAt(library.Player, SilentFrameNow());
}

void ResetSoundLibrary() {
  MusicFree(Library().Player);
  Library() = SoundLibrary{};
  CallbackPlayer.store(nullptr);
  MusicStartFrame.store(NotStarted);
  CallbackFrames = 0;
}

int BASS_Init(int device, std::uint32_t rate, std::uint32_t flags, HWND window) {
  if (CallVerdict verdict = Enter(PlatformCall::BASS_Init, device, rate, flags, window); verdict.Decided()) {
    return verdict.Or(0);
  }
  ReleaseModule();
  SoundLibrary& library = Library();
  library.Rate = int(rate);
  library.DeviceOpen = DriverOpenAudio(library.Rate, RenderOutput);
  if (!library.DeviceOpen) {
    std::fprintf(stderr, "picshow: no sound, the music goes on silently: %s\n", DriverLastError());
  }
  return library.DeviceOpen;
}

std::uint32_t BASS_MusicLoad(int memory, const char* file, std::uint64_t offset, std::uint32_t length,
                             std::uint32_t flags) {
  if (CallVerdict verdict = Enter(PlatformCall::BASS_MusicLoad, memory, file, offset, length, flags);
      verdict.Decided()) {
    return verdict.Or(0u);
  }
  SoundLibrary& library = Library();
  if (memory || !file || library.Player) return 0;
  std::string error;
  library.Player = MusicLoad(file, library.Rate, error);
  if (!library.Player) {
    std::fprintf(stderr, "picshow: no music, the show runs silent: %s: %s\n", DataFilePath(file).c_str(),
                 error.c_str());
    library.StandIn = true;
    return 0;
  }
  return TheMusicHandle;
}

int BASS_Start() {
  if (CallVerdict verdict = Enter(PlatformCall::BASS_Start); verdict.Decided()) return verdict.Or(0);
  if (Library().DeviceOpen) DriverStartAudio();
  return 1;
}

int BASS_MusicPlayEx(std::uint32_t music, std::uint32_t position, int flags, int reset) {
  if (CallVerdict verdict = Enter(PlatformCall::BASS_MusicPlayEx, music, position, flags, reset);
      verdict.Decided()) {
    return verdict.Or(0);
  }
  SoundLibrary& library = Library();
  bool standIn = music == 0 && library.StandIn;
  if ((music != TheMusicHandle || !library.Player) && !standIn) return 0;
  if (position != PackedPosition(0, 0)) return 0;
  if (!library.Playing) {
    library.Playing = true;
    library.SilentStart = DriverSeconds();
    if (library.DeviceOpen && !standIn) CallbackPlayer.store(library.Player, std::memory_order_release);
  }
  return !standIn;
}

std::uint32_t BASS_ChannelGetPosition(std::uint32_t music) {
  if (CallVerdict verdict = Enter(PlatformCall::BASS_ChannelGetPosition, music); verdict.Decided()) {
    return verdict.Or(0u);
  }
  bool standIn = music == 0 && Library().StandIn;
  return music == TheMusicHandle || standIn ? HeardPosition() : 0;
}

std::uint32_t GetPatternRows(std::uint32_t music, std::uint32_t order) {
  if (CallVerdict verdict = Enter(PlatformCall::GetPatternRows, music, order); verdict.Decided()) {
    return verdict.Or(0u);
  }
  SoundLibrary& library = Library();
  if (music == 0 && library.StandIn) return StandInRows;
  return music == TheMusicHandle && library.Player ? MusicPatternRows(library.Player, order) : 0;
}

int BASS_Free() {
  if (CallVerdict verdict = Enter(PlatformCall::BASS_Free); verdict.Decided()) return verdict.Or(0);
  ReleaseModule();
  return 1;
}
