// The SDL driver on an X display: waiting for a server that is still starting, and ending the
// show in order when its window or the whole display goes away under it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/sdl/sdl_driver.h"

namespace {

constexpr int DisplayLostExitCode = 3;
// A server started together with picshow takes a few milliseconds to claim its display and
// more to take connections; under load, much more.
constexpr std::uint32_t UnclaimedDisplayGraceMs = 2000;
constexpr std::uint32_t ServerStartDeadlineMs = 10000;

XErrorHandler SdlErrorHandler = nullptr;
SDL_Window* ShowWindow = nullptr;
bool ShowWindowGone = false;

// The display number of a local DISPLAY (":0", ":1.0", "unix:2"), or -1.
int LocalDisplayNumber() {
  const char* display = std::getenv("DISPLAY");
  if (!display) return -1;
  std::string text = display;
  std::size_t colon = text.find(':');
  if (colon == std::string::npos) return -1;
  std::string host = text.substr(0, colon);
  if (!host.empty() && host != "unix") return -1;
  char* end = nullptr;
  long number = std::strtol(text.c_str() + colon + 1, &end, 10);
  return end == text.c_str() + colon + 1 || number < 0 ? -1 : int(number);
}

// Whether the lock file of display `number` names a live process: a server owns the number.
bool ServerHoldsDisplay(int number) {
  std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
  long pid = 0;
  if (!(lock >> pid) || pid <= 0) return false;
  return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The X window behind the show's: looked up each time, since SDL may re-create it for a renderer.
unsigned long ShowWindowId() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!ShowWindow || !SDL_GetWindowWMInfo(ShowWindow, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

// Errors about the show's window once another client destroyed it are expected until the show
// has ended: the first becomes a close request, the rest are ignored. Others go to SDL's handler.
int OnXError(Display* display, XErrorEvent* error) {
  if (!ShowWindowGone && error->error_code == BadWindow && error->resourceid == ShowWindowId()) {
    ShowWindowGone = true;
    QueueDriverEvent({DriverEventType::CloseRequested});
  }
  if (ShowWindowGone) return 0;
  return SdlErrorHandler ? SdlErrorHandler(display, error) : 0;
}

// Xlib ends the process when this returns, so it ends it here, with a line that says why.
int OnXConnectionLost(Display*) {
  static const char line[] = "picshow: the display went away (X server closed the connection); the show ends\n";
  ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
  (void)written;
  _exit(DisplayLostExitCode);
}

}  // namespace

bool XServerStarting(std::uint32_t waitedMs) {
  int number = LocalDisplayNumber();
  if (number < 0) return false;
  return waitedMs < UnclaimedDisplayGraceMs || (waitedMs < ServerStartDeadlineMs && ServerHoldsDisplay(number));
}

std::string WhyNoXDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "";
  return std::string("cannot reach the X display ") + display + " (is an X server running there?)";
}

void WatchXWindow(SDL_Window* window) {
  if (std::string(SDL_GetCurrentVideoDriver()) != "x11") return;
  ShowWindow = window;
  ShowWindowGone = false;
  XErrorHandler previous = XSetErrorHandler(OnXError);
  if (previous != OnXError) SdlErrorHandler = previous;
  XSetIOErrorHandler(OnXConnectionLost);
}

bool WindowManagerRuns(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* value = nullptr;
  bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                                  &count, &remaining, &value) == Success &&
               count == 1;
  if (value) XFree(value);
  return found;
}
