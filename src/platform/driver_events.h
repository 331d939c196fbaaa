// The driver's events and clock, for the window system (core/window_system.cpp): what the user
// and the desktop do to the show window, the millisecond clock, sleeping, and the process's end.
// Defined by sdl/, web/ and headless/.
#pragma once
#include <cstdint>

#include "platform/driver.h"
#include "platform/window.h"

enum class DriverEventType {
  KeyDown,         // VirtualKey pressed; Repeat when it is the system's auto-repeat of a held key
  KeyUp,           // VirtualKey released
  FocusGained,     // the show window became the active one
  FocusLost,       // another window became active, or the show window was minimised
  CloseRequested,  // the user or the system asked the show to close
  PointerMoved,    // the pointer moved over the show window
  PointerPressed,  // a click of the pointer's main button, or a tap, let go at (X, Y)
  ScreenLost,      // the screen's memory is gone until it is restored
};

struct DriverEvent {
  DriverEventType Type;
  int VirtualKey = 0;  // a VK_ code of window.h, for KeyDown and KeyUp
  bool Repeat = false;
  int X = 0, Y = 0;  // for PointerPressed: the point in the display mode's pixels (additions.h)
};

// The keys that the show takes, the same on every driver, and the virtual key that each is to the
// show: each by its usage on the USB keyboard page (SDL's scancode, for sdl/) and by its
// KeyboardEvent.code (the web page's, for web/). Windows' key messages carry the virtual key itself.
struct DriverKey {
  int UsbUsage;
  const char* WebCode;
  int VirtualKey;
};
constexpr DriverKey DriverKeys[] = {
    {0x29, "Escape", VK_ESCAPE},   {0x2C, "Space", VK_SPACE},
    {0x28, "Enter", VK_RETURN},    {0x58, "NumpadEnter", VK_RETURN},
    {0x52, "ArrowUp", VK_UP},      {0x60, "Numpad8", VK_UP},
    {0x51, "ArrowDown", VK_DOWN},  {0x5A, "Numpad2", VK_DOWN},
    {0x50, "ArrowLeft", VK_LEFT},  {0x5C, "Numpad4", VK_LEFT},
    {0x4F, "ArrowRight", VK_RIGHT}, {0x5E, "Numpad6", VK_RIGHT},
    {0x4B, "PageUp", VK_PRIOR},    {0x61, "Numpad9", VK_PRIOR},
    {0x4E, "PageDown", VK_NEXT},   {0x5B, "Numpad3", VK_NEXT}};

// PeekMessageA and GetAsyncKeyState take the pending events first: false when there is none.
bool DriverPollEvent(DriverEvent& event);
// core's, for an event of the driver's own making (an X error that means the window is gone):
// handed out before the driver's next DriverPollEvent.
void QueueDriverEvent(const DriverEvent& event);
// GetTickCount: milliseconds since an arbitrary start, wrapping modulo 2^32.
std::uint32_t DriverTicks();
// Sleep: gives up the processor for `milliseconds`; 0 gives up the rest of the time slice.
void DriverSleep(std::uint32_t milliseconds);
// Sleep while the show's window is inactive: returns when an event is pending (see
// DriverPollEvent) or after `milliseconds`, whichever comes first.
void DriverWaitForEvent(std::uint32_t milliseconds);
// ExitProcess: ends the process with `code`.
[[noreturn]] void DriverExit(int code);
