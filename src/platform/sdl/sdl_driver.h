// What the SDL driver's files share among themselves.
#pragma once
#include <string>

struct SDL_Renderer;
struct SDL_Window;

#include "platform/driver_audio.h"
#include "platform/driver_events.h"
#include "platform/driver_program.h"
#include "platform/driver_screen.h"

// DriverFail with `what`, followed by SDL's own reason.
bool SdlFail(const std::string& what);
// The renderer for the show window: SDL's software renderer where OpenGL would run on the CPU
// (or PICSHOW_PRESENT=software), else an accelerated one with vsync; null when neither comes up.
SDL_Renderer* CreateShowRenderer(SDL_Window* window);
// The show in a resizable window of 640x480 rather than on the full screen (picshow --window);
// set before the window opens.
void StartInWindow();
// picshow --size: the screen's size as a show of one's own sees it, and a window's as it opens.
void ChooseScreenSize(int width, int height);
// The frame's memory from DriverAllocateFrame where the X server can take it as it is onto
// `window`, at width x height (an X window of 24 bits in 32-bit pixels of 0x00RRGGBB, on a server
// that attaches the memory); else null. PutSharedFrame puts it on that window and returns once
// the server has it. ForgetSharedFrameWindow, before the window goes, lets the server's hold go.
void* SharedFrameFor(SDL_Window* window, int width, int height);
// DriverAllocateFrame's memory where it holds a frame of width x height, wherever it is shown.
void* FrameMemoryOfSize(int width, int height);
void PutSharedFrame();
void ForgetSharedFrameWindow();
// The window was exposed, resized or refocused: the next flip presents the frame again, even when
// nothing new was drawn. False when the frame is gone from the screen's memory with it.
bool ShowWindowAgain();
// F11 and Alt+Enter: from the full screen to a window, or back.
void ToggleFullScreen();
// The result of `call`, made with the standard error on /dev/null: the system libraries under
// SDL (the Wayland client, ALSA, the sound server's client) print lines of their own there when
// a display or a sound card is missing, where picshow's own line says what happened. Descriptor 2
// is the process's: it stays on /dev/null until the last of such calls on any thread has ended,
// while picshow's own lines go to UserLines(), the standard error kept apart for them.
void HideStandardError();
void RestoreStandardError();
template <class Call>
auto WithLibraryLinesHidden(Call call) {
  HideStandardError();
  struct Restore {
    ~Restore() { RestoreStandardError(); }
  } restore;
  return call();
}
// Seconds on SDL's high-resolution counter.
double SdlSeconds();
// Whether an opening or a close of the audio output still runs (it may wait on a sound server
// that hangs).
bool AudioCallRunning();
// SIGINT and SIGTERM become close requests.
void CatchCloseSignals();
// When video could not start: whether the local X server named by DISPLAY may still be starting
// up, so that trying again soon may succeed: for two seconds, and while a live process
// holds the display's lock, for up to ten.
bool XServerStarting(std::uint32_t waitedMs);
// Why video could not start on the X display named by DISPLAY; "" when none is named.
std::string WhyNoXDisplay();
// Before video starts, so that SDL's own X error handler passes errors on to picshow's and puts
// it back when video ends: the show window's destruction by another client becomes a close
// request, any other X error is told in one line without ending the show, and a lost connection
// to the display ends the process with one line and exit code 3.
void CatchXErrors();
// The show window, once it exists and again once its renderer is made (which may make it anew).
void WatchXWindow(SDL_Window* window);
// Whether a window manager (one that follows the common conventions) looks after `window`'s X
// display; true on any other video driver.
bool WindowManagerRuns(SDL_Window* window);
