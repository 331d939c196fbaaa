// The headless driver's clock, events and process: virtual time that steps only when the
// program sleeps or flips, so that every run repeats exactly.
#include <algorithm>

#include "platform/headless/headless_driver.h"

HeadlessState& Headless() {
  static HeadlessState state;
  return state;
}

// Whole milliseconds, or finer when frames at a rate must end exactly.
std::uint64_t UnitsPerMs() {
  std::uint32_t frameRate = Headless().Config.FrameRateNumerator;
  return frameRate ? frameRate : 1;
}

std::uint64_t ElapsedMs() { return Headless().ElapsedUnits / UnitsPerMs(); }

void AdvanceTime(std::uint64_t units) {
  HeadlessState& state = Headless();
  state.ElapsedUnits += units;
  if (units) state.StalledPumps = 0;
  while (!state.Timed.empty() && state.Timed.begin()->first <= ElapsedMs()) {
    auto event = std::move(state.Timed.begin()->second);
    state.Timed.erase(state.Timed.begin());
    event();
  }
  if (ElapsedMs() >= state.Config.StopAfterMs) HeadlessStop();
}

void QueueDueRepeats() {
  HeadlessState& state = Headless();
  std::uint64_t period = 1000 * UnitsPerMs() / std::max<std::uint32_t>(1, state.Config.KeyRepeatsPerSecond);
  for (HeldKey& key : state.HeldKeys) {
    for (; key.NextRepeatUnits <= state.ElapsedUnits; key.NextRepeatUnits += period) {
      state.Events.push_back({DriverEventType::KeyDown, key.VirtualKey, true});
    }
  }
}

bool DriverPollEvent(DriverEvent& event) {
  QueueDueRepeats();
  auto& events = Headless().Events;
  if (events.empty()) return false;
  event = events.front();
  events.pop_front();
  return true;
}

std::uint32_t DriverTicks() { return Headless().Config.StartTick + std::uint32_t(ElapsedMs()); }
double DriverSeconds() { return double(Headless().ElapsedUnits) / double(1000 * UnitsPerMs()); }
void DriverSleep(std::uint32_t milliseconds) { AdvanceTime(milliseconds * UnitsPerMs()); }
void DriverWaitForEvent(std::uint32_t milliseconds) { DriverSleep(milliseconds); }  // keys come at flips
void DriverExit(int code) { throw HeadlessExit{code}; }
