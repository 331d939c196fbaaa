// The driver's events and clock, for the window system (core/window_system.cpp): what the user
// and the desktop do to the show window, the millisecond clock, sleeping, and the process's end.
// Defined by sdl/, web/ and headless/.
#pragma once
#include <cstdint>

#include "platform/driver.h"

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
