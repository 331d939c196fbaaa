// picshow-capture: its arguments, and captures of a small show checked frame by frame.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "key_script.h"
#include "media_out.h"
#include "platform/window.h"
#include "support/jpeg_fixtures.h"
#include "support/module_fixtures.h"
#include "support/png_fixtures.h"
#include "platform/sound.h"
#include "support/program_state.h"

namespace {

// An optional action before a colon picks Down or Up; without one the event is a Press. Keys
// ignore case, empty entries are skipped, and events are sorted by time, so '1e1 down:Up' becomes
// a Down of the Up key at 10 s, first in the list.
TEST(KeyScript, ReadsTimedKeysInTimeOrder) {
  KeyScript script = ParseKeyScript(" 63.5 down; 61.5 space;;63 DOWN; 64 enter ; 1e1 down:Up; 72 up:up; 73 esc ");
  ASSERT_EQ(script.Error, "");
  std::vector<std::pair<double, int>> keys;
  for (const KeyEvent& event : script.Events) keys.emplace_back(event.Seconds, event.VirtualKey);
  EXPECT_EQ(keys, (std::vector<std::pair<double, int>>{{10, VK_UP},     {61.5, VK_SPACE}, {63, VK_DOWN},
                                                        {63.5, VK_DOWN}, {64, VK_RETURN},  {72, VK_UP},
                                                        {73, VK_ESCAPE}}));
  EXPECT_EQ(script.Events[0].Action, KeyAction::Down);
  EXPECT_EQ(script.Events[5].Action, KeyAction::Up);
  EXPECT_EQ(script.Events[1].Action, KeyAction::Press);
}

// A bad entry gives an error naming its number, its text and its position, and the script keeps no
// events at all, not even those of entries that parsed before it.
TEST(KeyScript, SaysWhereABadScriptGoesWrong) {
  struct {
    const char* script;
    const char* says;
  } cases[] = {
      {"abc space", "entry 1 (\"abc space\", at character 1): bad time 'abc'"},
      {"1 space; 2 spacebar", "entry 2 (\"2 spacebar\", at character 9): unknown key 'spacebar'"},
      {"1 space; 3", "entry 2 (\"3\", at character 9): expected a time and a key"},
      {"-1 space", "bad time '-1'"},
      {"1 hold:space", "bad action 'hold'"},
      {"1 space enter", "unexpected 'enter'"},
  };
  for (const auto& c : cases) {
    KeyScript script = ParseKeyScript(c.script);
    EXPECT_NE(script.Error.find(c.says), std::string::npos) << c.script << ": " << script.Error;
    EXPECT_TRUE(script.Events.empty());
  }
}

// Accepts a whole number or a numerator/denominator pair. Zero, a zero denominator, decimals,
// signs, empty text and rates as low as 1/2 or as high as 2000 are all refused.
TEST(FrameRate, TakesWholeAndFractionalRates) {
  struct {
    const char* text;
    bool good;
    std::uint32_t numerator, denominator;
  } cases[] = {{"60", true, 60, 1},     {"60000/1001", true, 60000, 1001}, {"25", true, 25, 1},
               {"0", false, 0, 0},      {"abc", false, 0, 0},              {"60/0", false, 0, 0},
               {"1/2", false, 0, 0},    {"2000", false, 0, 0},             {"", false, 0, 0},
               {"59.94", false, 0, 0},  {"-60", false, 0, 0}};
  for (const auto& c : cases) {
    FrameRate rate;
    EXPECT_EQ(ParseFrameRate(c.text, rate), c.good) << c.text;
    if (c.good) {
      EXPECT_EQ(rate.Numerator, c.numerator) << c.text;
      EXPECT_EQ(rate.Denominator, c.denominator) << c.text;
    }
  }
}

// ---- the tool itself ----


// Fourteen orders of 16 rows at 40 ms a row (0.64 s an order), looping from order 14.
mo3::Song FastShowSong() {
  return TestSong(2, 125, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, {16, 8}, 14);
}

// The show's data folder with its pictures and the fast module; the working directory is
// elsewhere, as for a user who names the folder.
std::string ShowFolder() {
  // EnterShowFolder moves into the shared show folder, so the module is written into its data
  // folder before the working directory moves away.
  EnterShowFolder();
  WriteSong(FastShowSong(), "data/sulvane.mo3");
  std::string folder = (std::filesystem::current_path() / "data").string();
  // From the scratch folder, the capture can find the show only through --data.
  std::filesystem::current_path(ScratchFolder());
  return folder;
}

struct Result {
  int exitCode;
  std::string said;
};

Result Capture(const std::string& arguments) {
  std::string errors = ScratchPath("capture-stderr.txt");
  // Only stderr is redirected, through the shell, to a file read back below; stdout goes to the
  // test's own output.
  std::string command = std::string(PICSHOW_CAPTURE) + " " + arguments + " 2>" + errors;
  int status = std::system(command.c_str());
  std::ifstream file(errors);
  std::stringstream said;
  said << file.rdbuf();
  // A capture ended by a signal reports -1, which matches none of the expected codes 0, 1 or 2.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said.str()};
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// One trace line, keeping only the fields the tests check; order and row are packed into one
// position so they compare directly with the reference timing.
struct TraceRow {
  std::uint64_t frame;
  std::uint32_t position;
  int menu;
  std::string picture;
  std::uint32_t level;
};

std::vector<TraceRow> ReadTrace(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  // The header must match exactly, because the fields below are taken by position.
  EXPECT_EQ(line, "frame,time_ms,show_time,order,row,menu,picture,level");
  std::vector<TraceRow> rows;
  while (std::getline(file, line)) {
    std::stringstream fields(line);
    std::string field[8];
    // Splits at commas in header order, so field[3] and field[4] are order and row, field[5] the
    // menu flag, field[6] the picture and field[7] its level.
    for (std::string& f : field) std::getline(fields, f, ',');
    rows.push_back({std::stoull(field[0]), PackedPosition(std::stoul(field[3]), std::stoul(field[4])), std::stoi(field[5]),
                    field[6], std::uint32_t(std::stoul(field[7]))});
  }
  return rows;
}

// Each frame of a 640x480 4:2:0 .y4m is a 6-byte FRAME line, then the luma plane and two
// quarter-size chroma planes: 6 + 307200 + 153600 = 460806 bytes.
constexpr std::size_t Y4mFrameBytes = 6 + 640 * 480 * 3 / 2;

// The luma of pixel (x, y) in frame `frame` of a .y4m.
int LumaAt(const std::string& y4m, std::size_t frame, int x, int y) {
  // The stream header ends at the first newline and frames follow back to back; the 6 skips this
  // frame's FRAME line.
  std::size_t header = y4m.find('\n') + 1;
  return std::uint8_t(y4m[header + frame * Y4mFrameBytes + 6 + std::size_t(y) * 640 + x]);
}

// The blue and red chroma of the 2x2 block holding pixel (x, y) in frame `frame` of a .y4m.
std::pair<int, int> ChromaAt(const std::string& y4m, std::size_t frame, int x, int y) {
  // Cb follows the 640x480 luma plane, and Cr follows Cb after 320x240 bytes. Each sample covers a
  // 2x2 block, so pixel (88, 66) reads index 33 * 320 + 44.
  std::size_t planes = y4m.find('\n') + 1 + frame * Y4mFrameBytes + 6 + 640 * 480;
  std::size_t at = std::size_t(y / 2) * 320 + std::size_t(x / 2);
  return {std::uint8_t(y4m[planes + at]), std::uint8_t(y4m[planes + 320 * 240 + at])};
}

TEST(Capture, TheTraceFollowsTheMusicToTheSample) {
  std::string folder = ShowFolder();
  std::string trace = ScratchPath("trace.csv");
  Result result = Capture("--out " + ScratchPath("trace.y4m") + " --fps 60000/1001 --duration 14 --trace " + trace +
                          " --data " + folder);
  ASSERT_EQ(result.exitCode, 0) << result.said;
  RowTimes times = ReferenceRowTimes(FastShowSong());
  std::vector<TraceRow> rows = ReadTrace(trace);
  // Frames run from 0 to the last one starting within 14 s: 14 * 60000 / 1001 = 839 by integer
  // division, plus one.
  ASSERT_EQ(rows.size(), 14u * 60000 / 1001 + 1);
  int wrong = 0;
  for (const TraceRow& row : rows) {
    // Converts the frame number to the audio sample count at that frame's start: frame n at
    // 60000/1001 fps starts at n * 1001 / 60000 s, times FixtureRate samples a second.
    std::uint64_t frame = row.frame * FixtureRate * 1001 / 60000;
    wrong += row.position != ReferencePositionAt(times, frame);
  }
  EXPECT_EQ(wrong, 0) << "frames whose row is not the one heard at their time";
  EXPECT_EQ(rows[30].picture, "0");
  EXPECT_EQ(rows.back().menu, 1) << "order 14 has handed over to the menu";
}

TEST(Capture, KeysDriveTheMenuAndEscapeEndsTheCapture) {
  std::string folder = ShowFolder();
  std::string video = ScratchPath("menu.y4m"), trace = ScratchPath("menu.csv");
  Result result = Capture("--out " + video + " --fps 30 --keys '0.5 space; 2 down; 2.5 enter; 6 escape' --trace " +
                          trace + " --data " + folder);
  ASSERT_EQ(result.exitCode, 0) << result.said;
  std::vector<TraceRow> rows = ReadTrace(trace);
  ASSERT_EQ(rows.size(), 180u) << "Escape at 6 s ends before frame 180";
  EXPECT_EQ(rows[15].menu, 0) << "Space reaches frame 15, which hands over";
  EXPECT_EQ(rows[16].menu, 1);
  std::string y4m = ReadAll(video);
  EXPECT_EQ(y4m.size(), y4m.find('\n') + 1 + 180 * Y4mFrameBytes);
  // The marker colour 255, 255, 191 through the integer RGB-to-luma conversion: (16830 + 32895 +
  // 4775 + 128) >> 8 = 213, plus 16 = 229.
  const int markerLuma = ((66 * 255 + 129 * 255 + 25 * 191 + 128) >> 8) + 16;
  // At 30 fps, Down at 2 s falls on frame 60, so frame 59 is before it and frame 61 after. Entries
  // are 24 rows apart, so the marker moves from y 68 to y 92.
  EXPECT_EQ(LumaAt(y4m, 59, 90, 68), markerLuma) << "the marker on entry 2 before Down";
  EXPECT_EQ(LumaAt(y4m, 61, 90, 92), markerLuma) << "and on entry 3 after it";
  EXPECT_NE(LumaAt(y4m, 61, 90, 68), markerLuma);
  // The same conversion for Cb and Cr gives 100 and 133. The Cb sum is negative, and its right
  // shift rounds down: -7040 >> 8 = -28.
  const std::pair<int, int> markerChroma{((-38 * 255 - 74 * 255 + 112 * 191 + 128) >> 8) + 128,
                                         ((112 * 255 - 94 * 255 - 18 * 191 + 128) >> 8) + 128};
  // The 2x2 block at (88..89, 66..67) lies inside the marker, so no neighbouring colour mixes into
  // the subsampled chroma.
  EXPECT_EQ(ChromaAt(y4m, 59, 88, 66), markerChroma) << "a 2x2 block inside the marker";
  // Frame 76 is about 2.53 s, just after Enter at 2.5 s (frame 75).
  EXPECT_EQ(rows[76].picture, "menu") << "the menu fades out after Enter";
  EXPECT_EQ(rows[170].picture, "3");
  EXPECT_EQ(rows[170].level, 256u);
  // Audio is stereo 32-bit float at 8 bytes a sample frame, so six seconds take 6 * FixtureRate *
  // 8 bytes after the header.
  EXPECT_EQ(ReadAll(ScratchPath("menu.wav")).size(), WavHeader(FixtureRate, 0).size() + 6u * FixtureRate * 8)
      << "six seconds of audio";
}

TEST(Capture, WithoutADurationItEndsWhereTheMusicFirstRepeats) {
  std::string folder = ShowFolder();
  std::string video = ScratchPath("SONG.Y4M"), trace = ScratchPath("song.csv");
  Result result = Capture("--out " + video + " --fps 25 --trace " + trace + " --data " + folder);
  ASSERT_EQ(result.exitCode, 0) << result.said;
  std::vector<TraceRow> rows = ReadTrace(trace);
  // Fourteen orders of 0.64 s and two of 0.32 s: 9.6 s, 240 frames.
  ASSERT_EQ(rows.size(), 240u);
  EXPECT_EQ(OrderOf(rows[239].position), 15u) << "the last order before the repeat";
  EXPECT_TRUE(std::filesystem::exists(ScratchPath("SONG.WAV"))) << "the sound beside an upper-case .Y4M";
}

TEST(Capture, TheSameArgumentsGiveTheSameBytes) {
  std::string folder = ShowFolder();
  std::string first = ScratchPath("first.y4m"), second = ScratchPath("second.y4m");
  for (const std::string& video : {first, second}) {
    // Both runs take the same arguments, keys included, apart from the output name, so any
    // difference in bytes comes from the capture itself.
    ASSERT_EQ(Capture("--out " + video + " --fps 25 --duration 3 --keys '1 space; 2 enter' --data " + folder).exitCode, 0);
  }
  // Checked with EXPECT_TRUE rather than EXPECT_EQ, so that a failure does not print both whole
  // videos.
  EXPECT_TRUE(ReadAll(first) == ReadAll(second));
  EXPECT_TRUE(ReadAll(ScratchPath("first.wav")) == ReadAll(ScratchPath("second.wav")));
}

TEST(Capture, AnMp4HasEveryFrameAndTheMusic) {
  std::string folder = ShowFolder();
  std::string video = ScratchPath("show.mp4");
  ASSERT_EQ(Capture("--out " + video + " --fps 25 --duration 2 --data " + folder).exitCode, 0);
  std::string probe = ScratchPath("probe.txt");
  // ffprobe prints one CSV line per stream with codec type, duration and frame count. Only that
  // output is checked, not ffprobe's exit status; 2 s at 25 fps gives 50 frames.
  std::system(("ffprobe -v error -show_entries stream=codec_type,nb_frames,duration -of csv=p=0 " + video + " > " +
               probe).c_str());
  std::string streams = ReadAll(probe);
  EXPECT_NE(streams.find("video,2.000000,50"), std::string::npos) << streams;
  EXPECT_NE(streams.find("audio,2.0"), std::string::npos) << streams;
  EXPECT_FALSE(std::filesystem::exists(video + ".video.mkv")) << "the intermediate files are gone";
}

TEST(Capture, LeavesItsStandardInputToTheCommandsAfterIt) {
  std::string folder = ShowFolder(), typed = ScratchPath("typed.txt"), rest = ScratchPath("rest.txt");
  // The text starts with q, which ffmpeg reads on standard input as a request to stop. cat must
  // still receive every byte, so neither the capture nor its encoder may read any of it.
  std::ofstream(typed) << "q\nthe next command's input\n";
  std::string command = "{ " + std::string(PICSHOW_CAPTURE) + " --out " + ScratchPath("typed.mp4") +
                        " --duration 1 --data " + folder + " 2>/dev/null; cat > " + rest + "; } < " + typed;
  // The group's status is cat's, so this checks that cat ran; the capture's own exit code is not
  // checked here.
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadAll(rest), "q\nthe next command's input\n");
}

// Each case must also print the usage line after its reason.
TEST(Capture, BadArgumentsExitWithTwoAndSayWhy) {
  struct {
    std::string arguments, says;
  } cases[] = {
      {"--out x.y4m --keys '1 space; 2 spacebar'", "entry 2"},
      {"--out x.y4m --fps 0", "--fps"},
      {"--out x.y4m --fps 60/0", "--fps"},
      {"--out x.avi", ".mp4, .mkv or .y4m"},
      {"--fps 60", "--out is required"},
      {"--out x.y4m --duration soon", "--duration"},
      {"--out x.y4m --speed 2", "unknown option --speed"},
      {"--out x.y4m --fps", "missing RATE after --fps"},
      {"--out /no/such/folder/x.mp4", "the folder /no/such/folder does not exist"},
      {"--out x.y4m --trace /no/such/folder/t.csv", "the folder /no/such/folder does not exist"},
      {"--out x.y4m --size 1920", "not a size such as 1920x1080"},
      {"--out x.y4m --size 1921x1080", "4:2:0 video takes even sizes"},
      {"--out x.y4m --size 4096x2160", "not from 320x240 to 3840x2160"},
      {"--out x.y4m --size 300x200", "not from 320x240 to 3840x2160"},
      {"--out x.y4m --size 1920x1080", "the default show is made at 640x480"},
  };
  for (const auto& c : cases) {
    Result result = Capture(c.arguments);
    EXPECT_EQ(result.exitCode, 2) << c.arguments;
    EXPECT_NE(result.said.find(c.says), std::string::npos) << c.arguments << ": " << result.said;
    EXPECT_NE(result.said.find("\nusage: picshow-capture"), std::string::npos) << c.arguments << ": " << result.said;
  }
}

// ---- faults around it: the encoder, the disk, signals ----

namespace fs = std::filesystem;

// Waits for `condition`, up to a deadline that a loaded machine meets with room to spare.
bool WaitUntil(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Polls every 5 ms, as the conditions are file sizes and process states with nothing to block
    // on.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A program running beside the test in a process group of its own, its stderr in a file; it
// is killed with its group if the test leaves it running.
class Running {
 public:
  // argv points into `arguments`, which only has to live until posix_spawnp returns, since the
  // child takes its own copy.
  explicit Running(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only stderr is redirected, to a file truncated at each spawn; stdin and stdout are inherited
    // from the test.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Process group 0 with POSIX_SPAWN_SETPGROUP makes the child lead a new group whose id is its
    // pid, so kill(-pid) later reaches it and any shell or ffmpeg it started.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // If the spawn fails, pid_ stays -1: Finish then reports it as still running, and the
    // destructor does nothing.
    if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  ~Running() {
    if (pid_ <= 0) return;
    // Kills the whole group, then reaps the child so that no zombie is left.
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t Pid() const { return pid_; }
  // Its exit code and what it said once it has ended; -1 when a signal ended it, or when it was
  // still running at the deadline.
  Result Finish() {
    int status = 0;
    // Polls waitpid with WNOHANG, so a hung child fails the test at the deadline instead of
    // hanging it. Once reaped, pid_ is cleared so the destructor cannot signal a reused pid.
    if (pid_ <= 0 || !WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; })) return {-1, "still running"};
    pid_ = -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(errors_)};
  }

 private:
  pid_t pid_ = -1;
  // Every Running writes to this one file, truncated at each spawn.
  std::string errors_ = ScratchPath("running-stderr.txt");
};

std::uintmax_t FileSize(const std::string& path) {
  std::error_code error;
  std::uintmax_t size = fs::file_size(path, error);
  // A missing file counts as size 0, so a WaitUntil on its size keeps polling until it appears.
  return error ? 0 : size;
}

// The ffmpeg that process `parent` runs, or -1.
pid_t FfmpegOf(pid_t parent) {
  std::error_code error;
  // Reads /proc/<pid>/stat, whose first fields are the pid, the command name in parentheses, the
  // state and the parent pid. Entries that are not processes have no stat file, so the extraction
  // fails and they are skipped.
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state;
    pid_t parentPid = -1;
    // Only a direct child named ffmpeg matches.
    if (stat >> pid >> name >> state >> parentPid && parentPid == parent && name == "(ffmpeg)") return std::stoi(pid);
  }
  return -1;
}

