// The sound library, once for every driver: one module, played by the module player into the
// driver's audio output, and the position of the frame that is heard now.
//
// The show never waits on the sound. While the output takes frames, the position is the one it
// plays; an output that stops taking them (a suspended sink, a sound server that hangs) or goes
// away (a server that ended) hands the module to the show's clock, which goes on from the frame
// last heard and renders the module silently on the main thread; the output's next callback
// takes it back, in step, and an output that went away is looked for again once a second.
#include "platform/core/sound_library.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/additions.h"
#include "platform/core/boundary.h"
#include "platform/driver_audio.h"
#include "platform/music.h"
#include "platform/sound.h"

namespace {

constexpr std::uint32_t TheMusicHandle = 1;

// Without a module the position still advances, as a silent module of the default music's
// shape and pace would: orders of 128 rows, 60 ms a row.
constexpr std::uint32_t StandInRows = 128;
constexpr std::uint64_t StandInRowMicroseconds = 60000;

// An output that has not called back for this long has stopped (one callback plays 50 ms or less).
constexpr double StallSeconds = 0.25;
// An output's first call for music may take longer: a sound server may first play out what it
// holds (PulseAudio's null sink, while no stream plays, plays up to two seconds ahead, and asks a
// stream that joins it for more only once they have passed).
constexpr double StartSeconds = 2.0;
// Start-up waits this long for an output that does not answer, then goes on silently.
constexpr std::uint32_t OpenWaitMs = 1000;
// How often an output that went away, or has not answered, is looked for again.
constexpr double ReopenEverySeconds = 1.0;

// Who renders the module. The output's thread takes it only from Output or Clock, the main
// thread only from Output or Clock; whoever holds it publishes PlayerFrames with its release.
enum Holder : int {
  Nobody,           // no module, or it is being given up: the output plays silence
  Output,           // the output's callback renders it
  OutputRendering,  // the callback is rendering it now
  Clock,            // on the clock; the output's next callback takes it back
  MainThread,       // the main thread renders it now, or keeps it while there is no output to take it
};

constexpr std::int64_t NotStarted = INT64_MIN;

struct SoundLibrary {
  int Rate = int(MusicOutputRate);
  MusicPlayer* Player = nullptr;
  bool StandIn = false;  // the module could not be loaded: handle 0 plays the stand-in
  bool Playing = false;
  double PlayStart = 0;  // DriverSeconds when the music began (the stand-in's clock)
  // The output.
  bool DeviceOpen = false;
  bool Searching = false;     // it went away or has not answered yet: look for it again
  bool OpenPending = false;   // an opening that has not answered yet
  double NextSearch = 0;      // DriverSeconds of the next look
  bool Announced = false;     // a line has said that the sound stopped
  // The position: from the output, or on the clock, where frame ClockFrame was heard at
  // ClockSeconds and the module goes on at the rate from there.
  bool OnClock = false;
  std::uint64_t ClockFrame = 0;
  double ClockSeconds = 0;
  // The module's frame heard from the output last, and since when.
  std::uint64_t HeardFrame = 0;
  double HeardSince = 0;
  std::uint32_t HoldRow = FrameMayChange;  // the show's word for the frame it presents next
};

SoundLibrary& Library() {
  static SoundLibrary library;
  return library;
}

// Shared with the output's thread.
std::atomic<int> TheHolder{Nobody};
std::atomic<std::int64_t> MusicLead{NotStarted};  // module frame = output frame + lead
std::atomic<double> LastCallbackSeconds{0};
std::uint64_t PlayerFrames = 0;    // frames the module has rendered: its holder's
std::uint64_t CallbackFrames = 0;  // the output's thread only, while an output is open

bool TakeModule(int from, int to) { return TheHolder.compare_exchange_strong(from, to, std::memory_order_acquire); }

void RenderOutput(float* frames, int count) {
  bool takenBack = TakeModule(Clock, OutputRendering);
  if (takenBack || TakeModule(Output, OutputRendering)) {
    if (takenBack || MusicLead.load(std::memory_order_relaxed) == NotStarted) {
      MusicLead.store(std::int64_t(PlayerFrames) - std::int64_t(CallbackFrames), std::memory_order_release);
    }
    MusicRender(Library().Player, frames, count);
    PlayerFrames += std::uint64_t(count);
    TheHolder.store(Output, std::memory_order_release);
  } else {
    std::fill(frames, frames + AudioChannels * count, 0.0f);
  }
  CallbackFrames += std::uint64_t(count);
  LastCallbackSeconds.store(DriverSeconds(), std::memory_order_relaxed);
}

void Say(const char* line) { std::fprintf(UserLines(), "picshow: %s\n", line); }

// ---- on the clock ----

std::uint64_t ClockFrameTarget() {
  SoundLibrary& library = Library();
  return library.ClockFrame + std::uint64_t(std::max(0.0, DriverSeconds() - library.ClockSeconds) * library.Rate);
}

// The module's frame on the clock now, rendered up to there.
std::uint64_t ClockFrameNow() {
  static std::vector<float> scratch(AudioChannels * 4096);
  std::uint64_t target = ClockFrameTarget();
  while (PlayerFrames <= target) {
    auto count = std::min<std::uint64_t>(target + 1 - PlayerFrames, scratch.size() / AudioChannels);
    MusicRender(Library().Player, scratch.data(), int(count));
    PlayerFrames += count;
  }
  return target;
}

void StartClock(std::uint64_t frame, double seconds) {
  SoundLibrary& library = Library();
  library.OnClock = true;
  library.ClockFrame = frame;
  library.ClockSeconds = seconds;
}

// ---- the output ----

// Opens the output or looks at an opening still pending; true once it is open.
bool OpenOutput(std::uint32_t waitMs) {
  SoundLibrary& library = Library();
  DriverAudioOpening opening = DriverOpenAudio(library.Rate, RenderOutput, waitMs);
  library.OpenPending = opening == DriverAudioOpening::Pending;
  library.DeviceOpen = opening == DriverAudioOpening::Open;
  if (library.DeviceOpen) CallbackFrames = 0;  // no callback runs before the output starts
  return library.DeviceOpen;
}

void StartOutput() {
  LastCallbackSeconds.store(DriverSeconds(), std::memory_order_relaxed);
  DriverStartAudio();
}

// The close goes on by itself; the next opening waits for it.
void CloseOutput() {
  SoundLibrary& library = Library();
  if (library.DeviceOpen || library.OpenPending) DriverCloseAudio();
  library.DeviceOpen = false;
  library.OpenPending = false;
}

// Once a second, and at every read while an opening is pending.
void SearchForOutput() {
  SoundLibrary& library = Library();
  double now = DriverSeconds();
  if (!library.OpenPending && now < library.NextSearch) return;
  if (!OpenOutput(0)) {
    if (!library.OpenPending) library.NextSearch = now + ReopenEverySeconds;
    return;
  }
  library.Searching = false;
  StartOutput();
}

// The module's frame heard now from the output, or -1 before the music reaches it.
std::int64_t FrameFromOutput() {
  std::uint64_t audible = DriverAudibleFrame();
  std::int64_t lead = MusicLead.load(std::memory_order_acquire);
  return lead == NotStarted ? -1 : std::int64_t(audible) + lead;
}

bool OutputStopped(bool musicBegan) {
  double quiet = DriverSeconds() - LastCallbackSeconds.load(std::memory_order_relaxed);
  return quiet > (musicBegan ? StallSeconds : StartSeconds);
}

void SayStopped(const char* line) {
  SoundLibrary& library = Library();
  if (!library.Announced) Say(line);
  library.Announced = true;
}

// With the module held: the position on the clock. An output that went away is closed and
// looked for again; one that is open may take the module back from its next callback on.
std::uint32_t PositionOnHeldClock() {
  SoundLibrary& library = Library();
  if (library.DeviceOpen && DriverAudioLost()) {
    SayStopped("the sound output went away, the show goes on silently");
    library.Searching = true;
    CloseOutput();
  }
  if (library.Searching) SearchForOutput();
  std::uint32_t position = MusicPositionAt(library.Player, ClockFrameNow());
  if (library.DeviceOpen) TheHolder.store(Clock, std::memory_order_release);
  return position;
}

// The position heard from the output; when the output has stopped or gone away, the main
// thread takes the module and the clock goes on from the frame heard last, from when it was
// first heard.
std::uint32_t PositionFromOutput() {
  SoundLibrary& library = Library();
  std::int64_t frame = FrameFromOutput();
  std::uint32_t position = PackedPosition(0, 0);
  if (frame >= 0) position = MusicPositionAt(library.Player, std::uint64_t(frame));
  if (frame > std::int64_t(library.HeardFrame)) {
    library.HeardFrame = std::uint64_t(frame);
    library.HeardSince = DriverSeconds();
  }
  bool lost = DriverAudioLost();
  if (!lost && !OutputStopped(frame >= 0)) return position;
  if (!TakeModule(Output, MainThread)) return position;  // the callback is rendering: it runs
  SayStopped(lost ? "the sound output went away, the show goes on silently"
                  : "the sound output stopped, the show goes on silently");
  if (frame < 0) library.HeardSince = DriverSeconds();  // nothing heard: the music begins now
  StartClock(library.HeardFrame, library.HeardSince);
  return PositionOnHeldClock();
}

// The position on the clock, unless the output's callback has taken the module back.
std::uint32_t PositionOnClock() {
  SoundLibrary& library = Library();
  if (library.DeviceOpen) DriverAudibleFrame();  // an output that renders when asked calls back now
  if (!library.DeviceOpen || TakeModule(Clock, MainThread)) return PositionOnHeldClock();
  Say("the sound output plays, in step with the show");
  library.OnClock = false;
  library.Announced = false;
  library.HeardFrame = ClockFrameTarget();
  library.HeardSince = DriverSeconds();
  return PositionFromOutput();
}

// The main thread holds the module once the output's callback has let it go (its rendering
// never waits on anything).
void HoldModule() {
  while (!TakeModule(Output, MainThread) && !TakeModule(Clock, MainThread) &&
         TheHolder.load(std::memory_order_relaxed) == OutputRendering) {
    std::this_thread::yield();
  }
}

// The output plays up to its close, which the program's end does not wait for: a close may take a
// tenth of a second, or as long as a sound server hangs, and the process's end is at hand. The
// module is given up all the same.
void ReleaseModule() {
  SoundLibrary& library = Library();
  CloseOutput();
  HoldModule();
  TheHolder.store(Nobody, std::memory_order_relaxed);
  MusicLead.store(NotStarted, std::memory_order_relaxed);
  MusicFree(library.Player);
  PlayerFrames = 0;
  library = SoundLibrary{};
}

std::uint32_t StandInPosition() {
  auto microseconds = std::uint64_t(std::llround(std::max(0.0, DriverSeconds() - Library().PlayStart) * 1e6));
  std::uint64_t rows = microseconds / StandInRowMicroseconds;
  auto order = std::uint32_t(std::min<std::uint64_t>(rows / StandInRows, 0xFFFF));
  return PackedPosition(order, std::uint32_t(rows % StandInRows));
}

}  // namespace

