// picshow-capture: runs the unchanged show on the headless host, its clock taken from the
// frame count and its music rendered offline, and writes every frame and every sample.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "key_script.h"
#include "media_out.h"
#include "platform/headless.h"
#include "show/menu.h"
#include "show/show.h"

namespace {

constexpr int SampleRate = 44100;  // the rate at which the show opens its sound library
constexpr double DefaultSeconds = 600;

const char* const Usage =
    "usage: picshow-capture --out FILE [--fps RATE] [--duration SECONDS] [--keys SCRIPT]\n"
    "                       [--trace FILE.csv] [--data DIR]\n"
    "  FILE: .mp4 or .mkv (through ffmpeg), or .y4m (with a .wav beside it)\n"
    "  RATE: frames per second, e.g. 60 or 60000/1001 (default 60)\n"
    "  SCRIPT: timed keys, e.g. \"61.5 space; 63 down; 64 enter; 72 escape\"; down:KEY and\n"
    "          up:KEY hold and release a key (keys: space, enter, up, down, escape)\n";

struct Options {
  std::string out, trace, data;
  FrameRate rate;
  double seconds = DefaultSeconds;
  KeyScript keys;
};

int BadArguments(const std::string& problem) {
  std::fprintf(stderr, "picshow-capture: %s\n%s", problem.c_str(), Usage);
  return 2;
}

// Fills `options`; the problem with the arguments, or "" when they are good.
std::string ParseArguments(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (i + 1 >= argc) return "missing value after " + name;
    std::string value = argv[++i];
    if (name == "--out") {
      options.out = value;
    } else if (name == "--trace") {
      options.trace = value;
    } else if (name == "--data") {
      options.data = value;
    } else if (name == "--fps") {
      if (!ParseFrameRate(value, options.rate)) return "--fps: not a frame rate from 1 to 1000: '" + value + "'";
    } else if (name == "--duration") {
      char* end = nullptr;
      options.seconds = std::strtod(value.c_str(), &end);
      if (*end != '\0' || !(options.seconds > 0) || options.seconds > 86400) {
        return "--duration: not a number of seconds: '" + value + "'";
      }
    } else if (name == "--keys") {
      options.keys = ParseKeyScript(value);
      if (!options.keys.Error.empty()) return "--keys: " + options.keys.Error;
    } else {
      return "unknown option " + name;
    }
  }
  if (options.out.empty()) return "--out is required";
  std::string extension = std::filesystem::path(options.out).extension().string();
  if (extension != ".mp4" && extension != ".mkv" && extension != ".y4m") {
    return "--out: write a .mp4, .mkv or .y4m file";
  }
  return "";
}

volatile std::sig_atomic_t Interrupted = 0;

struct Capture {
  Options options;
  MediaOut* media = nullptr;
  std::FILE* trace = nullptr;
  std::uint64_t framesWanted = 0;
  std::size_t nextKey = 0;
  std::uint64_t samplesWritten = 0;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastProgress = started;
  bool ended = false;  // by the duration or Ctrl-C rather than by the show
};

Capture TheCapture;

double FrameSeconds(std::uint64_t frame) {
  const FrameRate& rate = TheCapture.options.rate;
  return double(frame) * rate.Denominator / rate.Numerator;
}

void WriteAudioSoFar() {
  std::vector<float> audio = HeadlessTakeAudio();
  TheCapture.samplesWritten += audio.size() / 2;
  MediaWriteAudio(TheCapture.media, audio);
}

// Keys due by the next frame go in now, so that frame's queries see them.
void PressDueKeys(std::uint64_t nextFrame) {
  const std::vector<KeyEvent>& events = TheCapture.options.keys.Events;
  while (TheCapture.nextKey < events.size() && events[TheCapture.nextKey].Seconds <= FrameSeconds(nextFrame)) {
    const KeyEvent& event = events[TheCapture.nextKey++];
    if (event.Action == KeyAction::Press) HeadlessPressKey(event.VirtualKey);
    if (event.Action == KeyAction::Down) HeadlessKeyDown(event.VirtualKey);
    if (event.Action == KeyAction::Up) HeadlessKeyUp(event.VirtualKey);
  }
}

int PictureNumber(const Picture* picture) {
  for (int index = 0; index < ShowPictureCount; ++index) {
    if (ShowPictures[index] == picture) return index;
  }
  return -1;
}

void WriteTraceRow(std::uint64_t frame) {
  std::uint32_t position = HeadlessPosition();
  const Picture* picture = LastRenderedPicture();
  std::string which = !picture ? "" : picture == MenuPicture ? "menu" : std::to_string(PictureNumber(picture));
  const FrameRate& rate = TheCapture.options.rate;
  std::fprintf(TheCapture.trace, "%llu,%.3f,%u,%u,%u,%d,%s,%u\n", (unsigned long long)frame,
               double(frame) * 1000.0 * rate.Denominator / rate.Numerator, ShowTime, position & 0xFFFF,
               position >> 16, MenuFadeStarted ? 1 : 0, which.c_str(), picture ? picture->Level : 0);
}