// The names in the test's folder that begin with `prefix`.
std::vector<std::string> FilesStartingWith(const std::string& prefix) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(ScratchFolder())) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  return names;
}

// Only the capture's own lines, the last of them (after the progress) saying `says`.
void ExpectLastLineSays(const std::string& said, const std::string& says) {
  std::stringstream lines(said);
  std::string line, last;
  while (std::getline(lines, line)) {
    // Every line, progress included, must carry the capture's prefix, so any other text on stderr,
    // such as from ffmpeg, fails the test.
    EXPECT_TRUE(line.starts_with("picshow-capture: ")) << said;
    last = line;
  }
  EXPECT_NE(last.find(says), std::string::npos) << said;
}

std::vector<std::string> CaptureArguments(const std::string& out, const std::string& folder, const char* fps = "1") {
  // A duration of an hour keeps the capture running until the test kills it or the disk fills; one
  // frame a second by default keeps the work small.
  return {PICSHOW_CAPTURE, "--out", out, "--fps", fps, "--duration", "3600", "--data", folder};
}

TEST(CaptureFaults, AnEncoderThatDiesEndsTheCaptureWithItsReasonAndNoFile) {
  std::string folder = ShowFolder();
  std::string video = ScratchPath("killed.mp4");
  Running capture(CaptureArguments(video, folder));
  // The intermediate audio is stereo float at 8 bytes a sample frame, so more than 8 * FixtureRate
  // bytes means over a second of sound has gone to the encoder.
  ASSERT_TRUE(WaitUntil([&] { return FileSize(video + ".audio.wav") > 8 * FixtureRate; })) << "a second went to ffmpeg";
  pid_t encoder = FfmpegOf(capture.Pid());
  ASSERT_GT(encoder, 0);
  ASSERT_EQ(kill(encoder, SIGKILL), 0);
  Result result = capture.Finish();
  EXPECT_EQ(result.exitCode, 1) << result.said;
  ExpectLastLineSays(result.said, "cannot write " + video + ": ffmpeg was killed by signal 9");
  // Every name starting with the output's name is checked, so neither the output nor its
  // .audio.wav or .video.mkv intermediates may remain.
  EXPECT_EQ(FilesStartingWith("killed.mp4"), std::vector<std::string>{});
}

