#include "media_out.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "capture_file.h"
#include "platform/cpu_clones.h"

extern char** environ;

namespace {

// x264's speed and quality for .mp4 and .mkv: at constant quality 16 the fastest preset keeps
// as close to the frames as slower ones (SSIM 0.998 either way) in files about twice as large,
// which for a picture show are still small (about 1.5 Mbit/s).
constexpr const char* X264Preset = "ultrafast";
constexpr const char* X264Quality = "16";
// The audio of an .mp4: AAC at 192 kbit/s by ffmpeg's fast coder, a third of the default's
// time, which at this rate sounds the same; an .mkv has lossless FLAC.
const std::vector<std::string> Mp4Audio = {"-c:a", "aac", "-aac_coder", "fast", "-b:a", "192k"};
const std::vector<std::string> MkvAudio = {"-c:a", "flac"};

std::string Extension(const std::string& path) { return std::filesystem::path(path).extension().string(); }

std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The .wav beside a .y4m, in the case of the .y4m's extension.
std::string WavBeside(const std::string& path) {
  bool upper = Extension(path) == ".Y4M";
  return std::filesystem::path(path).replace_extension(upper ? ".WAV" : ".wav").string();
}

// ---- WAV: stereo 32-bit float, the player's own samples; sizes filled in when it is closed ----

void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(std::uint8_t(value >> (8 * i) & 0xFF));
}

void PutTag(std::vector<std::uint8_t>& bytes, const char* tag) {
  for (int i = 0; i < 4; ++i) bytes.push_back(std::uint8_t(tag[i]));
}

// ---- ffmpeg, spawned with its own process group so that Ctrl-C reaches only us ----

struct FfmpegRun {
  pid_t Pid = -1;
  int Log = -1;  // what it says on stderr, kept in memory
};

FfmpegRun SpawnFfmpeg(const std::vector<std::string>& arguments, int* input) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int pipeEnds[2] = {-1, -1};
  if (input && pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  // A 640x480 frame is 460 kB: a pipe that holds two wakes the encoder 2 times a frame rather than 8.
  if (input) fcntl(pipeEnds[1], F_SETPIPE_SZ, 1 << 20);
  FfmpegRun run{.Log = memfd_create("ffmpeg-stderr", MFD_CLOEXEC)};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Without frames to read, ffmpeg's standard input is nothing: it would take the user's typing
  // (or the script that runs us) as its own commands.
  if (input) posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  else posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (run.Log >= 0) posix_spawn_file_actions_adddup2(&actions, run.Log, STDERR_FILENO);
  // We ignore SIGPIPE; ffmpeg keeps its own default.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  if (posix_spawnp(&run.Pid, "ffmpeg", &actions, &attributes, argv.data(), environ) != 0) run.Pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (input) {
    close(pipeEnds[0]);
    if (run.Pid < 0) close(pipeEnds[1]);
    else *input = pipeEnds[1];
  }
  return run;
}

// The first line of what ffmpeg said, or all of it when `all`.
std::string ReadLog(int log, bool all) {
  std::string said(64 * 1024, '\0');
  ssize_t length = log >= 0 ? pread(log, said.data(), said.size(), 0) : 0;
  said.resize(std::size_t(std::max<ssize_t>(length, 0)));
  return all ? said : said.substr(0, said.find('\n'));
}

// Waits for ffmpeg to end: "" when it succeeded (passing on anything it said), else why not,
// with the first line it said.
std::string FfmpegOutcome(FfmpegRun& run) {
  int status = 0;
  bool ended = run.Pid > 0 && waitpid(run.Pid, &status, 0) == run.Pid;
  bool succeeded = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::string said = ReadLog(run.Log, succeeded);
  if (run.Log >= 0) close(run.Log);
  run = {};
  if (succeeded) {
    std::fputs(said.c_str(), stderr);
    return "";
  }
  std::string why = !ended                ? "ffmpeg could not be run"
                    : WIFSIGNALED(status) ? "ffmpeg was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
                                                strsignal(WTERMSIG(status)) + ")"
                                          : "ffmpeg failed (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
  return said.empty() ? why : why + ": " + said;
}

