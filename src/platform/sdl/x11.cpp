// The SDL driver on an X display: waiting for a server that is still starting, ending the show
// in order when its window or the whole display goes away under it, and going on past other errors.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/additions.h"
#include "platform/sdl/sdl_driver.h"

namespace {

constexpr int DisplayLostExitCode = 3;
// A server started together with picshow takes a few milliseconds to claim its display and
// more to take connections; under load, much more.
constexpr std::uint32_t UnclaimedDisplayGraceMs = 2000;
constexpr std::uint32_t ServerStartDeadlineMs = 10000;

// The X window behind the show's, or 0; the error handler may not call into SDL or Xlib.
unsigned long ShowWindowId = 0;
bool ShowWindowGone = false;
bool OtherErrorTold = false;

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

// Once another client destroyed the show's window, each request on it fails (BadWindow, or
// BadDrawable from a drawing; an extension's error on it, such as OpenGL's): the first such error
// becomes a close request, and every error after it is expected until the show has ended. Any
// other error is told once and the show goes on: Xlib's own handler would end the process.
int OnXError(Display* display, XErrorEvent* error) {
  bool aboutShowWindow =
      ShowWindowId != 0 && error->resourceid == ShowWindowId &&
      (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code >= FirstExtensionError);
  if (aboutShowWindow && !ShowWindowGone) {
    ShowWindowGone = true;
    QueueDriverEvent({DriverEventType::CloseRequested});
  }
  if (ShowWindowGone || OtherErrorTold) return 0;
  OtherErrorTold = true;
  char text[160] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::string line = "picshow: the X display refused a request (" + std::string(text) + ", request " +
                     std::to_string(int(error->request_code)) + "); the show goes on\n";
  std::fputs(line.c_str(), UserLines());
  return 0;
}

// Xlib ends the process when this returns, so it ends it here, with a line that says why.
int OnXConnectionLost(Display*) {
  static const char line[] = "picshow: the display went away (X server closed the connection); the show ends\n";
  std::fputs(line, UserLines());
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

void CatchXErrors() {
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXConnectionLost);
}

void WatchXWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) ShowWindowId = info.info.x11.window;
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