// On a full disk the capture stops at the first write that fails (it would otherwise run for
// an hour), says why in one line, counts only what was written and leaves nothing there.
TEST(CaptureFaults, AFullDiskStopsTheCaptureAtOnceWithTheReasonAndNoFile) {
  std::string folder = ShowFolder();
  for (std::string extension : {".y4m", ".mp4"}) {
    SCOPED_TRACE(extension);
    std::string disk = ScratchPath("disk" + extension), listing = ScratchPath("listing.txt");
    fs::create_directory(disk);
    // A 2 MB tmpfs in a mount namespace of the capture's own, gone when the capture ends.
    const char* script =
        "disk=$1 listing=$2; shift 2\n"
        "mount -t tmpfs -o size=2m picshow-test \"$disk\" || exit 77\n"
        "\"$@\"; code=$?\n"
        "ls -A \"$disk\" > \"$listing\"\n"
        "exit $code\n";
    // unshare gives sh a private mount namespace, so the tmpfs never touches the host and goes
    // with the namespace. sh gets $0 'sh', then disk and listing, and the capture's command line
    // follows as "$@".
    std::vector<std::string> arguments = {"unshare", "--mount", "--propagation", "private", "sh", "-c", script,
                                          "sh",      disk,      listing};
    for (const std::string& argument : CaptureArguments(disk + "/out" + extension, folder)) {
      arguments.push_back(argument);
    }
    Result result = Running(arguments).Finish();
    // Exit code 77 comes only from the script's failed mount, so it is about the machine rather
    // than the capture. GTEST_SKIP ends the whole test, including any extension not yet run.
    if (result.exitCode == 77) GTEST_SKIP() << "no tmpfs can be mounted here (that takes root): " << result.said;
    EXPECT_EQ(result.exitCode, 1) << result.said;
    ExpectLastLineSays(result.said, "No space left on device");
    // The listing is taken inside the namespace after the capture ends, the only place the tmpfs
    // can be seen.
    EXPECT_EQ(ReadAll(listing), "") << "left on the full disk";
    if (extension == ".y4m") {
      double seconds = 0;
      // The seconds are parsed from the start of stderr. At 1 fps each second is one frame of
      // Y4mFrameBytes, so seconds * Y4mFrameBytes must fit on the 2 MiB disk.
      std::sscanf(result.said.c_str(), "picshow-capture: %lf s captured", &seconds);
      EXPECT_LE(seconds * Y4mFrameBytes, 2 * 1024 * 1024) << "the progress counts only frames written: " << result.said;
    }
  }
}

