// What the headless driver's files and its controls share.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/driver_audio.h"
#include "platform/driver_events.h"
#include "platform/driver_screen.h"
#include "platform/headless.h"

// Thrown by DriverExit and HeadlessStop, caught by HeadlessRun.
struct HeadlessExit {
  int Code;
};

// The memory behind the screen: the buffer on show and the ones behind it.
struct HeadlessScreen {
  bool Open = false;
  int Width = 0, Height = 0, Pitch = 0;
  DDPIXELFORMAT Format{};
  std::vector<std::vector<std::uint8_t>> Buffers;  // Buffers[0] is on show, the last one is drawn
};

struct HeadlessAudio {
  DriverAudioCallback Callback = nullptr;
  int Rate = 0;
  int ServerLife = 0;   // the sound server's life in which the output opened
  bool Closing = false;  // the close waits for a sound server that hangs
  bool Started = false;
  std::uint64_t StartUnits = 0;    // virtual time at which the output started
  std::uint64_t PausedUnits = 0;   // virtual time since then in which the output took no frames
  std::uint64_t PausedSince = 0;   // when it last stopped taking them
  std::uint64_t Rendered = 0;      // frames the callback has produced
  std::uint64_t Taken = 0;         // Kept holds frames Taken to Rendered
  std::uint64_t HeardAtClose = 0;  // the frame heard when the output closed
  std::vector<float> Kept{};
};

// A key held down, and when the desktop's auto-repeat strikes it next.
struct HeldKey {
  int VirtualKey;
  std::uint64_t NextRepeatUnits;
};

struct HeadlessState {
  HeadlessConfig Config;
  std::uint64_t ElapsedUnits = 0;  // virtual time in units of 1 / (1000 x UnitsPerMs()) s
  std::uint64_t StalledPumps = 0;
  std::deque<DriverEvent> Events;
  std::vector<HeldKey> HeldKeys;
  std::multimap<std::uint64_t, std::function<void()>> Timed;
  HeadlessScreen Screen;
  HeadlessAudio Audio;
  HeadlessSoundServer SoundServer = HeadlessSoundServer::Running;
  int SoundServerLife = 0;  // counts the server's ends
  std::vector<std::string> Calls;
  std::vector<HeadlessFrame> Frames;
  HeadlessFrame Flipped;  // the latest flip, filled in place
  int Flips = 0;
  std::vector<int> CallsMade;  // by PlatformCall, for the faults' numbers
  std::size_t PositionCalls = 0;
};

HeadlessState& Headless();
std::uint64_t UnitsPerMs();
std::uint64_t ElapsedMs();
// Lets virtual time pass: timed events fire, and a run past its time limit stops.
void AdvanceTime(std::uint64_t units);
// The auto-repeats of held keys that have come due, into the events.
void QueueDueRepeats();
// The frame the output plays now, with everything up to it rendered.
std::uint64_t FrameHeardNow();