std::uint32_t HeardPosition() {
  SoundLibrary& library = Library();
  if (!library.Playing) return PackedPosition(0, 0);
  if (library.StandIn) return StandInPosition();
  return library.OnClock ? PositionOnClock() : PositionFromOutput();
}

void ResetSoundLibrary() { ReleaseModule(); }

void HoldFrameUntilRow(std::uint32_t row) { Library().HoldRow = row; }

// Only the module heard from the output has rows rendered ahead, each at a known frame.
std::uint64_t TakeFrameHold() {
  SoundLibrary& library = Library();
  std::uint32_t row = std::exchange(library.HoldRow, FrameMayChange);
  std::int64_t lead = MusicLead.load(std::memory_order_acquire);
  if (row == FrameMayChange || !library.Playing || library.StandIn || library.OnClock || lead == NotStarted) return 0;
  std::uint64_t change = MusicFrameOfChange(library.Player, row);
  if (change == MusicNotRendered) return FrameNotRendered;
  return std::uint64_t(std::max<std::int64_t>(1, std::int64_t(change) - lead));
}

int BASS_Init(int device, std::uint32_t rate, std::uint32_t flags, HWND window) {
  if (CallVerdict verdict = Enter(PlatformCall::BASS_Init, device, rate, flags, window); verdict.Decided()) {
    return verdict.Or(0);
  }
  ReleaseModule();
  SoundLibrary& library = Library();
  library.Rate = int(rate);
  if (OpenOutput(OpenWaitMs)) return 1;
  if (library.OpenPending) {
    Say("no sound yet, the music goes on silently: the sound output does not answer");
    library.Announced = true;
    library.Searching = true;
  } else {
    std::fprintf(UserLines(), "picshow: no sound, the music goes on silently: %s\n", DriverLastError());
  }
  return 0;
}

