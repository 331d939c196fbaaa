// Whole runs of the program on the headless host.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>

#include "show/show.h"
#include "platform/sound.h"
#include "support/module_fixtures.h"
#include "support/program_state.h"

namespace {

using Calls = std::vector<std::string>;

bool FailPictureAllocations = false;

}  // namespace

// Lets a test take away the memory for pictures (which are over-aligned).
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  if (FailPictureAllocations && size == sizeof(Picture)) return nullptr;
  try {
    return ::operator new(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace {


TEST(Run, StartsUpInOrder) {
  EnterShowFolder();
  ResetAll({.Positions = {PackedPosition(0, 0)}, .OnFlip = [](const HeadlessFrame&) { HeadlessStop(); }, .RecordCalls = true});
  EXPECT_EQ(RunProgram(), HeadlessStopped);
  Calls calls = HeadlessCalls();
  auto start = std::find(calls.begin(), calls.end(), CallText(PlatformCall::GetPixelFormat, sizeof(DDPIXELFORMAT)));
  ASSERT_NE(start, calls.end());
  Calls afterDisplay(start + 1, start + 15);
  const std::string window = "window", ticks = CallText(PlatformCall::GetTickCount);
  auto key = [](int virtualKey) { return CallText(PlatformCall::GetAsyncKeyState, Hex{std::uint32_t(virtualKey)}); };
  EXPECT_EQ(afterDisplay,
            (Calls{CallText(PlatformCall::GetForegroundWindow), CallText(PlatformCall::BASS_Init, -1, 44100u, 0u, window),
                   CallText(PlatformCall::BASS_MusicLoad, 0, MusicPath, 0u, 0u, 1u), CallText(PlatformCall::BASS_Start),
                   CallText(PlatformCall::BASS_MusicPlayEx, 1u, 0u, -1, 1), key(VK_RETURN), key(VK_SPACE), ticks,
                   // the first frame
                   ticks, CallText(PlatformCall::BASS_ChannelGetPosition, 1u),
                   CallText(PlatformCall::GetPatternRows, 1u, 0u), key(VK_SPACE),
                   CallText(PlatformCall::PeekMessageA, window, 0u, 0u, PM_REMOVE), CallText(PlatformCall::Restore)}));
  for (int index = 0; index < ShowPictureCount; ++index) {
    ASSERT_NE(ShowPictures[index], nullptr);
    EXPECT_NEAR(int(ShowPictures[index]->Pixels[0] >> 16 & 0xFF), 40 + 15 * index, 3)
        << "picture " << index << " is its own file";
  }
  EXPECT_NE(MenuPicture, nullptr);
}

TEST(Run, ADisplayThatCannotBeSetUpEndsWithOneBeforeAnythingElse) {
  EnterShowFolder();
  ResetAll({.FailingCalls = {PlatformCall::LoadLibraryA}, .RecordCalls = true});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunProgram(), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
  for (Picture* picture : ShowPictures) EXPECT_EQ(picture, nullptr);
  EXPECT_TRUE(CallsStartingWith({"BASS_", "GetAsyncKeyState", "GetTickCount"}).empty());
}

// Two orders at 3 frames a row (48 ms), then the menu: each picture fades in from row 1 and
// out from row 106; the presented frames hold exactly the picture at the fade's level.
TEST(Run, PicturesFadeAtTheirRowsInThePresentedFrames) {
  EnterShowFolder();
  std::vector<std::uint32_t> positions;
  for (std::uint32_t order = 0; order < 2; ++order) {
    for (std::uint32_t row = 0; row < 128; ++row) positions.insert(positions.end(), 3, PackedPosition(order, row));
  }
  positions.push_back(PackedPosition(13, 0));
  // frame -> (picture, level) expected on screen; the frame of row r in order o is 3 (128 o + r).
  struct Expected {
    int frame, picture;
    std::uint32_t level;
  };
  const Expected expected[] = {
      {0, 0, 0},                           // row 0: not yet faded in
      {3, 0, 0},                           // row 1: the fade-in starts at 48 ms
      {3 + 31, 0, 31 * 16 * 256 / 1000},   // 496 ms into it
      {3 + 63, 0, 256},                    // past 1000 ms
      {318, 0, 256},                       // row 106: the fade-out starts at 5088 ms
      {318 + 32, 0, 256 - 32 * 16 * 256 / 1000},
      {318 + 63, 0, 0},
      {384, 1, 0},                         // order 1, row 0: the next picture, still black
      {387 + 10, 1, 10 * 16 * 256 / 1000},
  };
  std::vector<HeadlessFrame> seen;
  HeadlessConfig config{.Positions = positions, .RecordCalls = false};
  config.OnFlip = [&](const HeadlessFrame& frame) {
    for (const Expected& e : expected) {
      if (e.frame == frame.Index) {
        EXPECT_EQ(SampledFrame(frame), SampledPicture(*ShowPictures[e.picture], e.level))
            << "frame " << e.frame << ": picture " << e.picture << " at level " << e.level;
      }
    }
    if (frame.Index == 400) HeadlessPressKey(VK_ESCAPE);
  };
  ResetAll(config);
  EXPECT_EQ(RunProgram(), 0) << "Escape ends the show with 0";
  EXPECT_EQ(HeadlessFlipCount(), 401);
}

// Whenever the show says that its frame stands until a sound, the next frame is the same unless
// the position heard moved meanwhile (or a key came): through fades, cues, the menu and a
// transition, over two orders of a real module.
TEST(Run, AFrameSaidToStandDoesNotChangeWhileThePositionStays) {
  EnterShowFolder();
  WriteSong(TestSong(3, 125, {0, 1}, {128, 128}), MusicPath);  // 7.68 s an order
  struct Seen {
    std::uint32_t Position;
    bool Held, Repeated, KeyPressed;
  };
  std::vector<Seen> seen;
  // Space to the menu after two orders, Down once it has faded in, then Enter to a picture.
  const std::pair<std::uint64_t, int> keys[] = {{15500, VK_SPACE}, {17000, VK_DOWN}, {18000, VK_RETURN}};
  HeadlessConfig config;
  config.OnFlip = [&](const HeadlessFrame& frame) {
    bool pressed = false;
    for (auto [at, key] : keys) {
      if (frame.ElapsedMs <= at && at < frame.ElapsedMs + config.FlipMs) HeadlessPressKey(key), pressed = true;
    }
    seen.push_back({HeadlessPosition(), frame.Held, frame.Repeated, pressed});
    if (frame.ElapsedMs >= 20500) HeadlessStop();
  };
  ResetAll(config);
  EXPECT_EQ(RunProgram(), HeadlessStopped);
  std::filesystem::remove(MusicPath);
  int held = 0, changed = 0;
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
    held += seen[i].Held;
    changed += !seen[i + 1].Repeated;
    if (seen[i].Held && !seen[i].KeyPressed && seen[i + 1].Position == seen[i].Position) {
      EXPECT_TRUE(seen[i + 1].Repeated) << "frame " << i + 1 << " changed after a frame said to stand";
    }
  }
  EXPECT_GT(held, int(seen.size()) / 2) << "pictures stand still most of the time";
  EXPECT_GT(changed, 300) << "the fades and the menu changed the frame";
}

TEST(Run, EscapeOrCloseShutsDownInOrder) {
  EnterShowFolder();
  for (std::uint32_t ending : {WM_KEYDOWN, WM_CLOSE}) {
    ResetAll({.Positions = {PackedPosition(0, 5)}, .RecordCalls = true});
    HeadlessAt(100, [ending] { ending == WM_CLOSE ? HeadlessPost(WM_CLOSE) : HeadlessPressKey(VK_ESCAPE); });
    EXPECT_EQ(RunProgram(), 0);
    Calls calls = HeadlessCalls();
    std::erase_if(calls, [](const std::string& call) { return call.starts_with("DefWindowProcA"); });
    ASSERT_GE(calls.size(), 8u);
    EXPECT_EQ(Calls(calls.end() - 8, calls.end()),
              (Calls{CallText(PlatformCall::ReleaseSurface, "primary"), CallText(PlatformCall::RestoreDisplayMode),
                     CallText(PlatformCall::SetCooperativeLevel, "window", Hex{DDSCL_NORMAL}),
                     CallText(PlatformCall::ReleaseDisplay), CallText(PlatformCall::DestroyWindow, "window"),
                     CallText(PlatformCall::FreeLibrary, "set"), CallText(PlatformCall::BASS_Free),
                     CallText(PlatformCall::ExitProcess, 0u)}));
    EXPECT_EQ(HeadlessElapsedMs(), 112u) << "ends in the first frame after the key";
  }
}

TEST(Run, APictureWithoutMemoryRendersBlack) {
  EnterShowFolder();
  FailPictureAllocations = true;
  std::vector<std::uint32_t> samples;
  ResetAll({.Positions = {PackedPosition(0, 1)}, .OnFlip = [&](const HeadlessFrame& frame) {
              if (frame.Index == 70) {
                samples = SampledFrame(frame);
                HeadlessStop();
              }
            }});
  RunProgram();
  FailPictureAllocations = false;
  EXPECT_EQ(ShowPictures[0], nullptr);
  EXPECT_EQ(samples, std::vector<std::uint32_t>(samples.size(), 0u));
}

TEST(Run, TheClockMayWrapDuringTheShow) {
  EnterShowFolder();
  std::uint32_t level = 0;
  ResetAll({.StartTick = 0xFFFFFF00, .Positions = {PackedPosition(0, 1)}, .OnFlip = [&](const HeadlessFrame& frame) {
              if (frame.Index == 31) {
                level = ShowPictures[0]->Level;
                HeadlessStop();
              }
            }});
  RunProgram();
  EXPECT_EQ(level, 31u * 16 * 256 / 1000);
}

}  // namespace