void ShowProgress(std::uint64_t frame, bool last) {
  auto now = std::chrono::steady_clock::now();
  bool terminal = isatty(STDERR_FILENO);
  auto sinceLast = now - TheCapture.lastProgress;
  if (!last && sinceLast < (terminal ? std::chrono::milliseconds(200) : std::chrono::seconds(5))) return;
  TheCapture.lastProgress = now;
  double wall = std::chrono::duration<double>(now - TheCapture.started).count();
  double shown = FrameSeconds(frame);
  double speed = wall > 0 ? shown / wall : 0;
  double total = FrameSeconds(TheCapture.framesWanted);
  double remaining = speed > 0 ? (total - shown) / speed : 0;
  if (terminal) {
    int filled = int(30 * shown / total);
    std::fprintf(stderr, "\r[%-30s] %7.1f s of %.0f s  %5.1fx real time  ETA %4.0f s%s",
                 std::string(filled, '#').c_str(), shown, total, speed, remaining, last ? "\n" : "");
  } else {
    std::fprintf(stderr, "picshow-capture: %.1f s captured, %.1fx real time\n", shown, speed);
  }
}

void OnFrame(const HeadlessFrame& frame) {
  std::uint64_t index = std::uint64_t(frame.Index);
  WriteAudioSoFar();
  if (index >= TheCapture.framesWanted || Interrupted) {
    TheCapture.ended = true;
    HeadlessStop();
  }
  if (TheCapture.trace) WriteTraceRow(index);
  MediaWriteFrame(TheCapture.media, frame.Bytes.data(), frame.Pitch);
  ShowProgress(index + 1, false);
  PressDueKeys(index + 1);
}

// The audio as long as the video: the music may have stopped short or never played.
void PadAudio(std::uint64_t frames) {
  const FrameRate& rate = TheCapture.options.rate;
  std::uint64_t wanted = frames * SampleRate * rate.Denominator / rate.Numerator;
  if (TheCapture.samplesWritten < wanted) {
    MediaWriteAudio(TheCapture.media, std::vector<float>(2 * (wanted - TheCapture.samplesWritten), 0.0f));
  }
}

std::string Absolute(const std::string& path) {
  return path.empty() ? path : std::filesystem::absolute(path).string();
}

int RunCapture() {
  Options& options = TheCapture.options;
  TheCapture.framesWanted =
      std::uint64_t(std::ceil(options.seconds * options.rate.Numerator / options.rate.Denominator));
  HeadlessConfig config{.FrameRateNumerator = options.rate.Numerator,
                        .FrameRateDenominator = options.rate.Denominator,
                        .StopAfterMs = ~std::uint64_t(0),
                        .KeepAudio = true,
                        .OnFlip = OnFrame};
  HeadlessReset(config);
  PressDueKeys(0);
  static char commandLine[] = "";
  int exitCode = HeadlessRun([] { return WinMain(nullptr, nullptr, commandLine, 10); });
  std::uint64_t frames = std::uint64_t(HeadlessFlipCount()) - (TheCapture.ended ? 1 : 0);
  WriteAudioSoFar();
  PadAudio(frames);
  ShowProgress(frames, true);
  return TheCapture.ended ? 0 : exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  Options& options = TheCapture.options;
  std::string problem = ParseArguments(argc, argv, options);
  if (!problem.empty()) return BadArguments(problem);
  if (!options.out.ends_with(".y4m") && !FfmpegAvailable()) {
    return BadArguments("ffmpeg is not installed: it writes .mp4 and .mkv; write a .y4m (with a .wav beside it) instead");
  }
  options.out = Absolute(options.out);
  options.trace = Absolute(options.trace);
  if (!options.data.empty() && chdir(options.data.c_str()) != 0) {
    return BadArguments("--data: cannot enter " + options.data + ": " + std::strerror(errno));
  }
  std::string error;
  TheCapture.media = MediaOpen(options.out, options.rate, SampleRate, error);
  if (!TheCapture.media) {
    std::fprintf(stderr, "picshow-capture: %s\n", error.c_str());
    return 1;
  }
  if (!options.trace.empty()) {
    TheCapture.trace = std::fopen(options.trace.c_str(), "w");
    if (!TheCapture.trace) return BadArguments("--trace: cannot write " + options.trace);
    std::fputs("frame,time_ms,show_time,order,row,menu,picture,level\n", TheCapture.trace);
  }
  std::signal(SIGINT, [](int) { Interrupted = 1; });
  std::signal(SIGTERM, [](int) { Interrupted = 1; });
  int exitCode = RunCapture();
  if (TheCapture.trace) std::fclose(TheCapture.trace);
  if (!MediaClose(TheCapture.media, error)) {
    std::fprintf(stderr, "picshow-capture: %s\n", error.c_str());
    return 1;
  }
  return Interrupted ? 130 : exitCode;
}
