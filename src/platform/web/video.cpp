// The web driver's window and screen: the page's canvas. The screen's pixels are the canvas's
// own bytes (red, green, blue, opaque alpha), which the display's row converter writes directly.
// Two buffers take turns: a present draws the new frame on the canvas only when it differs from
// the one drawn before, and then waits for the browser's next animation frame, which paces the
// show at the display's refresh rate. While the show's frame stands still until a sound (the
// show's word, TakeFrameHold), it waits for the page's next event instead, up to shortly before
// that sound: animation frames keep the browser's compositor at work at the display's rate. The
// last refreshes before the sound go by animation frames again, so that a change shows at the
// refresh it would have shown at with them throughout; so does the pass after a key or a focus
// change taken from the page.
#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/web/web_driver.h"

namespace {

struct Screen {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Back;   // what the show draws next
  std::vector<std::uint32_t> Shown;  // what the canvas shows
  bool Drawn = false;                // whether the canvas shows anything yet
};

Screen TheScreen;

EM_JS(void, PageShowWindow, (int shown), { Module.page.showCanvas(shown); });
EM_JS(void, PageDraw, (const void* rgba, int width, int height), { Module.page.draw(HEAPU8.subarray(rgba, rgba + 4 * width * height), width, height); });
EM_ASYNC_JS(void, PageNextFrame, (), { await Module.page.nextFrame(); });
EM_JS(void, PageShowCursor, (int shown), { Module.page.showCursor(shown); });
// The canvas's place on the page in the screen's own pixels; false while it has none.
EM_JS(int, PageShowSize, (int* width, int* height), {
  const [across, down] = Module.page.showSize();
  HEAP32[width >> 2] = across, HEAP32[height >> 2] = down;
  return across > 0 && down > 0;
});

// Whether two frames of `count` pixels differ: blocks of words, each block without a branch so
// that the compiler can vectorise it.
bool Differ(const std::uint32_t* a, const std::uint32_t* b, std::size_t count) {
  constexpr std::size_t Block = 64;
  std::size_t i = 0;
  for (; i + Block <= count; i += Block) {
    std::uint32_t difference = 0;
    for (std::size_t j = i; j < i + Block; ++j) difference |= a[j] ^ b[j];
    if (difference) return true;
  }
  for (; i < count; ++i) {
    if (a[i] != b[i]) return true;
  }
  return false;
}

}  // namespace

bool DriverStartVideo() { return true; }

bool DriverOpenWindow(const char*) { return true; }

void DriverCloseWindow() {
  PageShowWindow(0);
  TheScreen = Screen{};
}

bool DriverTakeScreen() {
  PageShowWindow(1);
  return true;
}

void DriverReleaseScreen() {}

bool DriverSupportsMode(int, int, int depth) { return depth == 32; }

bool DriverScreenSize(int&, int&) {
  return DriverFail("the page's canvas takes any size: it has none of its own");
}

// A show of one's own is made at the size of the canvas's place, in device pixels, so that the
// browser shows it 1:1.
bool DriverShowSize(int& width, int& height) {
  return PageShowSize(&width, &height) || DriverFail("the page has no room for the canvas");
}

bool DriverOpenScreen(int width, int height, int, DDPIXELFORMAT& format) {
  if (format.dwRGBBitCount != 32) return DriverFail("the canvas takes 32-bit pixels only");
  format.dwFlags |= DDPF_ALPHAPIXELS;
  format.dwRBitMask = 0xFF, format.dwGBitMask = 0xFF00, format.dwBBitMask = 0xFF0000;
  format.dwRGBAlphaBitMask = 0xFF000000;
  TheScreen = Screen{};
  TheScreen.Width = width, TheScreen.Height = height;
  TheScreen.Back.assign(std::size_t(width) * std::size_t(height), 0);
  TheScreen.Shown = TheScreen.Back;
  return true;
}

void DriverCloseScreen() { TheScreen.Back.clear(); }

// The page takes each frame from the back buffer of its own.
void* DriverAllocateFrame(std::size_t) { return nullptr; }
bool DriverFreeFrame(void*) { return false; }

bool DriverLockScreen(void*& pixels, int& pitch) {
  if (TheScreen.Back.empty()) return DriverFail("no screen is open");
  pixels = TheScreen.Back.data();
  pitch = TheScreen.Width * 4;
  return true;
}

void DriverUnlockScreen() {}

void DriverPresentScreen() {
  Screen& screen = TheScreen;
  if (!screen.Drawn || Differ(screen.Back.data(), screen.Shown.data(), screen.Back.size())) {
    PageDraw(screen.Back.data(), screen.Width, screen.Height);
    std::swap(screen.Back, screen.Shown);
    screen.Drawn = true;
  }
  DriverWaitForRefresh();
}

// The refreshes before a change that the animation frames pace: two at 60 Hz, with a timer's
// lateness under load to spare.
constexpr double PacedBeforeChangeSeconds = 0.045;

bool RefreshWaited = false;

void DriverWaitForRefresh() {
  RefreshWaited = true;
  double still = std::min(SecondsUntilHeard(TakeFrameHold()) - PacedBeforeChangeSeconds, LongestUnfedSeconds());
  if (!TakeEventDelivered() && still > 0) return DriverWaitForEvent(std::uint32_t(still * 1000));
  PageNextFrame();
  FeedAudio();
}

bool TakeRefreshWaited() { return std::exchange(RefreshWaited, false); }

bool DriverRestoreScreen() { return !TheScreen.Back.empty(); }

void DriverShowCursor(bool shown) { PageShowCursor(shown); }