TEST(CaptureFaults, AFileRemovedUnderTheCaptureIsAnError) {
  std::string folder = ShowFolder();
  // The output sits in a folder of its own, so that removing the folder takes the .y4m and its
  // .wav together.
  std::string removed = ScratchPath("removed"), video = removed + "/out.y4m";
  fs::create_directory(removed);
  Running capture(CaptureArguments(video, folder));
  // Waits until more than one whole frame is on disk, so the capture is in the middle of writing
  // when the files go.
  ASSERT_TRUE(WaitUntil([&] { return FileSize(video) > Y4mFrameBytes; }));
  fs::remove_all(removed);
  Result result = capture.Finish();
  EXPECT_EQ(result.exitCode, 1) << result.said;
  // The .y4m and its .wav went together; the first of them found gone is the one named.
  ExpectLastLineSays(result.said, " was removed while the capture wrote it");
  EXPECT_TRUE(result.said.find(video + " was") != std::string::npos ||
              result.said.find(removed + "/out.wav was") != std::string::npos)
      << result.said;
}

// Stopped by a signal, the capture finishes a playable file and exits with 128 + the signal.
TEST(CaptureFaults, ASignalStopsTheCaptureWithAPlayableFile) {
  std::string folder = ShowFolder();
  for (int signal : {SIGHUP, SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    std::string name = "signal" + std::to_string(signal) + ".mp4", video = ScratchPath(name);
    Running capture(CaptureArguments(video, folder, "25"));
    // More than a second of audio must have reached the intermediate file, so that the stopped
    // video is at least a second long.
    ASSERT_TRUE(WaitUntil([&] { return FileSize(video + ".audio.wav") > 8 * FixtureRate; }));
    ASSERT_EQ(kill(capture.Pid(), signal), 0);
    Result result = capture.Finish();
    // A program stopped by signal n exits with 128 + n by shell convention. The capture must exit
    // that way itself; dying by the signal would make Finish report -1.
    EXPECT_EQ(result.exitCode, 128 + signal) << result.said;
    std::string probe = ScratchPath("probe.txt");
    std::string command = "ffprobe -v error -show_entries stream=codec_type,duration -of csv=p=0 " + video;
    std::system((command + " > " + probe).c_str());
    double videoSeconds = 0, audioSeconds = 0;
    // Reads the video duration, then the audio duration, in the order ffprobe lists the streams.
    std::sscanf(ReadAll(probe).c_str(), "video,%lf\naudio,%lf", &videoSeconds, &audioSeconds);
    EXPECT_GE(videoSeconds, 1.0) << ReadAll(probe);
    // Audio and video must end within 50 ms of each other.
    EXPECT_NEAR(audioSeconds, videoSeconds, 0.05) << ReadAll(probe);
    EXPECT_EQ(FilesStartingWith(name), std::vector<std::string>{name}) << "the temporary files are gone";
  }
}

// ---- the WAV header ----

std::uint64_t LittleEndianAt(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
  std::uint64_t value = 0;
  // Builds the value from the highest byte down, so the byte at `at` ends up lowest: bytes 01 02
  // with count 2 give 0x0201.
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + std::size_t(i)];
  return value;
}

