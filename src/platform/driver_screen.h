// The driver's window and screen, for the window system (the window, the pointer) and the
// surfaces (core/surfaces.cpp: the display object, the mode and the flipping chain). Defined by
// sdl/, web/ and headless/.
#pragma once
#include <cstddef>

#include "platform/driver.h"
#include "platform/surface.h"

// DirectDrawCreate: whether there is a screen to show anything on.
bool DriverStartVideo();
// CreateWindowExA: the show window, titled `title`, not yet shown. DestroyWindow: closes it.
bool DriverOpenWindow(const char* title);
void DriverCloseWindow();
// SetCooperativeLevel: exclusive use of the whole screen for the show window, which is shown
// and raised (the surfaces then give it the focus); DriverReleaseScreen gives the screen back.
bool DriverTakeScreen();
void DriverReleaseScreen();
// SetDisplayMode: whether the screen can show width x height at `depth` bits per pixel.
bool DriverSupportsMode(int width, int height, int depth);
// GetDisplayMode before any SetDisplayMode: the size of the screen in its own mode.
bool DriverScreenSize(int& width, int& height);
// GetScreenSize (additions.h), after DriverStartVideo: the size that a show of one's own is made
// at: the one that the command line chose, the window's as it opens, else the screen's own.
bool DriverShowSize(int& width, int& height);
// CreateSurface: a screen of width x height with `backBuffers` (0 to 2) buffers behind the
// visible one, in `format`; a driver that shows another format of the same depth puts it in
// `format`. DriverCloseScreen releases it.
bool DriverOpenScreen(int width, int height, int backBuffers, DDPIXELFORMAT& format);
void DriverCloseScreen();
// AllocateScreenFrame: memory of `bytes` that the screen can show as it is, zeroed and
// page-aligned, or null; one at a time. DriverFreeFrame gives it back; false for other memory.
void* DriverAllocateFrame(std::size_t bytes);
bool DriverFreeFrame(void* memory);
// Lock: the memory of the buffer that the next present shows, `pitch` bytes a row, writable
// until DriverUnlockScreen: DriverAllocateFrame's memory itself where the screen takes the frame
// from there, at the size of the screen (the frame is then in the buffer already).
bool DriverLockScreen(void*& pixels, int& pitch);
void DriverUnlockScreen();
// Flip: the buffer last unlocked becomes the visible picture, at the screen's next refresh.
void DriverPresentScreen();
// WaitForVerticalBlank: the screen's next refresh, the visible picture unchanged (shown again
// where the window system lost it).
void DriverWaitForRefresh();
// Restore: brings back the screen's memory after a ScreenLost event.
bool DriverRestoreScreen();
// SetCursor: whether the pointer shows over the show window.
void DriverShowCursor(bool shown);
