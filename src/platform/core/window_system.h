// The window system's own parts that the rest of the platform layer uses: the surfaces, the sound
// library and the headless controls.
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "core headers belong to the platform layer"
#endif
#include <cstdint>
#include <string>

#include "platform/window.h"

// Takes the driver's pending events: keys into the latch (key-downs also posted as WM_KEYDOWN),
// the latest pointer press kept for GetPointerPress, close requests posted as WM_CLOSE, focus
// and pointer moves kept as messages the system sends.
void TakeDriverEvents();
// Runs the window procedure for the messages the system sends (activation, cursor), as the
// message pump and the change of cooperative level do.
void DeliverSentMessages();
void PostToWindow(std::uint32_t message, WPARAM wParam, LPARAM lParam);
void PostToThread(std::uint32_t message, WPARAM wParam, LPARAM lParam);
int PendingMessages(bool toThread);
bool IsLiveWindow(HWND window);
bool ShowWindowExists();
// The reason GetLastErrorText gives; with a driver failure, `what` is followed by the driver's.
void NoteFailure(const std::string& reason);
void NoteDriverFailure(const std::string& what);
void ResetWindowSystem();
// While the show waits for a picture decoded on another core (FinishWork), Escape and a close
// request still end it at once: the window procedure gets the first such message now, the
// other messages stay for the message pump. The Windows driver defines it over the system's
// own queue.
void AnswerQuitRequests();

// An inactive show sleeps a moment on each pass of its frame loop, where nothing is drawn; it
// waits for an event instead, up to a sixteenth of a second, so that it costs next to nothing
// and still answers the focus, keys and close requests at once. This is the one idle throttle:
// the drivers sleep as long as they are asked. Windows' Sleep does the same (windows/sleep.cpp).
constexpr std::uint32_t InactiveWaitMs = 62;
