// The driver interface: the little that a back end gives the platform layer. The window system,
// surfaces and sound library (core/) are written once over it; each driver folder (sdl/,
// headless/) defines every call below, and a program links exactly one driver. Only the platform
// layer includes this header.
//
// Errors follow additions.h: a call that can fail returns false, and DriverLastError() then
// says why. All calls but the audio callback run on the program's main thread.
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "driver.h belongs to the platform layer; the show goes through the service headers"
#endif
#include <cstdint>

#include "platform/surface.h"

enum class DriverEventType {
  KeyDown,         // VirtualKey pressed; Repeat when it is the system's auto-repeat of a held key
  KeyUp,           // VirtualKey released
  FocusGained,     // the show window became the active one
  FocusLost,       // another window became active, or the show window was minimised
  CloseRequested,  // the user or the system asked the show to close
  PointerMoved,    // the pointer moved over the show window
  ScreenLost,      // the screen's memory is gone until it is restored
};

struct DriverEvent {
  DriverEventType Type;
  int VirtualKey = 0;  // a VK_ code of window.h, for KeyDown and KeyUp
  bool Repeat = false;
};

// ---- events, time and the process ----

// The window system takes the pending events before each message pump and key query.
bool DriverPollEvent(DriverEvent& event);
// GetTickCount: milliseconds since an arbitrary start, wrapping modulo 2^32.
std::uint32_t DriverTicks();
// The sound library, for a module heard without an output device: seconds since an arbitrary
// start, finer than a millisecond.
double DriverSeconds();
// Sleep: gives up the processor for `milliseconds`; 0 gives up the rest of the time slice.
void DriverSleep(std::uint32_t milliseconds);
// Sleep while the show's window is inactive: returns when an event is pending (see
// DriverPollEvent) or after `milliseconds`, whichever comes first.
void DriverWaitForEvent(std::uint32_t milliseconds);
// ExitProcess: ends the process with `code`.
[[noreturn]] void DriverExit(int code);
// Every failed call below: one line for a person saying why.
const char* DriverLastError();

// ---- the window and the screen ----

// DirectDrawCreate: whether there is a screen to show anything on.
bool DriverStartVideo();
// CreateWindowExA: the show window, titled `title`, not yet shown. DestroyWindow: closes it.
bool DriverOpenWindow(const char* title);
void DriverCloseWindow();
// SetCooperativeLevel: exclusive use of the whole screen for the show window, which is shown
// and raised; DriverReleaseScreen gives the screen back. The driver reports the focus that
// this brings as events.
bool DriverTakeScreen();
void DriverReleaseScreen();
// SetDisplayMode: whether the screen can show width x height at `depth` bits per pixel.
bool DriverSupportsMode(int width, int height, int depth);
// CreateSurface: a screen of width x height with `backBuffers` (0 to 2) buffers behind the
// visible one, in `format`; a driver that shows another format of the same depth puts it in
// `format`. DriverCloseScreen releases it.
bool DriverOpenScreen(int width, int height, int backBuffers, DDPIXELFORMAT& format);
void DriverCloseScreen();
// Lock: the memory of the buffer that the next present shows, `pitch` bytes a row, writable
// until DriverUnlockScreen.
bool DriverLockScreen(void*& pixels, int& pitch);
void DriverUnlockScreen();
// Flip: the buffer last unlocked becomes the visible picture.
void DriverPresentScreen();
// Restore: brings back the screen's memory after a ScreenLost event.
bool DriverRestoreScreen();
// SetCursor: whether the pointer shows over the show window.
void DriverShowCursor(bool shown);

// ---- audio ----

// Fills `frames` with `count` interleaved stereo float frames; called on the output's thread.
using DriverAudioCallback = void (*)(float* frames, int count);
// BASS_Init: opens the default output at `rate` Hz, silent until started; false when there is
// no output device. DriverCloseAudio closes it; the callback has returned for good then.
bool DriverOpenAudio(int rate, DriverAudioCallback callback);
void DriverCloseAudio();
// BASS_Start: the output begins to pull frames from the callback.
void DriverStartAudio();
// BASS_ChannelGetPosition: the index of the frame reaching the listener now, counting the
// callback's frames from the first; never more than the callback has produced.
std::uint64_t DriverAudibleFrame();
