// The SDL driver: time, and picshow's start and end with the signals that ask it to close.
#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sdl/sdl_driver.h"

namespace {

std::mutex HidingMutex;
int HidingCalls = 0;         // library calls under way with the standard error on /dev/null
int KeptStandardError = -1;  // the standard error that picshow started with

// Before the first library call: picshow's own lines go to a descriptor of their own on the
// standard error, which descriptor 2 does not always point to from then on.
void KeepStandardErrorForOwnLines() {
  KeptStandardError = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (KeptStandardError < 0) return;  // no standard error to keep
  std::FILE* lines = fdopen(KeptStandardError, "w");
  if (!lines) return;
  setvbuf(lines, nullptr, _IOLBF, BUFSIZ);
  SetUserLines(lines);
}

}  // namespace

void HideStandardError() {
  std::lock_guard lock(HidingMutex);
  if (HidingCalls++ > 0) return;
  std::fflush(stderr);
  int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0) return;
  dup2(nowhere, STDERR_FILENO);
  close(nowhere);
}

void RestoreStandardError() {
  std::lock_guard lock(HidingMutex);
  if (--HidingCalls > 0 || KeptStandardError < 0) return;
  std::fflush(stderr);
  dup2(KeptStandardError, STDERR_FILENO);
}

bool SdlFail(const std::string& what) { return DriverFail(what + ": " + SDL_GetError()); }

double SdlSeconds() { return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency()); }

std::uint32_t DriverTicks() { return std::uint32_t(SDL_GetTicks64()); }
double DriverSeconds() { return SdlSeconds(); }

void DriverSleep(std::uint32_t milliseconds) {
  if (milliseconds == 0) std::this_thread::yield();
  else SDL_Delay(milliseconds);
}

void DriverExit(int code) {
  if (AudioCallRunning()) {
    // The audio output's close goes on (or its opening, on a sound server that hangs): the
    // process ends at once, without waiting for it and without the teardowns that would run
    // beside it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    std::fflush(nullptr);
    std::_Exit(code);
  }
  SDL_Quit();
  std::exit(code);
}

namespace {

const CommandOption WindowOption{"window", "", "show in a resizable window (640x480, or --size), not on the full screen"};

}  // namespace

const std::vector<CommandOption> DriverOptions = {WindowOption, SizeOption};
const std::string_view DriverKeysHelp = "F11 or Alt+Enter switches between the full screen and a window.\n";

bool DriverStartProgram(const CommandLine& options) {
  KeepStandardErrorForOwnLines();
  if (options.Has(WindowOption.Name)) StartInWindow();
  int width = 0, height = 0;
  std::string ignored;  // core's main has checked the size
  if (ParseFrameSize(options.Value(SizeOption.Name), width, height, ignored)) ChooseScreenSize(width, height);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // our own handlers turn signals into close requests
  CatchCloseSignals();
  return true;
}

int DriverEndProgram(int code) {
  SDL_Quit();
  return code;
}