std::string TagAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  // The four bytes at `at` as text, for comparing chunk tags.
  return std::string(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 4));
}

TEST(Wav, PastRiffsLimitTheHeaderIsRf64WithTheSizesInDs64) {
  constexpr std::uint64_t HeaderAndSizes = 72;  // what the RIFF size counts besides the samples
  // The cases straddle the 32-bit limit: data of 0xFFFFFFFF - 72 bytes still fits a RIFF size, and
  // 8 more bytes do not. A limit of 1000 forces RF64 on tiny data, so the switch can be tested
  // without large numbers.
  struct {
    std::uint64_t dataBytes, limit;
    bool rf64;
  } cases[] = {
      {1000, 0xFFFFFFFF, false},
      {0xFFFFFFFF - HeaderAndSizes, 0xFFFFFFFF, false},
      {0xFFFFFFFF - HeaderAndSizes + 8, 0xFFFFFFFF, true},
      {30'500'000'000, 0xFFFFFFFF, true},  // a day at 44.1 kHz
      {1000, 1000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataBytes);
    std::vector<std::uint8_t> header = WavHeader(44100, c.dataBytes, c.limit);
    ASSERT_EQ(header.size(), WavHeader(44100, 0).size()) << "the final header replaces the first in place";
    EXPECT_EQ(TagAt(header, 0), c.rf64 ? "RF64" : "RIFF");
    EXPECT_EQ(TagAt(header, 12), c.rf64 ? "ds64" : "JUNK");
    EXPECT_EQ(TagAt(header, header.size() - 8), "data");
    // In RF64 the real 64-bit sizes sit in ds64, the RIFF size at offset 20 and the data size at
    // 28. In RIFF they are the 32-bit fields at offset 4 and just before the samples.
    std::uint64_t riffSize = c.rf64 ? LittleEndianAt(header, 20, 8) : LittleEndianAt(header, 4, 4);
    std::uint64_t dataSize = c.rf64 ? LittleEndianAt(header, 28, 8) : LittleEndianAt(header, header.size() - 4, 4);
    EXPECT_EQ(riffSize, c.dataBytes + HeaderAndSizes);
    EXPECT_EQ(dataSize, c.dataBytes);
    if (c.rf64) {
      // In RF64 both 32-bit size fields hold 0xFFFFFFFF, and the sample count at offset 36 is the
      // data bytes over 8.
      EXPECT_EQ(LittleEndianAt(header, 4, 4), 0xFFFFFFFFu);
      EXPECT_EQ(LittleEndianAt(header, header.size() - 4, 4), 0xFFFFFFFFu);
      EXPECT_EQ(LittleEndianAt(header, 36, 8), c.dataBytes / 8) << "stereo frames";
    }
  }
}

TEST(Wav, FfmpegReadsEveryFrameOfBothForms) {
  std::vector<float> samples(2 * 300);
  // A repeating ramp 0, 0.02, ... 0.98 makes any dropped, doubled or shifted sample show in the
  // byte comparison.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 50) / 50.0f;
  const std::uint64_t bytes = samples.size() * sizeof(float);
  // A limit of 0xFFFFFFFF gives a plain RIFF header, and a limit equal to the data size forces
  // RF64, so ffmpeg must read both forms.
  for (std::uint64_t limit : {std::uint64_t(0xFFFFFFFF), bytes}) {
    std::string path = ScratchPath("form.wav"), decoded = ScratchPath("form.f32");
    {
      std::vector<std::uint8_t> header = WavHeader(44100, bytes, limit);
      std::ofstream file(path, std::ios::binary);
      file.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
      file.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(bytes));
    }
    // The samples are already f32le, so decoding back to raw f32le must reproduce their bytes
    // exactly.
    std::string command = "ffmpeg -v error -y -i " + path + " -f f32le -c:a pcm_f32le " + decoded;
    ASSERT_EQ(std::system(command.c_str()), 0) << limit;
    std::string read = ReadAll(decoded);
    EXPECT_EQ(read.size(), bytes) << limit;
    // Compares only the shorter length, so a size mismatch, already reported above, does not read
    // past the decoded bytes.
    EXPECT_EQ(std::memcmp(read.data(), samples.data(), std::min<std::size_t>(read.size(), bytes)), 0) << limit;
  }
}


