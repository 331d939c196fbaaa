// The web driver: time, and the show's start once the page has its files and its end. The
// show's loops never return to the browser, so the program runs under Asyncify: waiting for the
// next animation frame or sleeping unwinds to the browser's event loop and resumes afterwards.
#include <emscripten.h>

#include <cstdint>

#include "platform/web/web_driver.h"

namespace {

// Waits for the user's first click or key (the browser's autoplay rule), and puts the show's
// files under /data; false when the page could not provide them.
EM_ASYNC_JS(int, PageReady, (), { return await Module.page.ready(Module) ? 1 : 0; });

EM_JS(void, PageEnded, (int code), { Module.page.ended(code); });

}  // namespace

std::uint32_t DriverTicks() { return std::uint32_t(std::uint64_t(emscripten_get_now())); }
double DriverSeconds() { return emscripten_get_now() / 1000; }

// Every wait gives the browser its turn: its events, the animation frame and the audio.
void DriverSleep(std::uint32_t milliseconds) {
  emscripten_sleep(milliseconds);
  FeedAudio();
}

// A hidden page's timers run late anyway; its events wait for the next pass.
void DriverWaitForEvent(std::uint32_t milliseconds) { DriverSleep(milliseconds); }

void DriverExit(int code) {
  PageEnded(code);
  emscripten_force_exit(code);
  __builtin_unreachable();
}

// The page has no command line: the show's files are the page's.
const std::vector<CommandOption> DriverOptions;
const std::string_view DriverKeysHelp;

bool DriverStartProgram(const CommandLine&) { return PageReady(); }

int DriverEndProgram(int code) { DriverExit(code); }
