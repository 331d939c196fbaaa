// The SDL driver's events: keys, focus, the pointer and its presses, and close requests, from SDL
// and signals.
#include <SDL.h>

#include <csignal>

#include "platform/sdl/sdl_driver.h"
#include "platform/window.h"

namespace {

volatile std::sig_atomic_t CloseSignalled = 0;

static_assert(SDL_SCANCODE_A == 0x04, "SDL's scancodes are the USB keyboard page's usages");

int VirtualKey(SDL_Scancode code) {
  for (const DriverKey& key : DriverKeys) {
    if (code == key.UsbUsage) return key.VirtualKey;
  }
  return 0;
}

bool FromWindowEvent(const SDL_WindowEvent& window, DriverEvent& event) {
  switch (window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      if (ShowWindowAgain()) return false;
      event = {DriverEventType::ScreenLost};
      return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED: ShowWindowAgain(); event = {DriverEventType::FocusGained}; return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED: ShowWindowAgain(); event = {DriverEventType::FocusLost}; return true;
    case SDL_WINDOWEVENT_ENTER: event = {DriverEventType::PointerMoved}; return true;
    case SDL_WINDOWEVENT_CLOSE: event = {DriverEventType::CloseRequested}; return true;
    default: return false;
  }
}

// F11 or Alt+Enter, which the driver takes for itself.
bool IsFullScreenToggle(const SDL_KeyboardEvent& key) {
  SDL_Scancode code = key.keysym.scancode;
  bool enter = code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER;
  return code == SDL_SCANCODE_F11 || (enter && (key.keysym.mod & KMOD_ALT));
}

// The driver's event for an SDL event; false for one that means nothing here.
bool FromSdlEvent(const SDL_Event& sdl, DriverEvent& event) {
  if (sdl.type == SDL_KEYDOWN && IsFullScreenToggle(sdl.key)) {
    if (!sdl.key.repeat) ToggleFullScreen();
    return false;
  }
  switch (sdl.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int virtualKey = VirtualKey(sdl.key.keysym.scancode);
      DriverEventType type = sdl.type == SDL_KEYDOWN ? DriverEventType::KeyDown : DriverEventType::KeyUp;
      event = {type, virtualKey, sdl.key.repeat != 0};
      return virtualKey != 0;
    }
    case SDL_WINDOWEVENT: return FromWindowEvent(sdl.window, event);
    case SDL_MOUSEMOTION: event = {DriverEventType::PointerMoved}; return true;
    // In the display mode's pixels already: SDL's renderer maps the window's point through the
    // logical size that the frame is shown at, a point on the black around it falling beyond it.
    // A tap comes so too, as the mouse event SDL makes of it; SDL's finger events are held to
    // the frame's edge, which would make a tap on the black one on the frame.
    case SDL_MOUSEBUTTONUP:
      if (sdl.button.button != SDL_BUTTON_LEFT) return false;
      event = {.Type = DriverEventType::PointerPressed, .X = sdl.button.x, .Y = sdl.button.y};
      return true;
    case SDL_QUIT: event = {DriverEventType::CloseRequested}; return true;
    case SDL_RENDER_DEVICE_RESET: event = {DriverEventType::ScreenLost}; return true;
    default: return false;
  }
}

}  // namespace

void CatchCloseSignals() {
  struct sigaction action {};
  action.sa_handler = [](int) { CloseSignalled = 1; };
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void DriverWaitForEvent(std::uint32_t milliseconds) {
  if (CloseSignalled) return;
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return DriverSleep(milliseconds);
  // Waits on the display's connection; a close signal ends it no later than the timeout.
  SDL_WaitEventTimeout(nullptr, int(milliseconds));
}

bool DriverPollEvent(DriverEvent& event) {
  if (CloseSignalled) {
    CloseSignalled = 0;
    event = {DriverEventType::CloseRequested};
    return true;
  }
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
  SDL_Event sdl;
  while (SDL_PollEvent(&sdl)) {
    if (FromSdlEvent(sdl, event)) return true;
  }
  return false;
}