// ---- a show of one's own ----

constexpr int OwnPhotos = 40;
constexpr int PortraitPhoto = 7, BrokenPhoto = 13;

// Photos are flat greys, 25 for photo 1 up to 220 for photo 40, each distinct, so a frame's luma
// tells which photo it shows.
int PhotoGrey(int photo) { return 20 + 5 * photo; }
// For example, grey 220 gives (48400 + 128) >> 8 = 189, plus 16 = 205.
int LumaOfGrey(int grey) { return ((220 * grey + 128) >> 8) + 16; }

// Forty photos in a folder, in three sizes, every fifth a PNG, one a portrait by its Exif
// orientation and one not a picture at all, with a module of five orders of 2.56 s that repeats.
std::string OwnShowFolder() {
  std::filesystem::path folder = ScratchFolder() / "Our Holiday";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  for (int photo = 1; photo <= OwnPhotos; ++photo) {
    // Width cycles by photo % 3: photo 1 is 640, photo 2 is 320 and photo 3 is 1600 wide, each at
    // 4:3.
    int width = photo % 3 == 0 ? 1600 : photo % 3 == 1 ? 640 : 320;
    int height = width * 3 / 4;
    std::vector<std::uint8_t> grey(std::size_t(width) * height * 3, std::uint8_t(PhotoGrey(photo)));
    bool png = photo % 5 == 0;
    Bytes file = png ? EncodePngRgb(width, height, grey, photo == 10) : EncodeJpeg(width, height, grey);
    if (photo == PortraitPhoto) file = WithExifOrientation(file, 6, false);
    // The broken photo is overwritten after encoding, so it is neither JPEG nor PNG despite its
    // .jpg name.
    if (photo == BrokenPhoto) file = Bytes(1000, 0x55);
    WriteBytes((folder / ("photo " + std::to_string(photo) + (png ? ".png" : ".jpg"))).string(), file);
  }
  WriteSong(TestSong(2, 125, {0, 0, 0, 0, 0}, {64}), (folder / "our tune.mo3").string());
  return folder.string();
}

// The luma of the brightest pixel in a box of frame `frame`.
int BrightestIn(const std::string& y4m, std::size_t frame, int left, int top, int right, int bottom) {
  int brightest = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) brightest = std::max(brightest, LumaAt(y4m, frame, x, y));
  }
  return brightest;
}

