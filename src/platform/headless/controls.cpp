// The headless controls: what the tests and tools do to a run, as a person, the desktop and a
// debugger would, through the driver's events and the boundary hook.
#include <algorithm>
#include <cstring>

#include "platform/core/boundary.h"
#include "platform/core/sound_library.h"
#include "platform/core/surfaces.h"
#include "platform/core/window_system.h"
#include "platform/headless/headless_driver.h"

namespace {

// Scripted positions stand in for the whole sound library: nothing is loaded or played.
CallVerdict ScriptedMusic(PlatformCall call) {
  HeadlessState& state = Headless();
  const auto& positions = state.Config.Positions;
  switch (call) {
    case PlatformCall::BASS_ChannelGetPosition:
      // Each position call takes the next scripted value and, once the list runs out, keeps
      // answering its last one. With three positions, calls 0, 1 and 2 read positions[0..2], and
      // every later call reads positions[2].
      return {CallVerdict::Answer, positions[std::min(state.PositionCalls++, positions.size() - 1)]};
    case PlatformCall::BASS_Init:
    case PlatformCall::BASS_MusicLoad:  // its handle is 1
    case PlatformCall::BASS_Start:
    case PlatformCall::BASS_MusicPlayEx:
    // These calls answer 1, so the program sees the library as working although nothing is loaded
    // or played.
    case PlatformCall::BASS_Free: return {CallVerdict::Answer, 1};
    case PlatformCall::GetPatternRows: return {CallVerdict::Answer, 128};
    // Any call not named above gets the empty verdict, the same answer as when no positions are
    // scripted.
    default: return {};
  }
}

// Counts calls per kind, growing the table when a new kind first appears. A call fails when any
// fault names its kind and either every call or this call's zero-based number. A fault with Number
// 2 fails only the third call of that kind.
bool MadeToFail(PlatformCall call) {
  HeadlessState& state = Headless();
  auto kind = std::size_t(call);
  if (state.CallsMade.size() <= kind) state.CallsMade.resize(kind + 1);
  // The post-increment hands out the count before this call, so the first call of a kind is number
  // 0.
  int number = state.CallsMade[kind]++;
  return std::ranges::any_of(state.Config.FailingCalls, [&](const HeadlessFault& fault) {
    return fault.Call == call && (fault.Number == HeadlessFault::EveryCall || fault.Number == number);
  });
}

// Every platform call passes through here, in this order: recorded if asked, counted as a pump,
// possibly made to fail, then answered by the music script or left to the caller.
CallVerdict OnPlatformCall(PlatformCall call, const std::string& text) {
  HeadlessState& state = Headless();
  if (state.Config.RecordCalls) state.Calls.push_back(text);
  // AdvanceTime resets StalledPumps whenever virtual time moves. A loop that keeps pumping without
  // sleeping or flipping therefore stops once the count passes StopAfterStalledPumps.
  if (call == PlatformCall::PeekMessageA && ++state.StalledPumps > state.Config.StopAfterStalledPumps) {
    HeadlessStop();
  }
  // Faults are checked before the script, so a position call named by a fault fails instead of
  // answering.
  if (MadeToFail(call)) return {CallVerdict::Fail};
  if (!state.Config.Positions.empty()) return ScriptedMusic(call);
  return {};
}

// Widens one channel to 8 bits. The mask's lowest set bit gives the shift, and its set-bit count
// gives the width. The 6-bit mask 0x7E0 has shift 5, so a value of 63 becomes 63 << 2 = 252. A
// channel wider than 8 bits drops its low bits instead.
std::uint32_t WidenChannel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  int shift = __builtin_ctz(mask);
  int bits = __builtin_popcount(mask);
  std::uint32_t value = (pixel & mask) >> shift;
  return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

void QueueKey(DriverEventType type, int virtualKey) { Headless().Events.push_back({type, virtualKey}); }

}  // namespace

// The other headless parts are reset before the state is replaced, and the hook is installed last.
// The sound server's state starts from the config's setting.
void HeadlessReset(HeadlessConfig config) {
  ResetSoundLibrary();
  ResetSurfaces();
  ResetWindowSystem();
  HeadlessState fresh;
  fresh.Config = std::move(config);
  fresh.SoundServer = fresh.Config.SoundServer;
  Headless() = std::move(fresh);
  SetPlatformCallHook(OnPlatformCall);
}

