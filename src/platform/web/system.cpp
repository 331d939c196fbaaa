// The web driver: time, the show's end, and what the page asks before it runs the program: which
// files the show reads. The page puts the show's files under /data before it starts the program.
// The show's loops never return to the browser, so the program runs under Asyncify: waiting for
// the next animation frame or sleeping unwinds to the browser's event loop and resumes afterwards.
#include <emscripten.h>

#include <cstdint>

#include "platform/read_file.h"
#include "platform/jpeg.h"
#include "platform/music.h"
#include "platform/web/web_driver.h"

namespace {

// The page ends the show (and starts the next one, if any); the program's stack then unwinds to
// the browser for good, as an exit would throw through the page's promises.
EM_ASYNC_JS(void, PageEnded, (int code), {
  Module.page.ended(code);
  await new Promise(() => {});
});
// Returns after `milliseconds`, or at once when the page has an event for the show.
EM_ASYNC_JS(void, PageWait, (int milliseconds), { await Module.page.wait(milliseconds); });

}  // namespace

// For the page, before the program runs: the most bytes that the show reads of a file so named,
// 0 for a file that it does not read.
extern "C" EMSCRIPTEN_KEEPALIVE double picshow_largest_show_file(const char* name) {
  if (IsPictureFileName(name)) return double(MaxPictureFileBytes);
  if (IsModuleName(name)) return double(MaxModuleFileBytes);
  return 0;
}

std::uint32_t DriverTicks() { return std::uint32_t(std::uint64_t(emscripten_get_now())); }
double DriverSeconds() { return emscripten_get_now() / 1000; }

// Every wait gives the browser its turn: its events, the animation frame and the audio. The
// Sleep(0) that follows each present at once has nothing left to give up: the present's wait for
// the refresh gave the browser its turn just before, and another would cost the page a task.
void DriverSleep(std::uint32_t milliseconds) {
  if (TakeRefreshWaited() && milliseconds == 0) return;
  emscripten_sleep(milliseconds);
  FeedAudio();
}

// The page's events cut the wait short: a hidden page that is shown again, a key.
void DriverWaitForEvent(std::uint32_t milliseconds) {
  PageWait(int(milliseconds));
  FeedAudio();
}

void DriverExit(int code) {
  PageEnded(code);
  __builtin_unreachable();
}

// The page has no command line: the show's files are the page's.
const std::vector<CommandOption> DriverOptions;
const std::string_view DriverKeysHelp;

bool DriverStartProgram(const CommandLine&) { return true; }

int DriverEndProgram(int code) { DriverExit(code); }
