// Headless host: runs the program without a screen, a keyboard or a sound device, for the
// tests and the capture tool. Time is a virtual millisecond clock, keys and window events are
// scripted, the screen is memory whose flipped frames are handed out, and the platform calls
// can be recorded in order with their arguments.
//
// Each run starts with HeadlessReset; the Headless* calls below are the controls of the
// person or program driving the run and may be called from inside the callbacks.
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/window.h"

// One flipped frame: what a viewer would have seen, in the surface's own format.
struct HeadlessFrame {
  int Index = 0;                // 0 for the first flip of the run
  std::uint64_t ElapsedMs = 0;  // virtual time since HeadlessReset, at the flip
  DDPIXELFORMAT Format{};
  int Width = 0, Height = 0, Pitch = 0;
  std::vector<std::uint8_t> Bytes;  // Height rows of Pitch bytes
};

// The colour at (x, y) as 0x00RRGGBB, each channel widened from its mask with zero low bits.
std::uint32_t HeadlessPixel(const HeadlessFrame& frame, int x, int y);

struct HeadlessConfig {
  // Clock: GetTickCount starts at StartTick; each Flip advances it by FlipMs (see also
  // HeadlessSetFlipMs) and each Sleep by its argument. With a frame rate, flips end frame n
  // at exactly n x FrameRateDenominator / FrameRateNumerator seconds instead, and the music
  // follows that time to the sample.
  std::uint32_t StartTick = 0;
  std::uint32_t FlipMs = 16;
  std::uint32_t FrameRateNumerator = 0;
  std::uint32_t FrameRateDenominator = 1;
  // A run ends with HeadlessStopped once this much virtual time has passed, or after this
  // many pumped frames without time passing (a run that never ends on its own).
  std::uint64_t StopAfterMs = 600000;
  std::uint64_t StopAfterStalledPumps = 100000;

  // Run-time modules.
  bool DirectDrawPresent = true;        // "ddraw.dll" can be loaded
  bool DirectDrawCreatePresent = true;  // it has the entry "DirectDrawCreate"
  HRESULT DirectDrawCreateResult = DD_OK;

  // Screen. Depths that SetDisplayMode accepts; back-buffer counts of the flipping-chain
  // requests that CreateSurface grants (0 stands for a primary without a chain).
  std::set<std::uint32_t> AcceptedDepths = {32, 24, 16};
  std::set<std::uint32_t> GrantedBackBufferCounts = {2, 1, 0};
  // Format that the primary reports; when dwSize is 0 it follows the mode: XRGB8888 at 32,
  // packed 24 with the same masks, 5-6-5 at 16.
  DDPIXELFORMAT Format{};
  int PitchPadding = 0;             // bytes after each row's pixels
  std::uint8_t FreshSurfaceByte = 0xA5;  // what surface memory holds before anything is drawn
  // Operations that fail with DDERR_GENERIC: "SetCooperativeLevel", "GetAttachedSurface",
  // "GetPixelFormat", "Restore", "Unlock", "Flip".
  std::set<std::string> FailingOperations{};
  std::set<int> FailingLocks{};  // 0-based indexes of Lock calls that fail
  // wParam of the WM_ACTIVATEAPP that the window gets when exclusive control is granted;
  // 0 sends none.
  WPARAM ActivateOnExclusive = 1;

  // Music: BASS_ChannelGetPosition returns these one per call; the last one repeats. When
  // there are none, the module is played for real: frame f of it is heard f / rate seconds
  // after BASS_MusicPlayEx, and the position is the row heard at the virtual time of the call.
  std::vector<std::uint32_t> Positions{};
  bool KeepAudio = false;  // keep the played music for HeadlessTakeAudio

  // Frames and calls.
  std::function<void(const HeadlessFrame&)> OnFlip{};
  bool KeepFrames = false;
  bool RecordCalls = false;
};

constexpr int HeadlessStopped = -1;  // HeadlessRun's result for a run ended by the host
// What DefWindowProcA answers on this host, so that a test can tell it was consulted.
constexpr LRESULT HeadlessDefaultResult(std::uint32_t message) { return 0xDEF00000 + message; }

// Starts a fresh host: no window, no modules, no messages, keys up, the clock at StartTick.
void HeadlessReset(HeadlessConfig config);
// Runs the program's entry; returns its result or the code given to ExitProcess, or
// HeadlessStopped.
int HeadlessRun(const std::function<int()>& entry);
// Ends the running program from inside a callback; HeadlessRun returns HeadlessStopped.
[[noreturn]] void HeadlessStop();

// Keys: a press goes down and up between two queries; down and up change the held state.
// Each press or down also posts WM_KEYDOWN to the window, as a keyboard would.
void HeadlessPressKey(int virtualKey);
void HeadlessKeyDown(int virtualKey);
void HeadlessKeyUp(int virtualKey);
// Posts a message to the show window, or to the thread when `toThread` is set.
void HeadlessPost(std::uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0,
                  bool toThread = false);
// The surfaces lose their memory: locks fail until the primary is restored.
void HeadlessLoseSurfaces();
// Runs `event` once the virtual time since HeadlessReset reaches `elapsedMs`.
void HeadlessAt(std::uint64_t elapsedMs, std::function<void()> event);

std::uint64_t HeadlessElapsedMs();
const std::vector<std::string>& HeadlessCalls();
const std::vector<HeadlessFrame>& HeadlessFrames();
// With KeepAudio: the interleaved stereo frames of the module heard since the previous
// take (or since BASS_Init), up to the frame heard now (or at BASS_Free), that one excluded.
std::vector<float> HeadlessTakeAudio();
// The music position heard now (0 while no module plays; scripted positions aside).
std::uint32_t HeadlessPosition();
// Changes the time that each later flip lasts.
void HeadlessSetFlipMs(std::uint32_t milliseconds);
int HeadlessFlipCount();
// The show window's state: created, destroyed, and messages waiting for it.
bool HeadlessWindowExists();
int HeadlessPendingMessages(bool toThread = false);
