// Whole runs of the program on the headless host.
#include <gtest/gtest.h>

#include <new>

#include "show/show.h"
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

constexpr std::uint32_t At(std::uint32_t order, std::uint32_t row) { return order | row << 16; }

TEST(Run, StartsUpInOrder) {
  EnterShowFolder();
  ResetAll({.Positions = {At(0, 0)}, .OnFlip = [](const HeadlessFrame&) { HeadlessStop(); }, .RecordCalls = true});
  EXPECT_EQ(RunProgram(), HeadlessStopped);
  Calls calls = HeadlessCalls();
  auto start = std::find(calls.begin(), calls.end(), "GetPixelFormat(32)");
  ASSERT_NE(start, calls.end());
  Calls afterDisplay(start + 1, start + 14);
  EXPECT_EQ(afterDisplay,
            (Calls{"GetForegroundWindow()", "BASS_Init(-1,44100,0,window)",
                   "BASS_MusicLoad(0,data/sulvane.mo3,0,0,1)", "BASS_Start()", "BASS_MusicPlayEx(1,0,-1,1)",
                   "GetAsyncKeyState(0xD)", "GetAsyncKeyState(0x20)", "GetTickCount()",
                   // the first frame
                   "GetTickCount()", "BASS_ChannelGetPosition(1)", "GetAsyncKeyState(0x20)",
                   "PeekMessageA(window,0,0,1)", "Restore()"}));
  for (int index = 0; index < ShowPictureCount; ++index) {
    ASSERT_NE(ShowPictures[index], nullptr);
    EXPECT_NEAR(int(ShowPictures[index]->Pixels[0] >> 16 & 0xFF), 40 + 15 * index, 3)
        << "picture " << index << " is its own file";
  }
  EXPECT_NE(MenuPicture, nullptr);
}

TEST(Run, ADisplayThatCannotBeSetUpEndsWithOneBeforeAnythingElse) {
  EnterShowFolder();
  ResetAll({.DirectDrawPresent = false, .RecordCalls = true});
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
    for (std::uint32_t row = 0; row < 128; ++row) positions.insert(positions.end(), 3, At(order, row));
  }
  positions.push_back(At(13, 0));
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

TEST(Run, EscapeOrCloseShutsDownInOrder) {
  EnterShowFolder();
  for (std::uint32_t ending : {WM_KEYDOWN, WM_CLOSE}) {
    ResetAll({.Positions = {At(0, 5)}, .RecordCalls = true});
    HeadlessAt(100, [ending] { ending == WM_CLOSE ? HeadlessPost(WM_CLOSE) : HeadlessPressKey(VK_ESCAPE); });
    EXPECT_EQ(RunProgram(), 0);
    Calls calls = HeadlessCalls();
    ASSERT_GE(calls.size(), 8u);
    EXPECT_EQ(Calls(calls.end() - 8, calls.end()),
              (Calls{"Release(primary)", "RestoreDisplayMode()", "SetCooperativeLevel(window,0x8)",
                     "Release(display)", "DestroyWindow()", "FreeLibrary()", "BASS_Free()", "ExitProcess(0)"}));
    EXPECT_EQ(HeadlessElapsedMs(), 112u) << "ends in the first frame after the key";
  }
}

TEST(Run, APictureWithoutMemoryRendersBlack) {
  EnterShowFolder();
  FailPictureAllocations = true;
  std::vector<std::uint32_t> samples;
  ResetAll({.Positions = {At(0, 1)}, .OnFlip = [&](const HeadlessFrame& frame) {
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
  ResetAll({.StartTick = 0xFFFFFF00, .Positions = {At(0, 1)}, .OnFlip = [&](const HeadlessFrame& frame) {
              if (frame.Index == 31) {
                level = ShowPictures[0]->Level;
                HeadlessStop();
              }
            }});
  RunProgram();
  EXPECT_EQ(level, 31u * 16 * 256 / 1000);
}

}  // namespace
