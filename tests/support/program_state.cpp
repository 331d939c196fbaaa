/*
 * Gives each test a fresh program within one process. ResetProgramState frees the pictures and
 * returns every global listed in globals.def to its start value, and a registered gtest
 * environment repeats this after the last test. The other helpers build the show's picture folder
 * once per process, run the entry point headless, filter the recorded calls, and sample the frame
 * and an expected faded picture at the same pixels.
 */
#include "support/program_state.h"

#include <cstddef>
#include <filesystem>
#include <type_traits>

#include <gtest/gtest.h>

#include "display/display.h"
#include "picture/frame_buffer.h"
#include "scratch_folder.h"
#include "show/menu.h"
#include "show/pages.h"
#include "show/show.h"
#include "support/jpeg_fixtures.h"

namespace {

// The last show of a test process is freed too, so that the leak checker sees only real leaks.
class FreeTheLastShow : public ::testing::Environment {
 public:
  void TearDown() override { ResetProgramState(); }
};
[[maybe_unused]] ::testing::Environment* const freeTheLastShow =
    ::testing::AddGlobalTestEnvironment(new FreeTheLastShow);

// A global back to its value at start.
template <typename T>
void Reset(T& global, std::type_identity_t<T> value) {
  global = value;
}
template <typename T, std::size_t Count>
void ResetTable(T (&table)[Count]) {
  // T{} value-initialises each entry, so pointers become null and numbers zero.
  for (T& entry : table) Reset(entry, T{});
}

}  // namespace

void ResetProgramState() {
  FreePictures();  // the pictures first: the table then sets their pointers back to none
  SetFrameSize(DefaultFrameWidth, DefaultFrameHeight);  // gives a frame of another size back
// globals.def lists each global as an X-macro entry. Each kind expands here to a Reset with its
// start value, or to a ResetTable for an array, so a global entered there is reset with no change
// in this function.
#define FRAME_GLOBAL(type, name, value) Reset(name, value);
#define FRAME_TABLE(type, name, count) ResetTable(name);
#define PICTURE_GLOBAL(type, name, value) Reset(name, value);
#define DISPLAY_GLOBAL(type, name, value) Reset(name, value);
#define SHOW_GLOBAL(type, name, value) Reset(name, value);
#include "globals.def"
}

void ResetAll(HeadlessConfig config) {
  ResetProgramState();
  HeadlessReset(std::move(config));
}

int RunProgram() {
  static char commandLine[] = "";
  // A static, writable empty string, because WinMain takes a non-const char pointer for the
  // command line.
  return HeadlessRun([] { return WinMain(nullptr, nullptr, commandLine, 10); });
}

std::vector<std::uint8_t> MarkedPicture(int index, int width, int height) {
  std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = &rgb[(std::size_t(y) * width + x) * 3];
      // For example, index 2 at x 32 gives red 40 + 30 + 2 = 72. The uint8_t casts wrap any value
      // outside 0 to 255.
      pixel[0] = std::uint8_t(40 + 15 * index + x / 16);
      pixel[1] = std::uint8_t(200 - 11 * index + y / 16);
      pixel[2] = std::uint8_t((60 + 37 * index) % 256);
    }
  }
  return rgb;
}

void EnterShowFolder() {
  // The static initialiser runs once, so the pictures are written once per process; each later
  // call only changes directory.
  static const std::filesystem::path folder = [] {
    std::filesystem::path show = ScratchFolder() / "show";
    std::filesystem::create_directories(show / DataFolderPrefix);
    for (int index = 0; index <= ShowPictureCount; ++index) {
      const char* path = index < ShowPictureCount ? ShowPicturePaths[index] : MenuPicturePath;
      WriteBytes((show / path).string(), EncodeJpeg(FrameWidth, FrameHeight, MarkedPicture(index, FrameWidth, FrameHeight),
                                                    {.LumaH = 1, .LumaV = 1, .Quality = 95}));
    }
    return show;
  }();
  std::filesystem::current_path(folder);
}

std::vector<std::string> CallsStartingWith(const std::vector<std::string>& prefixes) {
  std::vector<std::string> found;
  for (const std::string& call : HeadlessCalls()) {
    for (const std::string& prefix : prefixes) {
      if (call.rfind(prefix, 0) == 0) {
        found.push_back(call);
        break;
      }
    }
  }
  return found;
}

namespace {
constexpr int SampleStep = 1237;  // prime, so samples fall on every kind of row and column
}

std::vector<std::uint32_t> SampledFrame(const HeadlessFrame& frame) {
  std::vector<std::uint32_t> samples;
  // Pixel i sits at column i % FrameWidth and row i / FrameWidth, the same indices SampledPicture
  // reads, so the two vectors compare entry by entry.
  for (int i = 0; i < FramePixelCount(); i += SampleStep) {
    samples.push_back(HeadlessPixel(frame, i % FrameWidth, i / FrameWidth));
  }
  return samples;
}

std::vector<std::uint32_t> SampledPicture(const Picture& picture, std::uint32_t level) {
  std::vector<std::uint32_t> samples;
  for (int i = 0; i < FramePixelCount(); i += SampleStep) {
    std::uint32_t scaled = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      // Scales each of the three low bytes by level/256, truncating: byte 200 at level 128 gives
      // 100, and level 256 keeps it. The top byte stays zero.
      scaled |= ((picture.Pixels[i] >> shift & 0xFF) * level >> 8) << shift;
    }
    samples.push_back(scaled);
  }
  return samples;
}
