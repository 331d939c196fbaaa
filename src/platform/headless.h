// Headless driver and its controls: runs the program without a screen, a keyboard or a sound
// device, for the tests and the capture tool. Time is a virtual clock, keys and window events
// are scripted, the screen is memory whose flipped frames are handed out, the music is rendered
// offline in step with the clock, and a hook at the platform's boundary records the calls and
// makes chosen ones fail.
//
// Each run starts with HeadlessReset; the Headless* calls below are the controls of the person
// or program driving the run and may be called from inside the callbacks.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/additions.h"
#include "platform/calls.h"
#include "platform/surface.h"
#include "platform/window.h"

// One flipped frame: what a viewer would have seen, in the surface's own format.
struct HeadlessFrame {
  int Index = 0;                // 0 for the first flip of the run
  std::uint64_t ElapsedMs = 0;  // virtual time since HeadlessReset, at the flip
  DDPIXELFORMAT Format{};
  int Width = 0, Height = 0, Pitch = 0;
  std::vector<std::uint8_t> Bytes;  // Height rows of Pitch bytes
  bool Repeated = false;            // the same Bytes as the flip before
  bool Held = false;                // the show said that it stands until a sound (HoldFrameUntilRow)
};

// The colour at (x, y) as 0x00RRGGBB, each channel widened from its mask with zero low bits.
std::uint32_t HeadlessPixel(const HeadlessFrame& frame, int x, int y);

// The sound server behind the audio output, and the faults it can have.
enum class HeadlessSoundServer {
  Running,
  Suspended,  // its sink is suspended: the output takes no frames; opening and closing work
  Stopped,    // it hangs: the output takes no frames, and an opening or a close waits for it to run
  Gone,       // it ended: the open output is lost for good, and none opens until one runs again
};

// A platform call made to fail as soon as it is made, before it does anything: every call of
// its kind, or only the call of that kind with the given number (0 for the first of the run).
// This is how a call meets a fault (a display that refuses a mode or a chain, a lock that
// fails); what the machine has or lacks (the screen's size, the sound server) is set in
// HeadlessConfig.
struct HeadlessFault {
  static constexpr int EveryCall = -1;
  HeadlessFault(PlatformCall call, int number = EveryCall) : Call(call), Number(number) {}
  PlatformCall Call;
  int Number;
};

struct HeadlessConfig {
  // Clock: GetTickCount starts at StartTick; each refresh of the screen (a Flip, or a
  // WaitForVerticalBlank in place of one) advances it by FlipMs (see also HeadlessSetFlipMs)
  // and each Sleep by its argument; a refresh counts as a flip of the frames below too. With a
  // frame rate, flips end frame n at exactly n x FrameRateDenominator / FrameRateNumerator
  // seconds instead, and the music follows that time to the sample.
  std::uint32_t StartTick = 0;
  std::uint32_t FlipMs = 16;
  std::uint32_t FrameRateNumerator = 0;
  std::uint32_t FrameRateDenominator = 1;
  // A run ends with HeadlessStopped once this much virtual time has passed, or after this
  // many message pumps without time passing (a run that never ends on its own).
  std::uint64_t StopAfterMs = 600000;
  std::uint64_t StopAfterStalledPumps = 100000;

  std::vector<HeadlessFault> FailingCalls{};

  // Screen: it offers every depth and chain that the surfaces make. Its own size; without
  // SwitchesModes, SetDisplayMode accepts no other.
  int ScreenWidth = DefaultFrameWidth, ScreenHeight = DefaultFrameHeight;
  bool SwitchesModes = true;
  // Format that the screen shows; when dwSize is 0 it is the platform's own for the depth.
  DDPIXELFORMAT Format{};
  int PitchPadding = 0;                  // bytes after each row's pixels
  std::uint8_t FreshSurfaceByte = 0xA5;  // what screen memory holds before anything is drawn
  // The desktop's auto-repeat of a held key: the first repeat this long after the press, then
  // this many a second.
  std::uint32_t KeyRepeatDelayMs = 500;
  std::uint32_t KeyRepeatsPerSecond = 30;

  // Music: BASS_ChannelGetPosition answers these one per call, the last one repeating, and the
  // other sound-library calls succeed without playing anything. When there are none, the module
  // is played for real: frame f of the output is heard f / rate seconds after BASS_Start.
  std::vector<std::uint32_t> Positions{};
  bool KeepAudio = false;  // keep the played music for HeadlessTakeAudio
  // The sound server's state at the start (see HeadlessSetSoundServer); without a server that
  // runs there is no output device, and the music goes on silently, on the clock.
  HeadlessSoundServer SoundServer = HeadlessSoundServer::Running;

  // Frames and calls.
  std::function<void(const HeadlessFrame&)> OnFlip{};
  bool KeepFrames = false;
  bool RecordCalls = false;
};

constexpr int HeadlessStopped = -1;  // HeadlessRun's result for a run ended by the controls

// Starts a fresh platform: no window, no modules, no messages, keys up, the clock at StartTick.
void HeadlessReset(HeadlessConfig config);
// Runs the program's entry; returns its result or the code given to ExitProcess, or
// HeadlessStopped.
int HeadlessRun(const std::function<int()>& entry);
// Ends the running program from inside a callback; HeadlessRun returns HeadlessStopped.
[[noreturn]] void HeadlessStop();

// Keys: a press goes down and up between two queries; down and up change the held state, and a
// held key repeats as the desktop's auto-repeat does.
void HeadlessPressKey(int virtualKey);
void HeadlessKeyDown(int virtualKey);
void HeadlessKeyUp(int virtualKey);
// A click or tap let go at (x, y) of the screen, in the display mode's pixels.
void HeadlessPointerPress(int x, int y);
// The show window gains or loses the focus, as when the user switches windows.
void HeadlessFocus(bool focused);
// Posts a message to the show window, or to the thread when `toThread` is set.
void HeadlessPost(std::uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0, bool toThread = false);
// The screen loses its memory: locks fail until the primary is restored.
void HeadlessLoseSurfaces();
// The sound server changes state (with HeadlessAt, at a chosen time). When it runs again, a close
// that waited for it ends, and the output's callback is called once more before that, as a real
// output's thread may do.
void HeadlessSetSoundServer(HeadlessSoundServer server);
// Runs `event` once the virtual time since HeadlessReset reaches `elapsedMs`.
void HeadlessAt(std::uint64_t elapsedMs, std::function<void()> event);

std::uint64_t HeadlessElapsedMs();
// With RecordCalls: every platform call made, as CallText writes it.
const std::vector<std::string>& HeadlessCalls();
const std::vector<HeadlessFrame>& HeadlessFrames();
// With KeepAudio: the interleaved stereo frames heard since the previous take (or since the
// output opened), up to the frame heard now (or at BASS_Free), that one excluded.
std::vector<float> HeadlessTakeAudio();
// The music position heard now.
std::uint32_t HeadlessPosition();
// Changes the time that each later flip lasts.
void HeadlessSetFlipMs(std::uint32_t milliseconds);
int HeadlessFlipCount();
// The show window's state: there, and messages waiting for it.
bool HeadlessWindowExists();
int HeadlessPendingMessages(bool toThread = false);