// BT.601 studio range from 8-bit red, green and blue; chroma from sums of `count` pixels.
constexpr int Luma(int r, int g, int b) { return ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16; }
constexpr int BlueChroma(int r, int g, int b, int shift) {
  return ((-38 * r - 74 * g + 112 * b + (128 << shift)) >> (8 + shift)) + 128;
}
constexpr int RedChroma(int r, int g, int b, int shift) {
  return ((112 * r - 94 * g - 18 * b + (128 << shift)) >> (8 + shift)) + 128;
}
constexpr int Red(std::uint32_t pixel) { return int(pixel >> 16 & 0xFF); }
constexpr int Green(std::uint32_t pixel) { return int(pixel >> 8 & 0xFF); }
constexpr int Blue(std::uint32_t pixel) { return int(pixel & 0xFF); }

// Two rows of `width` 0x00RRGGBB pixels into their Y bytes, and one Cb and one Cr for each 2x2
// block from its average colour (4:2:0 with the chroma centred in the block, as JPEG has it).
CLONED_UP_TO_AVX2
void ConvertRowPair(const std::uint32_t* top, const std::uint32_t* bottom, std::size_t width, std::uint8_t* yTop,
                    std::uint8_t* yBottom, std::uint8_t* u, std::uint8_t* v) {
  for (std::size_t x = 0; x < width; ++x) {
    yTop[x] = std::uint8_t(Luma(Red(top[x]), Green(top[x]), Blue(top[x])));
    yBottom[x] = std::uint8_t(Luma(Red(bottom[x]), Green(bottom[x]), Blue(bottom[x])));
  }
  for (std::size_t x = 0; x < width / 2; ++x) {
    std::uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
    int r = Red(a) + Red(b) + Red(c) + Red(d);
    int g = Green(a) + Green(b) + Green(c) + Green(d);
    int bl = Blue(a) + Blue(b) + Blue(c) + Blue(d);
    u[x] = std::uint8_t(BlueChroma(r, g, bl, 2));
    v[x] = std::uint8_t(RedChroma(r, g, bl, 2));
  }
}

// A frame as 4:2:0 planes, the form that both the .y4m and x264 take: half the bytes of full
// chroma, and the show's JPEG pictures hold no more colour detail than that.
void Yuv420Frame(const std::uint8_t* pixels, int pitch, std::size_t width, std::size_t height,
                 std::vector<std::uint8_t>& planes) {
  planes.resize(width * height * 3 / 2);
  std::uint8_t* y = planes.data();
  std::uint8_t* u = y + width * height;
  std::uint8_t* v = u + width * height / 4;
  std::vector<std::uint32_t> top(width), bottom(width);
  for (std::size_t row = 0; row < height; row += 2) {
    std::memcpy(top.data(), pixels + row * std::size_t(pitch), width * sizeof top[0]);
    std::memcpy(bottom.data(), pixels + (row + 1) * std::size_t(pitch), width * sizeof bottom[0]);
    ConvertRowPair(top.data(), bottom.data(), width, y + row * width, y + (row + 1) * width, u + row / 2 * width / 2,
                   v + row / 2 * width / 2);
  }
}

}  // namespace

struct MediaOut {
  std::string path;
  FrameRate rate;
  int width = 0, height = 0;
  int sampleRate = 0;
  bool viaFfmpeg = false;
  CaptureFile video;  // the .y4m, or ffmpeg's input
  FfmpegRun encoder;
  std::string videoPath;  // what ffmpeg encodes to, and muxes at the end
  CaptureFile audio;      // the .wav, or the sound that ffmpeg muxes at the end
  std::uint64_t audioBytes = 0;
  std::vector<std::uint8_t> planes;  // the latest frame's
};

