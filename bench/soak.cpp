// The show's soak: hours of virtual time at 60 frames a second on the headless driver, from a
// millisecond tick just below its wrap, through the timeline, the menu and a visit to one of its
// pictures every half minute. Reports whether every fade completed, the peak memory after the
// first hour and at the end, and whether the music heard drifts from the clock.
// Usage: picshow-soak [HOURS]   (24 by default; prints `figure value target` lines)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_set.h"
#include "platform/additions.h"
#include "platform/headless.h"
#include "platform/sound.h"
#include "scratch_folder.h"
#include "show/show.h"

namespace {

constexpr std::uint64_t HourMs = 3600000;
constexpr std::uint64_t FirstVisitMs = 300000;  // the timeline has handed over to the menu
constexpr std::uint64_t VisitEveryMs = 30000;
constexpr std::uint32_t FrameMs = 17;  // a fade may end up to a frame after its second

struct Fade {
  const Picture* Shown = nullptr;
  std::uint32_t Start = 0;
  bool In = true;
};

struct Soak {
  std::vector<Fade> Running;
  std::uint64_t Completed = 0, Interrupted = 0, Failed = 0;
  std::uint32_t LastFadeInStart = 0, LastFadeOutStart = 0;
  const Picture* LastShown = nullptr;
  std::uint64_t FramesHeard = 0;
  double LeadAtHourOneMs = 0, LeadMs = 0;  // the music heard ahead of the clock
  long PeakKbAtHourOne = 0;
  int Visits = 0;
};

Soak TheSoak;

long PeakResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmHWM:" && status >> value) return value;
  }
  return 0;
}

// A new fade of the rendered picture joins the watched ones.
void NoteFadeStarts(const Picture& shown) {
  Soak& soak = TheSoak;
  if (shown.FadeInActive && (&shown != soak.LastShown || shown.FadeInStart != soak.LastFadeInStart))
    soak.Running.push_back({&shown, shown.FadeInStart, true});
  if (shown.FadeOutActive && (&shown != soak.LastShown || shown.FadeOutStart != soak.LastFadeOutStart))
    soak.Running.push_back({&shown, shown.FadeOutStart, false});
  soak.LastShown = &shown;
  soak.LastFadeInStart = shown.FadeInStart;
  soak.LastFadeOutStart = shown.FadeOutStart;
}

// A fade whose second is over must have brought its picture to full brightness or to black,
// unless another picture took the screen or the opposite fade took over.
void JudgeFades(const Picture& shown) {
  Soak& soak = TheSoak;
  std::vector<Fade> stillRunning;
  for (const Fade& fade : soak.Running) {
    bool overtaken = fade.Shown != &shown || (fade.In ? shown.FadeOutActive && shown.FadeOutStart != fade.Start
                                                       : shown.FadeInActive && shown.FadeInStart != fade.Start);
    if (overtaken) {
      ++soak.Interrupted;
    } else if (ShowTime - fade.Start >= FadeDuration + FrameMs) {
      bool reached = fade.In ? shown.Level == FullLevel : shown.Level == 0;
      ++(reached ? soak.Completed : soak.Failed);
    } else {
      stillRunning.push_back(fade);
    }
  }
  soak.Running = std::move(stillRunning);
}

// The music heard so far against the clock: how far it runs ahead, from the first frame heard.
void NoteMusicHeard() {
  Soak& soak = TheSoak;
  std::uint64_t now = HeadlessElapsedMs();
  std::size_t heard = HeadlessTakeAudio().size() / 2;
  if (soak.FramesHeard == 0 && heard == 0) return;
  static std::uint64_t firstHeardMs = now;
  soak.FramesHeard += heard;
  soak.LeadMs = double(soak.FramesHeard) * 1000 / MusicOutputRate - double(now - firstHeardMs);
  if (soak.PeakKbAtHourOne == 0 && now >= HourMs) {
    soak.PeakKbAtHourOne = PeakResidentKb();
    soak.LeadAtHourOneMs = soak.LeadMs;
  }
}

void OnFlip(const HeadlessFrame&) {
  if (const Picture* shown = LastRendered.Shown) {
    NoteFadeStarts(*shown);
    JudgeFades(*shown);
  }
  NoteMusicHeard();
}

// Down (or Up, eight visits in turn each way), then Enter to open the marked picture and
// Enter again to go back to the menu.
void Visit(std::uint64_t atMs) {
  HeadlessAt(atMs, [atMs] {
    HeadlessPressKey(TheSoak.Visits++ / 8 % 2 ? VK_UP : VK_DOWN);
    Visit(atMs + VisitEveryMs);
  });
  HeadlessAt(atMs + 1000, [] { HeadlessPressKey(VK_RETURN); });
  HeadlessAt(atMs + 13000, [] { HeadlessPressKey(VK_RETURN); });
}

}  // namespace

int main(int argc, char** argv) {
  double hours = argc > 1 ? std::atof(argv[1]) : 24;
  if (hours <= 1) {
    std::fprintf(stderr, "usage: picshow-soak [HOURS]   (more than 1; 24 by default)\n");
    return 2;
  }
  const std::filesystem::path& folder = ScratchFolder();
  demo::WriteReport written = demo::WriteDemoSet(folder, true);
  if (!written.Error.empty()) {
    std::fprintf(stderr, "picshow-soak: %s\n", written.Error.c_str());
    return 1;
  }
  SetDataFolder(folder.c_str());

  HeadlessConfig config;
  config.StartTick = 0xFFFFFFFFu - 2000;  // the tick wraps two seconds into the title
  config.FrameRateNumerator = 60;
  config.StopAfterMs = std::uint64_t(hours * double(HourMs));
  config.OnFlip = OnFlip;
  config.KeepAudio = true;  // taken at every flip, to count what was heard
  HeadlessReset(config);
  Visit(FirstVisitMs);
  auto started = std::chrono::steady_clock::now();
  HeadlessRun([] { return RunShow(); });
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  const Soak& soak = TheSoak;
  long peakKb = PeakResidentKb();
  std::printf("soak_virtual_hours %.1f\n", hours);
  std::printf("soak_run_seconds %.0f (%.0fx real time)\n", seconds, hours * 3600 / seconds);
  std::printf("soak_fades_completed %llu (interrupted by the show: %llu)\n", (unsigned long long)soak.Completed,
              (unsigned long long)soak.Interrupted);
  std::printf("soak_fades_failed %llu target 0\n", (unsigned long long)soak.Failed);
  std::printf("soak_picture_visits %d\n", soak.Visits);
  std::printf("soak_peak_rss_hour_1_kb %ld\n", soak.PeakKbAtHourOne);
  std::printf("soak_peak_rss_end_kb %ld\n", peakKb);
  std::printf("soak_peak_rss_growth_kb %ld target <= 1024\n", peakKb - soak.PeakKbAtHourOne);
  double driftMs = std::abs(soak.LeadMs - soak.LeadAtHourOneMs);
  std::printf("soak_music_heard_s %.1f\n", double(soak.FramesHeard) / MusicOutputRate);
  std::printf("soak_music_drift_ms %.2f target <= 1 (from hour 1 to the end)\n", driftMs);
  bool held = soak.Failed == 0 && soak.Completed > 0 && peakKb - soak.PeakKbAtHourOne <= 1024 && driftMs <= 1;
  return held ? 0 : 1;
}
