// The show window, the full-screen display and its flipping chain, and their teardown.
#pragma once
#include <cstdint>

#include "display/row_converters.h"
#include "platform/surface.h"
#include "platform/window.h"

// Written by InitDisplay and WindowProc; read by PresentFrame every frame.
extern int DisplayWidth;   // the frame's size, as InitDisplay is given it
extern int DisplayHeight;
// The display mode's size: the frame's own, or the screen's own, larger one where the display
// has no mode of the frame's size; then the frame is shown centred on black.
extern int ScreenWidth;
extern int ScreenHeight;
extern int ScreenPixelBytes;
extern HMODULE DirectDrawModule;
extern IDirectDraw* DirectDrawObject;
extern HWND DisplayWindow;
extern IDirectDrawSurface* PrimarySurface;
extern IDirectDrawSurface* BackBuffer;
extern RowConverter ActiveRowConverter;
extern WPARAM AppActive;  // nonzero while the application is active
extern WNDCLASSA DisplayWindowClass;

// The frame on the screen, as PresentFrame's `changes` count it; UncountedFrame where not known
// (none yet, the application inactive since, the window asked to be painted again). A frame on
// show is not presented again.
extern std::uint64_t ShownFrame;

// Opens the window and takes the display exclusively at width x height, else at the screen's
// own larger size; 1 when ready, 0 when any step failed (nothing acquired is released then).
int InitDisplay(const char* name, int width, int height);
// The show window's procedure: activation, cursor, and the orderly end on Escape or close.
LRESULT CALLBACK WindowProc(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
// Releases the display, the window, the surface module and the sound library.
void ShutdownDisplay();
