// picshow-capture: runs the unchanged show on the headless host, its clock taken from the
// frame count and its music rendered offline, and writes every frame and every sample.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "capture_file.h"
#include "key_script.h"
#include "media_out.h"
#include "platform/additions.h"
#include "platform/command_line.h"
#include "platform/headless.h"
#include "platform/music.h"
#include "platform/show_files.h"
#include "platform/sound.h"
#include "show/menu.h"
#include "show/show.h"
#include "show/show_data.h"

namespace {

// The longest duration --duration accepts, and the bound used for a show of one's own until its
// menu sets the end.
constexpr double MaxSeconds = 86400;
// The default length when there is no module to tell the song's length.
constexpr double SilentShowSeconds = 120;

// The exit codes 129, 130 and 143 are 128 plus SIGHUP, SIGINT and SIGTERM, which main returns
// after an interrupted capture whose files were kept.
const CommandLineSpec CaptureCommandLine{
    .Program = "picshow-capture",
    .About = "Renders the show without a screen, frame by frame, into a video file.",
    .Options = {{"out", "FILE", "the video: .mp4 or .mkv (through ffmpeg), or .y4m with a .wav beside it", true},
                {"fps", "RATE", "frames per second, e.g. 60 or 60000/1001 (default 60)"},
                {"duration", "SECONDS", "the length (default: until Escape or the music's first repeat)"},
                {"keys", "SCRIPT", "timed keys, e.g. \"61.5 space; 63 down; 64 enter; 72 escape\""},
                {"trace", "FILE.csv", "one row per frame (columns below)"},
                SizeOption,
                DataFolderOption,
                MusicOption,
                TitleOption},
    .Details =
        "FOLDER: a folder of photos (JPEG, PNG) and a module, or the default show's files;\n"
        "  PHOTO...: photos one by one, in show order.\n"
        "SCRIPT: a time in seconds and a key (space, enter, up, down, left, right, pageup,\n"
        "  pagedown, escape) per entry;\n"
        "  down:KEY and up:KEY hold and release a key.\n"
        "Without --duration and without a module, the capture lasts at most 120 s.\n"
        "The video is 640x480; a show of one's own photos is made at --size (even numbers) instead.\n"
        "A .y4m is uncompressed (4:2:0): 28 MB for each second at 60 fps at 640x480 (1.7 GB a\n"
        "minute), 187 MB at 1920x1080; the .wav adds 353 kB a second. An .mp4 or .mkv is H.264\n"
        "from x264 (libx264, 4:2:0), preset ultrafast, crf 16, at every size.\n"
        "The trace's columns: frame (from 0), time_ms (the frame's time in milliseconds),\n"
        "  show_time (the show's clock in milliseconds), order and row (the music heard),\n"
        "  menu (1 once the menu has taken over, else 0), picture (the one drawn: 0-12, menu,\n"
        "  or empty for none), level (its brightness in 256ths).\n",
    .Operand = ShowOperand,
    .OperandRepeats = true,
    .ExitCodes = {{0, "done"},
                  {1, "the show could not start, or the files not be written (one line says why)"},
                  {2, "bad arguments, or a data folder that is not one"},
                  {129, "stopped by SIGHUP (the file is still playable)"},
                  {130, "stopped by Ctrl-C (the file is still playable)"},
                  {143, "stopped by SIGTERM (the file is still playable)"}},
};

struct Options {
  std::string out, trace;
  FrameRate rate;
  int width = DefaultFrameWidth, height = DefaultFrameHeight;  // --size
  double seconds = 0;  // 0: the default length
  KeyScript keys;
};

// Fills `options`; the problem with the arguments, or "" when they are good.
std::string CheckValues(const CommandLine& line, Options& options) {
  options.out = line.Value("out");
  options.trace = line.Value("trace");
  // Without --fps, rate keeps its default.
  if (line.Has("fps") && !ParseFrameRate(line.Value("fps"), options.rate)) {
    return "--fps: not a frame rate from 1 to 1000: '" + line.Value("fps") + "'";
  }
  if (line.Has("duration")) {
    std::string value = line.Value("duration");
    char* end = nullptr;
    options.seconds = std::strtod(value.c_str(), &end);
    // strtod leaves end at the first character it could not use, so '12abc' stops at 'a' and is
    // refused. !(seconds > 0) also refuses NaN, and anything over 86400, including infinity, is
    // refused as well.
    if (value.empty() || *end != '\0' || !(options.seconds > 0) || options.seconds > MaxSeconds) {
      return "--duration: not a number of seconds up to 86400: '" + value + "'";
    }
  }
  if (line.Has(SizeOption.Name)) {
    std::string problem;
    if (!ParseFrameSize(line.Value(SizeOption.Name), options.width, options.height, problem)) return problem;
    // 4:2:0 halves the colour planes in both directions, so an odd width or height leaves no whole
    // chroma sample.
    if (options.width % 2 || options.height % 2) return "--size: 4:2:0 video takes even sizes, not " + line.Value(SizeOption.Name);
  }
  if (line.Has("keys")) {
    options.keys = ParseKeyScript(line.Value("keys"));
    if (!options.keys.Error.empty()) return "--keys: " + options.keys.Error;
  }
  if (MediaKindOf(options.out) == MediaKind::Unknown) return "--out: write a .mp4, .mkv or .y4m file";
  for (const std::string& path : {options.out, options.trace}) {
    if (path.empty()) continue;
    // absolute() resolves a bare file name against the current folder, whose existence is then
    // checked like any other.
    std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
    if (!std::filesystem::is_directory(folder)) return "the folder " + folder.string() + " does not exist";
  }
  return "";
}

// A show of one's own goes on past the music's repeats: its capture ends this long after its
// menu has taken over.
constexpr double SecondsOfOwnMenu = 5;

// The song's length up to its first repeat, or the silent show's when there is no module; a show
// of one's own, until its menu has been seen.
double DefaultSeconds() {
  // A show of one's own runs until its menu has been seen; MaxSeconds is only the bound, and
  // OnFrame shortens the frame count once the menu fades in.
  if (!PlaysDefaultLayout(GetShowFiles())) return MaxSeconds;
  std::string error;
  MusicPlayer* player = MusicLoad(MusicPath, MusicOutputRate, error);
  double seconds = player ? MusicSongSeconds(player) : SilentShowSeconds;
  MusicFree(player);
  // A length of 0 or less falls back to the silent default. For example, a 200 s song gives 200,
  // and a 100000 s song is cut to 86400.
  return seconds > 0 ? std::min(seconds, MaxSeconds) : SilentShowSeconds;
}

// The signal handler writes it and OnFrame reads it once per frame, hence volatile sig_atomic_t.
// It holds the signal number, which main turns into 128 plus that number.
volatile std::sig_atomic_t Interrupted = 0;  // the signal that stops the capture

struct Capture {
  Options options;
  MediaOut* media = nullptr;
  CaptureFile trace;  // open when asked for
  std::uint64_t framesWanted = 0;
  std::uint64_t framesWritten = 0;
  bool untilOwnMenu = false;  // the default length of a show of one's own
  std::size_t nextKey = 0;
  std::uint64_t samplesWritten = 0;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastProgress = started;
  bool ended = false;    // by the duration or a signal rather than by the show
  std::string failure;  // why the files could not be written
};

// OnFrame is passed as a plain function with no context, so the capture's state lives in this
// global.
Capture TheCapture;

double FrameSeconds(std::uint64_t frame) {
  const FrameRate& rate = TheCapture.options.rate;
  // Frame time is frame × Denominator / Numerator; for example, frame 60 at 60000/1001 is at 1.001
  // s.
  return double(frame) * rate.Denominator / rate.Numerator;
}

void WriteAudioSoFar() {
  std::vector<float> audio = HeadlessTakeAudio();
  // The audio holds two floats per sample frame, as PadAudio also assumes.
  TheCapture.samplesWritten += audio.size() / 2;
  MediaWriteAudio(TheCapture.media, audio);
}

// Keys due by the next frame go in now, so that frame's queries see them.
void PressDueKeys(std::uint64_t nextFrame) {
  const std::vector<KeyEvent>& events = TheCapture.options.keys.Events;
  // Events are taken in order, and the loop stops at the first one not yet due, so the script's
  // events must be sorted by time. A key at 61.5 s at 60 fps goes in after frame 3689, before
  // frame 3690 is drawn.
  while (TheCapture.nextKey < events.size() && events[TheCapture.nextKey].Seconds <= FrameSeconds(nextFrame)) {
    const KeyEvent& event = events[TheCapture.nextKey++];
    if (event.Action == KeyAction::Press) HeadlessPressKey(event.VirtualKey);
    if (event.Action == KeyAction::Down) HeadlessKeyDown(event.VirtualKey);
    if (event.Action == KeyAction::Up) HeadlessKeyUp(event.VirtualKey);
  }
}

int PictureNumber(const Picture* picture) {
  for (int index = 0; index < ShowPictureTotal(); ++index) {
    if (ShowPictures[index] == picture) return index;
  }
  // Returns -1 for a picture not among the show's pictures.
  return -1;
}

void WriteTraceRow(std::uint64_t frame) {
  std::uint32_t position = HeadlessPosition();
  const Picture* picture = LastRendered.Shown;
  // The picture column is empty when nothing is drawn, 'menu' for the menu picture, and otherwise
  // the picture's index in the show.
  std::string which = !picture ? "" : picture == MenuPicture ? "menu" : std::to_string(PictureNumber(picture));
  const FrameRate& rate = TheCapture.options.rate;
  char row[160];
  // The columns follow the header written in OpenFiles; time_ms is the frame's time in the video,
  // not the wall clock.
  int length = std::snprintf(row, sizeof row, "%llu,%.3f,%u,%u,%u,%d,%s,%u\n", (unsigned long long)frame,
                             double(frame) * 1000.0 * rate.Denominator / rate.Numerator, ShowTime, OrderOf(position),
                             RowOf(position), MenuFadeStarted ? 1 : 0, which.c_str(), picture ? picture->Level : 0);
  // A write error is stored in the trace file and reported by the flush that follows each frame.
  CaptureFileWrite(TheCapture.trace, row, std::size_t(length));
}

void ShowProgress(std::uint64_t frame, bool last) {
  auto now = std::chrono::steady_clock::now();
  bool terminal = isatty(STDERR_FILENO);
  auto sinceLast = now - TheCapture.lastProgress;
  // Updates are throttled to one every 200 ms on a terminal and one every 5 s in a log, except for
  // the last update.
  if (!last && sinceLast < (terminal ? std::chrono::milliseconds(200) : std::chrono::seconds(5))) return;
  TheCapture.lastProgress = now;
  double wall = std::chrono::duration<double>(now - TheCapture.started).count();
  double shown = FrameSeconds(frame);
  double speed = wall > 0 ? shown / wall : 0;
  double total = FrameSeconds(TheCapture.framesWanted);
  // The ETA is the video time still to capture divided by the measured speed, or 0 before any
  // speed is known.
  double remaining = speed > 0 ? (total - shown) / speed : 0;
  if (terminal) {
    // The bar is 30 characters wide: 60 s shown of 120 s fills 15.
    int filled = int(30 * shown / total);
    std::fprintf(stderr, "\r[%-30s] %7.1f s of %.0f s  %5.1fx real time  ETA %4.0f s%s",
                 std::string(filled, '#').c_str(), shown, total, speed, remaining, last ? "\n" : "");
  } else {
    std::fprintf(stderr, "picshow-capture: %.1f s captured, %.1fx real time\n", shown, speed);
  }
}

void OnFrame(const HeadlessFrame& frame) {
  std::uint64_t index = std::uint64_t(frame.Index);
  // A frame size other than the video's cannot be encoded, so the reason is recorded and the show
  // is stopped; because failure is set, RunCapture then returns 1.
  if (frame.Width != TheCapture.options.width || frame.Height != TheCapture.options.height) {
    TheCapture.failure = "the show's frame is " + std::to_string(frame.Width) + "x" + std::to_string(frame.Height) +
                         ", not the video's " + std::to_string(TheCapture.options.width) + "x" +
                         std::to_string(TheCapture.options.height);
    HeadlessStop();
  }
  // The audio rendered up to this frame is written before the frame itself.
  WriteAudioSoFar();
  if (TheCapture.untilOwnMenu && MenuFadeStarted) {
    TheCapture.untilOwnMenu = false;
    const FrameRate& rate = TheCapture.options.rate;
    // Once the menu of a show of one's own fades in, the end moves to 5 s later: at 60 fps, a menu
    // at frame 1000 ends the capture at frame 1300.
    TheCapture.framesWanted = index + std::uint64_t(std::ceil(SecondsOfOwnMenu * rate.Numerator / rate.Denominator));
  }
  if (index >= TheCapture.framesWanted || Interrupted) {
    // ended tells RunCapture that the capture, not the show, stopped the run, so it returns 0
    // whatever the show returns.
    TheCapture.ended = true;
    HeadlessStop();
  }
  if (TheCapture.trace.Stream) WriteTraceRow(index);
  // The trace is flushed after every frame, so a failed trace write or a replaced trace file stops
  // the capture at once.
  if (!MediaWriteFrame(TheCapture.media, frame.Bytes.data(), frame.Pitch, frame.Repeated, TheCapture.failure) ||
      (TheCapture.trace.Stream && !CaptureFileFlush(TheCapture.trace, TheCapture.failure))) {
    HeadlessStop();  // nothing more can be kept
  }
  // Counts frames up to and including this one; the audio padding and the progress display use
  // this count.
  TheCapture.framesWritten = index + 1;
  ShowProgress(TheCapture.framesWritten, false);
  // Keys due by the next frame go in after this frame is written.
  PressDueKeys(index + 1);
}

// The audio as long as the video: the music may have stopped short or never played.
void PadAudio(std::uint64_t frames) {
  const FrameRate& rate = TheCapture.options.rate;
  // The number of sample frames matching the video's length, multiplied before dividing so that
  // rates such as 60000/1001 keep their precision. For example, 600 frames at 60/1 are 10 s, which
  // is 10 × MusicOutputRate sample frames.
  std::uint64_t wanted = frames * MusicOutputRate * rate.Denominator / rate.Numerator;
  if (TheCapture.samplesWritten < wanted) {
    MediaWriteAudio(TheCapture.media, std::vector<float>(2 * (wanted - TheCapture.samplesWritten), 0.0f));
  }
}

int RunCapture() {
  Options& options = TheCapture.options;
  // Rounded up so the video covers the whole duration: 10 s at 60000/1001 is 599.4 frames, so 600.
  TheCapture.framesWanted =
      std::uint64_t(std::ceil(options.seconds * options.rate.Numerator / options.rate.Denominator));
  HeadlessConfig config{.FrameRateNumerator = options.rate.Numerator,
                        .FrameRateDenominator = options.rate.Denominator,
                        .StopAfterMs = ~std::uint64_t(0),
                        .ScreenWidth = options.width,
                        .ScreenHeight = options.height,
                        .KeepAudio = true,
                        .OnFlip = OnFrame};
  HeadlessReset(config);
  // Keys at time 0 go in before the first frame is drawn.
  PressDueKeys(0);
  // The show's entry point is given an empty, modifiable command line.
  static char commandLine[] = "";
  int exitCode = HeadlessRun([] { return WinMain(nullptr, nullptr, commandLine, 10); });
  FreePictures();
  // After a failure the audio is neither drained nor padded; CloseFiles later removes the files
  // because the exit code is not 0.
  if (!TheCapture.failure.empty()) {
    ShowProgress(TheCapture.framesWritten, true);
    return 1;
  }
  WriteAudioSoFar();
  PadAudio(TheCapture.framesWritten);
  ShowProgress(TheCapture.framesWritten, true);
  // A capture stopped by its duration or by a signal counts as done; otherwise the show's own exit
  // code is returned.
  return TheCapture.ended ? 0 : exitCode;
}

// Opens the trace, when asked for, and the video; false with the reason.
bool OpenFiles() {
  // The trace opens first, so when the video fails to open, the trace can be removed.
  if (!TheCapture.options.trace.empty()) {
    if (!CaptureFileOpen(TheCapture.trace, TheCapture.options.trace, TheCapture.failure)) return false;
    const char header[] = "frame,time_ms,show_time,order,row,menu,picture,level\n";
    CaptureFileWrite(TheCapture.trace, header, sizeof header - 1);
  }
  const Options& options = TheCapture.options;
  TheCapture.media = MediaOpen(options.out, options.rate, options.width, options.height, MusicOutputRate, TheCapture.failure);
  // Closing with keep false removes the trace and leaves failure holding the video's reason.
  if (!TheCapture.media) CaptureFileClose(TheCapture.trace, false, TheCapture.failure);
  return TheCapture.media != nullptr;
}

// Finishes the files when the capture went well; else (or when they cannot be finished) removes them.
bool CloseFiles(bool keep) {
  // The trace closes first, and its result becomes the keep flag for the video, so a trace that
  // could not be finished discards the video too.
  bool kept = !TheCapture.trace.Stream ? keep : CaptureFileClose(TheCapture.trace, keep, TheCapture.failure);
  kept = MediaClose(TheCapture.media, kept, TheCapture.failure);
  // A video that could not be finished removes the trace as well, which is already closed,
  // provided its path still names the file written.
  if (!kept) CaptureFileRemove(TheCapture.trace);
  return kept;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // a dead ffmpeg, or a closed stderr, shows as a failed write
  // The handler only stores the signal number. The capture sees it at the next frame and ends as a
  // finished capture, so its files are kept.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, [](int number) { Interrupted = number; });
  CommandLine line = ReadCommandLine(CaptureCommandLine, argc, argv);
  ShowRequest request = ShowRequestFrom(CaptureCommandLine, line);
  // When reading the command line already produced an exit code, that reply is sent and nothing is
  // captured.
  if (line.ExitCode >= 0) return ReplyToCommandLine(line);
  Options& options = TheCapture.options;
  std::string problem = CheckValues(line, options);
  if (!problem.empty()) return ReplyToCommandLine(RejectCommandLine(CaptureCommandLine, problem));
  // .mp4 and .mkv are written through ffmpeg; only .y4m is written without it.
  if (MediaKindOf(options.out) != MediaKind::Y4m && !FfmpegAvailable()) {
    return ReplyToCommandLine(RejectCommandLine(
        CaptureCommandLine, "ffmpeg is not installed: it writes .mp4 and .mkv; write a .y4m (with a .wav beside it) instead"));
  }
  std::string error;
  if (!ChooseShow(request, error)) {
    std::fprintf(stderr, "picshow-capture: %s\n", error.c_str());
    return 1;
  }
  // --size only applies to a show of one's own photos; the default show is always made at the
  // default frame size.
  if (line.Has(SizeOption.Name) && PlaysDefaultLayout(GetShowFiles())) {
    return ReplyToCommandLine(RejectCommandLine(
        CaptureCommandLine, "--size: the default show is made at " + std::to_string(DefaultFrameWidth) + "x" +
                                std::to_string(DefaultFrameHeight) + "; --size sizes a show of one's own photos"));
  }
  // Without --duration the default length applies, and a show of one's own also ends 5 s after its
  // menu appears.
  if (options.seconds == 0) {
    options.seconds = DefaultSeconds();
    TheCapture.untilOwnMenu = !PlaysDefaultLayout(GetShowFiles());
  }
  int exitCode = 1;
  bool kept = false;
  if (OpenFiles()) {
    exitCode = RunCapture();
    kept = CloseFiles(exitCode == 0);
  }
  if (!TheCapture.failure.empty()) std::fprintf(stderr, "picshow-capture: %s\n", TheCapture.failure.c_str());
  // A capture whose files were not kept never exits 0: one that ran but could not be finished
  // returns 1.
  if (!kept) return exitCode != 0 ? exitCode : 1;
  // An interrupted capture whose files were kept returns 128 plus the signal number, such as 130
  // after Ctrl-C.
  return Interrupted ? 128 + Interrupted : 0;
}
