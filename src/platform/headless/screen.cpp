// The headless driver's window and screen: memory buffers, each flip kept or handed out.
#include <algorithm>

#include "platform/headless/headless_driver.h"

namespace {

std::uint64_t FrameUnits() {
  const HeadlessConfig& config = Headless().Config;
  if (config.FrameRateNumerator) return 1000 * std::uint64_t(config.FrameRateDenominator);
  return config.FlipMs * UnitsPerMs();
}

// The frame is filled in place, so that a long run does not allocate one per flip; most flips
// of a show repeat the one before, which is then neither copied nor, by the capture, converted.
void CaptureFrame() {
  HeadlessState& state = Headless();
  HeadlessFrame& frame = state.Flipped;
  const HeadlessScreen& screen = state.Screen;
  frame.Index = state.Flips++;
  frame.ElapsedMs = ElapsedMs();
  frame.Format = screen.Format;
  frame.Width = screen.Width, frame.Height = screen.Height, frame.Pitch = screen.Pitch;
  const std::vector<std::uint8_t>& shown = screen.Buffers.front();
  frame.Repeated = frame.Bytes == shown;
  frame.Held = TakeFrameHold() != 0;
  if (!frame.Repeated) frame.Bytes.assign(shown.begin(), shown.end());
  if (state.Config.KeepFrames) state.Frames.push_back(frame);
  if (state.Config.OnFlip) state.Config.OnFlip(frame);
}

}  // namespace

bool DriverStartVideo() { return true; }
bool DriverOpenWindow(const char*) { return true; }
void DriverCloseWindow() {}

bool DriverTakeScreen() { return true; }

void DriverReleaseScreen() {}

bool DriverSupportsMode(int width, int height, int) {
  const HeadlessConfig& config = Headless().Config;
  bool ownSize = width == config.ScreenWidth && height == config.ScreenHeight;
  return ownSize || config.SwitchesModes || DriverFail("the mode is not offered");
}

bool DriverScreenSize(int& width, int& height) {
  width = Headless().Config.ScreenWidth, height = Headless().Config.ScreenHeight;
  return true;
}

bool DriverShowSize(int& width, int& height) { return DriverScreenSize(width, height); }

bool DriverOpenScreen(int width, int height, int backBuffers, DDPIXELFORMAT& format) {
  const HeadlessConfig& config = Headless().Config;
  if (config.Format.dwSize != 0) format = config.Format;
  HeadlessScreen& screen = Headless().Screen;
  screen.Open = true;
  screen.Width = width, screen.Height = height;
  screen.Pitch = width * int(format.dwRGBBitCount / 8) + config.PitchPadding;
  screen.Format = format;
  std::vector<std::uint8_t> fresh(std::size_t(screen.Pitch) * std::size_t(height), config.FreshSurfaceByte);
  screen.Buffers.assign(std::size_t(1 + backBuffers), fresh);
  return true;
}

void DriverCloseScreen() { Headless().Screen = HeadlessScreen{}; }

// The headless screen keeps frames of its own, which the capture and the tests read.
void* DriverAllocateFrame(std::size_t) { return nullptr; }
bool DriverFreeFrame(void*) { return false; }

bool DriverLockScreen(void*& pixels, int& pitch) {
  HeadlessScreen& screen = Headless().Screen;
  pixels = screen.Buffers.back().data();
  pitch = screen.Pitch;
  return true;
}

void DriverUnlockScreen() {}

void DriverPresentScreen() {
  auto& buffers = Headless().Screen.Buffers;
  std::rotate(buffers.begin(), buffers.end() - 1, buffers.end());  // the drawn buffer goes on show
  DriverWaitForRefresh();
}

// A refresh is a frame of the capture and of the clock, whether or not a flip came with it.
void DriverWaitForRefresh() {
  CaptureFrame();
  AdvanceTime(FrameUnits());
}

bool DriverRestoreScreen() { return true; }
void DriverShowCursor(bool) {}