std::uint32_t BASS_MusicLoad(int memory, const char* file, std::uint64_t offset, std::uint32_t length,
                             std::uint32_t flags) {
  if (CallVerdict verdict = Enter(PlatformCall::BASS_MusicLoad, memory, file, offset, length, flags);
      verdict.Decided()) {
    return verdict.Or(0u);
  }
  SoundLibrary& library = Library();
  if (memory || !file || library.Player) return 0;
  if (!*file) {  // no module named: whoever chose the show's files said so
    library.StandIn = true;
    return 0;
  }
  std::string error;
  library.Player = MusicLoad(file, library.Rate, error);
  if (!library.Player) {
    SayNoMusic(DataFilePath(file) + ": " + error);
    library.StandIn = true;
    return 0;
  }
  if (MusicTruncated(library.Player)) {
    std::fprintf(UserLines(), "picshow: %s is truncated, plays in part\n", DataFilePath(file).c_str());
  }
  return TheMusicHandle;
}

int BASS_Start() {
  if (CallVerdict verdict = Enter(PlatformCall::BASS_Start); verdict.Decided()) return verdict.Or(0);
  if (Library().DeviceOpen) StartOutput();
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
    library.PlayStart = DriverSeconds();
    library.HeardSince = library.PlayStart;
    if (standIn) return 0;
    if (library.DeviceOpen) {
      TheHolder.store(Output, std::memory_order_release);
    } else {
      TheHolder.store(MainThread, std::memory_order_relaxed);
      StartClock(0, library.PlayStart);
    }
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
