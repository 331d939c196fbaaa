// The web driver's window and screen: the page's canvas. The show draws into a buffer of
// 0xRRGGBB pixels; each present turns it into the canvas's RGBA bytes and then waits for the
// browser's next animation frame, which paces the show at the display's refresh rate.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/web/web_driver.h"

namespace {

struct Screen {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;  // what the show draws
  std::vector<std::uint32_t> Canvas;  // the same pixels as the canvas takes them
};

Screen TheScreen;

EM_JS(void, PageShowWindow, (int shown), { Module.page.showCanvas(shown); });
EM_JS(void, PageDraw, (const void* rgba, int width, int height), { Module.page.draw(HEAPU8.subarray(rgba, rgba + 4 * width * height), width, height); });
EM_ASYNC_JS(void, PageNextFrame, (), { await Module.page.nextFrame(); });
EM_JS(void, PageShowCursor, (int shown), { Module.page.showCursor(shown); });

// 0xRRGGBB to the bytes R, G, B, opaque alpha in memory.
void ToCanvasBytes(const std::uint32_t* pixels, std::uint32_t* canvas, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t pixel = pixels[i];
    canvas[i] = 0xFF000000 | (pixel & 0xFF) << 16 | (pixel & 0xFF00) | (pixel >> 16 & 0xFF);
  }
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

bool DriverOpenScreen(int width, int height, int, DDPIXELFORMAT& format) {
  if (format.dwRGBBitCount != 32 || format.dwRBitMask != 0xFF0000 || format.dwGBitMask != 0xFF00 ||
      format.dwBBitMask != 0xFF) {
    return DriverFail("the canvas takes 32-bit 0xRRGGBB pixels only");
  }
  TheScreen.Width = width, TheScreen.Height = height;
  TheScreen.Pixels.assign(std::size_t(width) * std::size_t(height), 0);
  TheScreen.Canvas.assign(TheScreen.Pixels.size(), 0);
  return true;
}

void DriverCloseScreen() { TheScreen.Pixels.clear(); }

bool DriverLockScreen(void*& pixels, int& pitch) {
  if (TheScreen.Pixels.empty()) return DriverFail("no screen is open");
  pixels = TheScreen.Pixels.data();
  pitch = TheScreen.Width * 4;
  return true;
}

void DriverUnlockScreen() {}

void DriverPresentScreen() {
  ToCanvasBytes(TheScreen.Pixels.data(), TheScreen.Canvas.data(), TheScreen.Pixels.size());
  PageDraw(TheScreen.Canvas.data(), TheScreen.Width, TheScreen.Height);
  PageNextFrame();
  FeedAudio();
}

bool DriverRestoreScreen() { return !TheScreen.Pixels.empty(); }

void DriverShowCursor(bool shown) { PageShowCursor(shown); }
