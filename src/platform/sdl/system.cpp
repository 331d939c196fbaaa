// The SDL driver: time, the process, and its start-up with the signals that ask it to close.
#include <SDL.h>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/additions.h"
#include "platform/command_line.h"
#include "platform/sdl/sdl_driver.h"
#include "platform/window.h"

namespace {

std::string LastError;

const CommandLineSpec PicshowCommandLine{
    .Program = "picshow",
    .About = "A full-screen picture show with tracker music.",
    .Options = {DataFolderOption, {"window", "", "show in a resizable window of 640x480, not on the full screen"}},
    .Details = "Keys: Space opens the menu, Up and Down move its marker, Enter opens a picture and\n"
               "goes back, F11 or Alt+Enter switches between the full screen and a window, Escape\n"
               "quits.\n",
};

}  // namespace

int HideStandardError() {
  std::fflush(stderr);
  int saved = dup(STDERR_FILENO);
  int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere >= 0) {
    dup2(nowhere, STDERR_FILENO);
    close(nowhere);
  }
  return saved;
}

void RestoreStandardError(int saved) {
  if (saved < 0) return;
  dup2(saved, STDERR_FILENO);
  close(saved);
}

void NoteFailureText(const std::string& text) { LastError = text; }
void NoteSdlFailure(const std::string& what) { LastError = what + ": " + SDL_GetError(); }

double SdlSeconds() { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }

std::uint32_t DriverTicks() { return std::uint32_t(SDL_GetTicks64()); }
double DriverSeconds() { return SdlSeconds(); }

// A sleep ends on a tick of a 64 Hz timer, at least `milliseconds` on, as it does by default on
// the system the show was written for: an inactive show, which sleeps 1 ms a pass, then wakes 64
// times a second rather than a thousand.
void DriverSleep(std::uint32_t milliseconds) {
  constexpr double TimerTick = 1.0 / 64;
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  double now = SdlSeconds();
  double wake = std::ceil((now + milliseconds / 1000.0) / TimerTick) * TimerTick;
  SDL_Delay(std::uint32_t(std::ceil((wake - now) * 1000)));
}

void DriverExit(int code) {
  SDL_Quit();
  std::exit(code);
}

const char* DriverLastError() { return LastError.c_str(); }

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Loading a picture borrows a buffer of about a megabyte; with a fixed threshold each such
  // buffer goes back to the system when freed instead of staying in the heap for the show's life.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  CommandLine options = ReadCommandLine(PicshowCommandLine, argc, argv);
  if (options.ExitCode >= 0) return ReplyToCommandLine(options);
  if (options.Has(DataFolderOption.Name)) SetDataFolder(options.Value(DataFolderOption.Name).c_str());
  if (options.Has("window")) StartInWindow();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // our own handlers turn signals into close requests
  CatchCloseSignals();
  std::string commandLine = CommandLineAfterProgram(argc, argv);
  int result = WinMain(nullptr, nullptr, commandLine.data(), 10);
  SDL_Quit();
  return result;
}