TEST(Capture, AShowOfOnesOwnPhotosPlaysEachInTurnAndItsMenuOpensAny) {
  std::string folder = OwnShowFolder();
  std::string video = ScratchPath("own.y4m"), trace = ScratchPath("own.csv");
  // The menu takes over after 41 patterns (104.96 s); PageDown and Right reach entry 40.
  Result result = Capture("--out " + video + " --fps 4 --duration 112 --trace " + trace + " --data '" + folder +
                          "' --keys '106.5 pagedown; 107 right; 108 enter'");
  ASSERT_EQ(result.exitCode, 0) << result.said;
  // The broken photo's line is matched only up to its path; the reason after it is not fixed by
  // this test.
  std::string broken = "picshow: " + folder + "/photo " + std::to_string(BrokenPhoto) + ".jpg: ";
  std::string shortPatterns = "picshow: " + folder + "/our tune.mo3: a pattern plays for 2.6 s, too short for a "
                              "picture to fade in and out (that takes 5.8 s)\n";
  std::vector<std::string> lines;
  // Collects each line of stderr that starts with the program's prefix, ignoring the text between
  // them; the module's line comes first.
  for (std::size_t at = result.said.find("picshow: "); at != std::string::npos; at = result.said.find("picshow: ", at + 1)) {
    lines.push_back(result.said.substr(at, result.said.find('\n', at) + 1 - at));
  }
  ASSERT_EQ(lines.size(), 2u) << "one line for the module, one for the broken photo: " << result.said;
  EXPECT_EQ(lines[0], shortPatterns);
  EXPECT_EQ(lines[1].rfind(broken, 0), 0u) << lines[1];
  std::vector<TraceRow> rows = ReadTrace(trace);
  std::string y4m = ReadAll(video);

  std::vector<std::string> order;
  for (const TraceRow& row : rows) {
    // Collapses runs of trace rows showing the same picture, and skips rows with none, giving the
    // order in which pictures were shown.
    if (!row.picture.empty() && (order.empty() || order.back() != row.picture)) order.push_back(row.picture);
  }
  std::vector<std::string> expected;
  // Expected order: the title as 0, photos 1 to 40, then the menu and photo 40 opened from it.
  for (int picture = 0; picture <= OwnPhotos; ++picture) expected.push_back(std::to_string(picture));
  expected.insert(expected.end(), {"menu", std::to_string(OwnPhotos)});
  EXPECT_EQ(order, expected) << "every photo in turn, once, past the module's repeats";

  auto fullFrame = [&](const std::string& picture) {
    // The first frame where the picture reaches level 256, full brightness; 0 stands for none
    // found.
    auto found = std::find_if(rows.begin(), rows.end(), [&](const TraceRow& row) { return row.picture == picture && row.level == 256; });
    return found == rows.end() ? std::size_t(0) : std::size_t(found->frame);
  };
  for (int photo = 1; photo <= OwnPhotos; ++photo) {
    std::size_t frame = fullFrame(std::to_string(photo));
    ASSERT_GT(frame, 0u) << "photo " << photo << " at full brightness";
    // The broken photo is expected as black, grey 0, which gives luma 16.
    int grey = photo == BrokenPhoto ? 0 : PhotoGrey(photo);
    EXPECT_NEAR(LumaAt(y4m, frame, 320, 240), LumaOfGrey(grey), 2) << "photo " << photo;
  }
  // Upright, the portrait is narrower than the frame and leaves x 100 in the black border, while
  // photo 1 covers that point.
  EXPECT_EQ(LumaAt(y4m, fullFrame(std::to_string(PortraitPhoto)), 100, 240), 16) << "the portrait stands upright";
  EXPECT_NEAR(LumaAt(y4m, fullFrame("1"), 100, 240), LumaOfGrey(PhotoGrey(1)), 2);

  std::size_t title = fullFrame("0");
  // The title shows photo 1 at 96/256: grey 25 becomes 9, and luma 16 + ((1980 + 128) >> 8) = 24.
  EXPECT_NEAR(LumaAt(y4m, title, 40, 40), LumaOfGrey(PhotoGrey(1) * 96 / 256), 2) << "the first photo, dimmed";
  EXPECT_GT(BrightestIn(y4m, title, 160, 200, 480, 260), 200) << "the title over it";

  std::size_t menu = fullFrame("menu");
  const int markerLuma = ((66 * 255 + 129 * 255 + 25 * 191 + 128) >> 8) + 16;
  EXPECT_EQ(LumaAt(y4m, menu, 24, 64), markerLuma) << "the marker on entry 1";
  for (int entry = 0; entry < 32; ++entry) {
    // The menu lays out 16 entries a column, 24 pixels apart from y 64, with columns 320 pixels
    // apart from x 24. The caption box spans 8 above to 6 below the row, and the gap check covers
    // 9 to 11 below.
    int row = 64 + 24 * (entry % 16), column = 24 + 320 * (entry / 16);
    EXPECT_GT(BrightestIn(y4m, menu, column + 12, row - 8, column + 120, row + 6), 150) << "caption of entry " << entry + 1;
    EXPECT_LT(BrightestIn(y4m, menu, column + 12, row + 9, column + 120, row + 11), 100) << "between entries";
  }
  // Frame 431 is at 107.75 s: after PageDown at 106.5 s and Right at 107 s, before Enter at 108 s.
  std::size_t onLast = std::size_t(107.75 * 4);
  // On the second page, entry 40 is the eighth entry, in the first column at y 64 + 24 * 7 = 232.
  EXPECT_EQ(LumaAt(y4m, onLast, 24, 64 + 24 * 7), markerLuma) << "entry 40, on the second page";
  EXPECT_GT(BrightestIn(y4m, onLast, 36, 64 + 24 * 7 - 8, 200, 64 + 24 * 7 + 6), 150) << "its caption";
  EXPECT_LT(BrightestIn(y4m, onLast, 36, 64 + 24 * 8 - 8, 200, 64 + 24 * 8 + 6), 100) << "and no entry after it";
  // The last traced frame is where photo 40, opened by Enter, is checked at full brightness.
  std::size_t opened = rows.back().frame;
  EXPECT_EQ(rows.back().picture, std::to_string(OwnPhotos)) << "Enter opens entry 40";
  EXPECT_EQ(rows.back().level, 256u);
  EXPECT_NEAR(LumaAt(y4m, opened, 320, 240), LumaOfGrey(PhotoGrey(OwnPhotos)), 2);
}

// ---- sharp at the screen's resolution ----

// A 6000x4000 photo with detail at the scale of a 4K screen's pixels: tiles of 8x8 pixels in
// colours from a hash of their place, and a module of three orders of 2.56 s.
std::string DetailedPhotoFolder() {
  std::filesystem::path folder = ScratchFolder() / "Sharp";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  constexpr int Width = 6000, Height = 4000, Tile = 8;
  std::vector<std::uint8_t> rgb(std::size_t(Width) * Height * 3);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      // Hashes the tile's coordinates so that neighbouring 8x8 tiles get unrelated colours; red,
      // green and blue are the hash's top three bytes.
      std::uint32_t hash = (std::uint32_t(x / Tile) * 73856093u ^ std::uint32_t(y / Tile) * 19349663u) * 2654435761u;
      std::uint8_t* pixel = &rgb[(std::size_t(y) * Width + x) * 3];
      pixel[0] = std::uint8_t(hash >> 24), pixel[1] = std::uint8_t(hash >> 16), pixel[2] = std::uint8_t(hash >> 8);
    }
  }
  WriteBytes((folder / "photo.jpg").string(), EncodeJpeg(Width, Height, rgb, {.Quality = 95}));
  WriteSong(TestSong(2, 125, {0, 0, 0}, {64}), (folder / "tune.mo3").string());
  return folder.string();
}