std::vector<std::uint8_t> WavHeader(int sampleRate, std::uint64_t dataBytes, std::uint64_t riffLimit) {
  constexpr std::uint64_t SizesSize = 28, FormatSize = 16;
  std::uint64_t riffSize = 4 + (8 + SizesSize) + (8 + FormatSize) + 8 + dataBytes;
  bool large = riffSize > riffLimit;
  std::vector<std::uint8_t> bytes;
  PutTag(bytes, large ? "RF64" : "RIFF");
  PutLittleEndian(bytes, large ? 0xFFFFFFFF : riffSize, 4);
  PutTag(bytes, "WAVE");
  // The 64-bit sizes, or as much room kept for them.
  PutTag(bytes, large ? "ds64" : "JUNK");
  PutLittleEndian(bytes, SizesSize, 4);
  PutLittleEndian(bytes, large ? riffSize : 0, 8);
  PutLittleEndian(bytes, large ? dataBytes : 0, 8);
  PutLittleEndian(bytes, large ? dataBytes / 8 : 0, 8);  // frames of two 4-byte samples
  PutLittleEndian(bytes, 0, 4);                          // no further chunk sizes
  PutTag(bytes, "fmt ");
  PutLittleEndian(bytes, FormatSize, 4);
  PutLittleEndian(bytes, 3, 2);  // IEEE float
  PutLittleEndian(bytes, 2, 2);  // channels
  PutLittleEndian(bytes, std::uint64_t(sampleRate), 4);
  PutLittleEndian(bytes, std::uint64_t(sampleRate) * 8, 4);
  PutLittleEndian(bytes, 8, 2);
  PutLittleEndian(bytes, 32, 2);
  PutTag(bytes, "data");
  PutLittleEndian(bytes, large ? 0xFFFFFFFF : dataBytes, 4);
  return bytes;
}

MediaKind MediaKindOf(const std::string& path) {
  std::string extension = LowerCase(Extension(path));
  if (extension == ".y4m") return MediaKind::Y4m;
  if (extension == ".mp4") return MediaKind::Mp4;
  if (extension == ".mkv") return MediaKind::Mkv;
  return MediaKind::Unknown;
}

bool ParseFrameRate(const std::string& text, FrameRate& rate) {
  std::size_t slash = text.find('/');
  std::string numerator = text.substr(0, slash);
  std::string denominator = slash == std::string::npos ? "1" : text.substr(slash + 1);
  auto whole = [](const std::string& digits, std::uint32_t& value) {
    if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return false;
    value = std::uint32_t(std::stoul(digits));
    return value > 0;
  };
  FrameRate parsed;
  if (!whole(numerator, parsed.Numerator) || !whole(denominator, parsed.Denominator)) return false;
  double perSecond = double(parsed.Numerator) / parsed.Denominator;
  if (perSecond < 1 || perSecond > 1000) return false;
  rate = parsed;
  return true;
}

bool FfmpegAvailable() {
  FfmpegRun run = SpawnFfmpeg({"ffmpeg", "-version"}, nullptr);
  return FfmpegOutcome(run).empty();
}