// DriverExit and HeadlessStop both throw HeadlessExit, and its code becomes the run's result.
// Other exceptions pass through.
int HeadlessRun(const std::function<int()>& entry) {
  try {
    return entry();
  } catch (const HeadlessExit& exit) {
    return exit.Code;
  }
}

void HeadlessStop() { throw HeadlessExit{HeadlessStopped}; }

void HeadlessPressKey(int virtualKey) {
  QueueKey(DriverEventType::KeyDown, virtualKey);
  QueueKey(DriverEventType::KeyUp, virtualKey);
}

void HeadlessKeyDown(int virtualKey) {
  HeadlessState& state = Headless();
  QueueKey(DriverEventType::KeyDown, virtualKey);
  // Holding a key queues one key-down now. It also schedules the first auto-repeat after
  // KeyRepeatDelayMs, converted to virtual units. QueueDueRepeats then adds repeats while the key
  // stays held.
  state.HeldKeys.push_back({virtualKey, state.ElapsedUnits + state.Config.KeyRepeatDelayMs * UnitsPerMs()});
}

void HeadlessKeyUp(int virtualKey) {
  // Repeats already due are queued before the key leaves the held list, so they come ahead of its
  // key-up.
  QueueDueRepeats();
  std::erase_if(Headless().HeldKeys, [virtualKey](const HeldKey& key) { return key.VirtualKey == virtualKey; });
  QueueKey(DriverEventType::KeyUp, virtualKey);
}

void HeadlessPointerPress(int x, int y) {
  Headless().Events.push_back({.Type = DriverEventType::PointerPressed, .X = x, .Y = y});
}

void HeadlessFocus(bool focused) {
  Headless().Events.push_back({focused ? DriverEventType::FocusGained : DriverEventType::FocusLost});
}

void HeadlessPost(std::uint32_t message, WPARAM wParam, LPARAM lParam, bool toThread) {
  if (toThread) PostToThread(message, wParam, lParam);
  else PostToWindow(message, wParam, lParam);
}

void HeadlessLoseSurfaces() { Headless().Events.push_back({DriverEventType::ScreenLost}); }

void HeadlessAt(std::uint64_t elapsedMs, std::function<void()> event) {
  Headless().Timed.emplace(elapsedMs, std::move(event));
}

std::uint64_t HeadlessElapsedMs() { return ElapsedMs(); }
const std::vector<std::string>& HeadlessCalls() { return Headless().Calls; }
const std::vector<HeadlessFrame>& HeadlessFrames() { return Headless().Frames; }
std::uint32_t HeadlessPosition() { return HeardPosition(); }
void HeadlessSetFlipMs(std::uint32_t milliseconds) { Headless().Config.FlipMs = milliseconds; }
int HeadlessFlipCount() { return Headless().Flips; }
bool HeadlessWindowExists() { return ShowWindowExists(); }
int HeadlessPendingMessages(bool toThread) { return PendingMessages(toThread); }

std::vector<float> HeadlessTakeAudio() {
  HeadlessAudio& audio = Headless().Audio;
  std::uint64_t heard = FrameHeardNow();
  // Counts frames both rendered and heard but not yet taken. With 1000 heard, 1200 rendered and
  // 600 taken, count is 1000 - 600 = 400. The frames past the heard one stay in Kept.
  std::uint64_t count = std::min(heard, audio.Rendered) - std::min(heard, audio.Taken);
  // Never more than Kept holds, counted in frames of AudioChannels samples each.
  count = std::min<std::uint64_t>(count, audio.Kept.size() / AudioChannels);
  auto end = audio.Kept.begin() + std::ptrdiff_t(AudioChannels * count);
  std::vector<float> taken(audio.Kept.begin(), end);
  audio.Kept.erase(audio.Kept.begin(), end);
  audio.Taken += count;
  return taken;
}

std::uint32_t HeadlessPixel(const HeadlessFrame& frame, int x, int y) {
  // The pixel sits at row times Pitch plus column times bytes per pixel. Only that many bytes are
  // copied into the zeroed word.
  int bytesPerPixel = int(frame.Format.dwRGBBitCount / 8);
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, &frame.Bytes[std::size_t(y) * frame.Pitch + std::size_t(x) * bytesPerPixel],
              std::size_t(bytesPerPixel));
  // Gives 0xRRGGBB, each channel widened to 8 bits by the frame's own masks.
  return WidenChannel(pixel, frame.Format.dwRBitMask) << 16 | WidenChannel(pixel, frame.Format.dwGBitMask) << 8 |
         WidenChannel(pixel, frame.Format.dwBBitMask);
}