// The luma plane of frame `frame` of a .y4m of width x height.
std::vector<std::uint8_t> LumaPlane(const std::string& path, std::size_t frame, int width, int height) {
  std::ifstream file(path, std::ios::binary);
  std::string header;
  std::getline(file, header);
  // Frame size for any 4:2:0 size: a 6-byte marker, width * height of luma, and half that again of
  // chroma. 1920x1080 gives 6 + 3110400 bytes.
  std::size_t frameBytes = 6 + std::size_t(width) * height * 3 / 2;
  // Seeks past the header line, the earlier frames and this frame's marker, so only the luma plane
  // is read, not the whole file.
  file.seekg(std::streamoff(header.size() + 1 + frame * frameBytes + 6));
  std::vector<std::uint8_t> luma(std::size_t(width) * height);
  file.read(reinterpret_cast<char*>(luma.data()), std::streamsize(luma.size()));
  return luma;
}

// The luma plane of the photo scaled to width x height by ffmpeg's filter chain `scaling`.
std::vector<std::uint8_t> ScaledByFfmpeg(const std::string& photo, const std::string& scaling, int width, int height) {
  std::string raw = ScratchPath("scaled.yuv");
  // Raw yuv420p output puts the luma plane first, so its first width * height bytes are the scaled
  // photo's luma.
  std::string command = "ffmpeg -v error -y -i '" + photo + "' -vf '" + scaling + "' -pix_fmt yuv420p -f rawvideo " + raw;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::string bytes = ReadAll(raw);
  std::filesystem::remove(raw);
  // Keeps at most width * height bytes; a short file returns fewer, which MeanLumaError scores as
  // 255.
  return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::min(bytes.size(), std::size_t(width) * height));
}

// The mean difference in luma between `frame` (frameWidth wide) and `picture`, placed with its
// top-left corner at (left, 0).
double MeanLumaError(const std::vector<std::uint8_t>& frame, int frameWidth, const std::vector<std::uint8_t>& picture,
                     int width, int height, int left) {
  // A picture of the wrong size scores 255, the worst mean possible, instead of being indexed out
  // of range.
  if (picture.size() != std::size_t(width) * height) return 255;
  double sum = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Compares only columns left to left + width - 1 over all rows, the area the fitted photo
      // covers.
      sum += std::abs(int(frame[std::size_t(y) * frameWidth + left + x]) - int(picture[std::size_t(y) * width + x]));
    }
  }
  return sum / (double(width) * height);
}

// A photo of 24 megapixels captured at 1920x1080 and at 3840x2160 is as sharp as ffmpeg's own
// area scaling of it to that size: less than 1 level of luma apart on average. The photo
// made at 640x480 and scaled up, as the screen showed it before, is more than 10 apart.
TEST(Capture, APhotoIsAsSharpAsAnOutsideScalerMakesIt) {
  std::string folder = DetailedPhotoFolder();
  std::string photo = folder + "/photo.jpg";
  struct {
    int width, height, photoWidth;
  } sizes[] = {{1920, 1080, 1620}, {3840, 2160, 3240}};
  for (const auto& size : sizes) {
    std::string video = ScratchPath("sharp.y4m"), trace = ScratchPath("sharp.csv");
    std::string dimensions = std::to_string(size.width) + "x" + std::to_string(size.height);
    // The folder is given here as a bare argument, without --data.
    Result result = Capture("'" + folder + "' --size " + dimensions + " --fps 4 --duration 4.5 --out " + video +
                            " --trace " + trace);
    ASSERT_EQ(result.exitCode, 0) << result.said;
    std::vector<TraceRow> rows = ReadTrace(trace);
    // Takes the first frame at level 256, where no fade dims the photo.
    auto full = std::find_if(rows.begin(), rows.end(), [](const TraceRow& row) { return row.picture == "1" && row.level == 256; });
    ASSERT_NE(full, rows.end()) << dimensions << ": the photo at full brightness";
    std::vector<std::uint8_t> frame = LumaPlane(video, full->frame, size.width, size.height);
    // Removed right after reading, since each 3840x2160 frame is over 12 MB.
    std::filesystem::remove(video);
    std::string fitted = std::to_string(size.photoWidth) + ":" + std::to_string(size.height);
    int left = (size.width - size.photoWidth) / 2;
    double sharp = MeanLumaError(frame, size.width, ScaledByFfmpeg(photo, "scale=" + fitted + ":flags=area", size.photoWidth, size.height),
                                 size.photoWidth, size.height, left);
    // The soft reference first scales to 640x427, the 3:2 photo fitted 640 wide (4000 * 640 / 6000
    // = 426.7, rounded up), then bicubic up to the compared size.
    double soft = MeanLumaError(
        frame, size.width,
        ScaledByFfmpeg(photo, "scale=640:427:flags=area,scale=" + fitted + ":flags=bicubic", size.photoWidth, size.height),
        size.photoWidth, size.height, left);
    EXPECT_LT(sharp, 1.0) << dimensions;
    EXPECT_GT(soft, 10) << dimensions << ": the photo holds detail that a soft picture loses";
    // Prints both scores, so that the margins show in the log even when the test passes.
    std::printf("%s: mean luma error %.2f against ffmpeg's area scaling, %.2f against the soft picture\n",
                dimensions.c_str(), sharp, soft);
  }
}

}  // namespace