namespace {

bool StartEncoder(MediaOut* out, std::string& error) {
  std::string frameRate = std::to_string(out->rate.Numerator) + "/" + std::to_string(out->rate.Denominator);
  out->videoPath = out->path + ".video.mkv";
  int input = -1;
  out->encoder = SpawnFfmpeg({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt",
                              "yuv420p", "-s", std::to_string(out->width) + "x" + std::to_string(out->height),
                              "-framerate", frameRate, "-i", "-", "-c:v", "libx264",
                              "-preset", X264Preset, "-crf", X264Quality, out->videoPath},
                             &input);
  std::FILE* stream = out->encoder.Pid > 0 ? fdopen(input, "wb") : nullptr;
  if (!stream) {
    if (out->encoder.Pid > 0) close(input);
    error = "cannot write " + out->path + ": ffmpeg could not be run";
    return false;
  }
  CaptureFileAdopt(out->video, stream, out->path);
  return true;
}

bool OpenY4m(MediaOut* out, std::string& error) {
  if (!CaptureFileOpen(out->video, out->path, error)) return false;
  std::string header = "YUV4MPEG2 W" + std::to_string(out->width) + " H" + std::to_string(out->height) + " F" +
                       std::to_string(out->rate.Numerator) + ":" + std::to_string(out->rate.Denominator) +
                       " Ip A1:1 C420jpeg\n";
  CaptureFileWrite(out->video, header.data(), header.size());
  return true;
}

// The .wav's header, written again now that its length is known.
bool FinishWav(MediaOut* out, std::string& error) {
  if (!CaptureFileFlush(out->audio, error)) return false;
  std::rewind(out->audio.Stream);
  std::vector<std::uint8_t> header = WavHeader(out->sampleRate, out->audioBytes);
  CaptureFileWrite(out->audio, header.data(), header.size());
  return CaptureFileFlush(out->audio, error);
}

// Ends ffmpeg's encoding: lets it finish the video when `keep`, else stops it. True when it
// wrote the whole video.
bool FinishEncoding(MediaOut* out, bool keep, std::string& error) {
  if (!keep && out->encoder.Pid > 0) kill(out->encoder.Pid, SIGKILL);
  bool fed = CaptureFileClose(out->video, keep, error);
  std::string failure = FfmpegOutcome(out->encoder);
  if (keep && !failure.empty()) error = "cannot write " + out->path + ": " + failure;
  return fed && failure.empty();
}

// The encoded video and the sound into the file asked for; a failed mux leaves none.
bool Mux(MediaOut* out, std::string& error) {
  std::vector<std::string> mux = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i",
                                  out->videoPath, "-i", out->audio.Path, "-c:v", "copy"};
  const std::vector<std::string>& audio = MediaKindOf(out->path) == MediaKind::Mkv ? MkvAudio : Mp4Audio;
  mux.insert(mux.end(), audio.begin(), audio.end());
  mux.push_back(out->path);
  FfmpegRun run = SpawnFfmpeg(mux, nullptr);
  std::string failure = FfmpegOutcome(run);
  if (failure.empty()) return true;
  error = "cannot write " + out->path + ": " + failure;
  unlink(out->path.c_str());
  return false;
}

}  // namespace

MediaOut* MediaOpen(const std::string& path, FrameRate rate, int width, int height, int sampleRate,
                    std::string& error) {
  auto* out = new MediaOut;
  out->path = path;
  out->rate = rate;
  out->width = width, out->height = height;
  out->sampleRate = sampleRate;
  out->viaFfmpeg = MediaKindOf(path) != MediaKind::Y4m;
  bool opened = out->viaFfmpeg ? StartEncoder(out, error) : OpenY4m(out, error);
  if (!opened || !CaptureFileOpen(out->audio, out->viaFfmpeg ? path + ".audio.wav" : WavBeside(path), error)) {
    std::string ignored;
    MediaClose(out, false, ignored);
    return nullptr;
  }
  std::vector<std::uint8_t> header = WavHeader(sampleRate, 0);
  CaptureFileWrite(out->audio, header.data(), header.size());
  return out;
}

bool MediaWriteFrame(MediaOut* out, const std::uint8_t* pixels, int pitch, bool repeated, std::string& error) {
  if (!repeated || out->planes.empty()) {
    Yuv420Frame(pixels, pitch, std::size_t(out->width), std::size_t(out->height), out->planes);
  }
  if (!out->viaFfmpeg) CaptureFileWrite(out->video, "FRAME\n", 6);
  CaptureFileWrite(out->video, out->planes.data(), out->planes.size());
  if (!CaptureFileFlush(out->video, error)) {
    // ffmpeg's input fails only once ffmpeg has ended: its reason is the one to give.
    if (out->viaFfmpeg) error = "cannot write " + out->path + ": " + FfmpegOutcome(out->encoder);
    return false;
  }
  return CaptureFileFlush(out->audio, error);
}

void MediaWriteAudio(MediaOut* out, const std::vector<float>& samples) {
  CaptureFileWrite(out->audio, samples.data(), samples.size() * sizeof samples[0]);  // little-endian host
  out->audioBytes += samples.size() * sizeof samples[0];
}

bool MediaClose(MediaOut* out, bool keep, std::string& error) {
  bool kept = keep && FinishWav(out, error);
  kept = CaptureFileClose(out->audio, kept, error);
  if (out->viaFfmpeg) {
    kept = FinishEncoding(out, kept, error) && Mux(out, error);
    CaptureFileRemove(out->audio);
    unlink(out->videoPath.c_str());
  } else {
    kept = CaptureFileClose(out->video, kept, error);
  }
  if (!kept) CaptureFileRemove(out->audio);
  delete out;
  return kept;
}
