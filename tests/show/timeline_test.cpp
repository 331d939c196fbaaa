#include <gtest/gtest.h>

#include <new>

#include "display/display.h"
#include "platform/sound.h"
#include "show/show.h"
#include "support/program_state.h"

namespace {

// Runs the show over `positions`, one a frame, and stops after `frames` frames; `beforeStart`
// runs on the fresh host before the program starts.
int RunFrames(std::vector<std::uint32_t> positions, int frames, HeadlessConfig config = {},
              const std::function<void()>& beforeStart = {}) {
  EnterShowFolder();
  config.Positions = std::move(positions);
  auto onFlip = config.OnFlip;
  config.OnFlip = [onFlip, frames](const HeadlessFrame& frame) {
    if (onFlip) onFlip(frame);
    if (frame.Index + 1 >= frames) HeadlessStop();
  };
  ResetAll(std::move(config));
  if (beforeStart) beforeStart();
  return RunProgram();
}

TEST(RowPassed, RangeSinceThePreviousFrame) {
  struct {
    std::uint32_t previous, current, target;
    int passed;
    std::uint32_t previousAfter;
  } cases[] = {
      {0, 0, 1, 0, 0},      {0, 1, 1, 1, 0},       {1, 1, 1, 1, 1},     {1, 2, 1, 1, 1},
      {2, 3, 1, 0, 2},      {104, 108, 106, 1, 104}, {127, 0, 0, 1, 0},  // the row fell: 0..0
      {126, 3, 1, 1, 0},    {60, 70, 1, 0, 60},    {47, 47, 48, 0, 47}, {0, 0xFFFF, 106, 1, 0},
  };
  for (const auto& c : cases) {
    PreviousRow = c.previous;
    CurrentRow = c.current;
    EXPECT_EQ(RowPassed(c.target), c.passed) << c.previous << ".." << c.current << " vs " << c.target;
    EXPECT_EQ(PreviousRow, c.previousAfter);
  }
}

TEST(RowPassed, AFallStaysSeenByTheLaterTestsOfTheFrame) {
  PreviousRow = 120;
  CurrentRow = 50;
  EXPECT_EQ(RowPassed(1), 1);
  EXPECT_EQ(RowPassed(48), 1);
  EXPECT_EQ(RowPassed(106), 0);
}

// The cues fall at the same fractions of a pattern of any length, rounded down; where the
// length is unknown (0), at those of 128 rows.
TEST(CueRow, TheSameFractionsOfPatternsOfAnyLength) {
  struct {
    std::uint32_t patternRows, row, cue;
  } cases[] = {{0, 48, 48},    {0, 106, 106},   {128, 106, 106}, {64, 48, 24},  {64, 106, 53},
               {256, 48, 96},  {256, 106, 212}, {96, 48, 36},    {96, 106, 79},  // 79.5
               {200, 106, 165}, {1, 106, 0}};
  for (const auto& c : cases) {
    PatternRows = c.patternRows;
    EXPECT_EQ(CueRow(c.row), c.cue) << "row " << c.row << " of 128 in " << c.patternRows;
  }
  PatternRows = 0;
}

// When each picture's fades began, as frames (frame k runs at ShowTime 16 k); -1 for none.
struct FadeStarts {
  int fadeIn, fadeOut;
};

FadeStarts StartsOf(int index) {
  const Picture& picture = *ShowPictures[index];
  auto frameOf = [](std::uint32_t active, std::uint32_t start) { return active ? int(start / 16) : -1; };
  return {frameOf(picture.FadeInActive, picture.FadeInStart), frameOf(picture.FadeOutActive, picture.FadeOutStart)};
}

TEST(Timeline, FadesStartAtTheirRows) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> positions;
    int picture;
    FadeStarts expected;
  } cases[] = {
      {"rows 0,1,1,1,2,3", {PackedPosition(0, 0), PackedPosition(0, 1), PackedPosition(0, 1), PackedPosition(0, 1), PackedPosition(0, 2), PackedPosition(0, 3)}, 0, {1, -1}},
      {"first frame already past row 1", {PackedPosition(0, 5), PackedPosition(0, 6)}, 0, {0, -1}},
      {"a frame from row 104 to 108", {PackedPosition(2, 100), PackedPosition(2, 104), PackedPosition(2, 108)}, 2, {0, 2}},
      {"order 3 row 127 to order 4 row 0, then 1", {PackedPosition(3, 127), PackedPosition(4, 0), PackedPosition(4, 1)}, 4, {2, -1}},
      {"order 3 row 126 to order 4 row 3", {PackedPosition(3, 126), PackedPosition(4, 3)}, 4, {1, -1}},
      {"order 3 row 60 to order 4 row 70: no fall, no fade-in",
       {PackedPosition(3, 60), PackedPosition(4, 70), PackedPosition(4, 106)}, 4, {-1, 2}},
      {"a position that stays at 0", {0}, 0, {-1, -1}},
  };
  for (const Case& c : cases) {
    RunFrames(c.positions, int(c.positions.size()) + 2);
    FadeStarts starts = StartsOf(c.picture);
    EXPECT_EQ(starts.fadeIn, c.expected.fadeIn) << c.name;
    EXPECT_EQ(starts.fadeOut, c.expected.fadeOut) << c.name;
  }
}

TEST(Timeline, ARowHeldPastAFadeStartsItAgain) {
  std::vector<std::uint32_t> positions(100, PackedPosition(0, 1));
  positions[0] = PackedPosition(0, 0);
  std::vector<std::uint32_t> levels;
  RunFrames(positions, 70, {.OnFlip = [&](const HeadlessFrame&) { levels.push_back(ShowPictures[0]->Level); }});
  // Started at frame 1 (16 ms); at 1024 ms its time has run out, so the frame's own call of
  // FadeIn starts it again.
  EXPECT_EQ(levels[63], 253u);
  EXPECT_EQ(levels[64], 0u);
  EXPECT_EQ(levels[65], 4u);
  EXPECT_EQ(ShowPictures[0]->FadeInStart, 64u * 16);
}

TEST(Timeline, TheNextPictureIsRenderedAtRow48) {
  // The next picture was faded in by an earlier pass of its own order; this order reaches row
  // 48 later. Its fade began at 16 ms; its level moves only in frames that render it.
  for (std::uint32_t order : {0u, 11u}) {
    std::vector<std::uint32_t> levels;
    std::vector<std::uint32_t> positions = {PackedPosition(order + 1, 0), PackedPosition(order + 1, 1),
                                            PackedPosition(order, 0),     PackedPosition(order, 47),
                                            PackedPosition(order, 48),    PackedPosition(order, 49),
                                            PackedPosition(order, 50)};
    RunFrames(positions, 8, {.OnFlip = [&](const HeadlessFrame&) { levels.push_back(ShowPictures[order + 1]->Level); }});
    EXPECT_EQ(levels, (std::vector<std::uint32_t>{0, 0, 0, 0, 12, 16, 16, 16})) << "order " << order;
  }

  // Order 12 has no next picture: nothing but the current one is rendered at row 48.
  RunFrames({PackedPosition(12, 47), PackedPosition(12, 48)}, 3);
  for (int index = 0; index < 12; ++index) EXPECT_EQ(ShowPictures[index]->Level, 0u);
}

// At row 48 the next picture's render is overwritten by the current picture at its steady
// level: those frames are the one on show, not a change.
TEST(Timeline, TheFrameOverTheNextPicturesRenderIsTheOneOnShow) {
  std::vector<std::uint32_t> positions(80, PackedPosition(0, 2));
  positions[0] = PackedPosition(0, 0);
  positions[1] = PackedPosition(0, 1);
  for (std::uint32_t row : {47u, 48u, 48u, 48u, 49u}) positions.push_back(PackedPosition(0, row));
  std::vector<std::uint64_t> changes;
  std::vector<std::uint32_t> levels;
  RunFrames(positions, 85, {.OnFlip = [&](const HeadlessFrame&) {
              changes.push_back(FrameBufferChanges);
              levels.push_back(ShowPictures[0]->Level);
            }});
  ASSERT_EQ(changes.size(), 85u);
  EXPECT_EQ(levels[80], FullLevel) << "the fade-in has ended";
  for (int frame = 81; frame < 85; ++frame) EXPECT_EQ(changes[frame], changes[80]) << "frame " << frame;
  EXPECT_NE(changes[80], changes[2]) << "the fade-in's frames are changes";
}

TEST(Timeline, OrderThirteenHandsOverWithoutTouchingTheFrame) {
  std::vector<std::uint32_t> levels;
  int menuFrame = -1;
  std::vector<std::uint32_t> firstPixel;
  RunFrames({PackedPosition(0, 0), PackedPosition(0, 1), PackedPosition(0, 40), PackedPosition(13, 0), PackedPosition(0, 1)}, 8, {.OnFlip = [&](const HeadlessFrame& frame) {
               firstPixel.push_back(HeadlessPixel(frame, 320, 240));
               if (CurrentIndex == FirstMenuEntry && menuFrame < 0) menuFrame = frame.Index;
             }});
  EXPECT_EQ(menuFrame, 3);
  EXPECT_EQ(firstPixel[3], firstPixel[2]) << "no picture operation in the frame of order 13";
  EXPECT_EQ(ShowPictures[0]->FadeOutActive, 0u) << "no fade-out at the hand-over";
  EXPECT_EQ(CurrentIndex, FirstMenuEntry) << "order 0 later does not bring the timeline back";
}

TEST(Timeline, SpaceOrOrderThirteenHandsOverAfterComposingItsFrame) {
  struct Case {
    const char* name;
    std::function<void()> beforeStart;
    std::function<void(int frame)> atFlip;
    int menuFrame;     // the frame in which the hand-over happened
    bool keyPending;   // Enter, Up or Down after that frame: presses made for the show are forgotten
  } cases[] = {
      {"Space with Enter in frame 1", {},
       [](int frame) {
         if (frame == 0) HeadlessPressKey(VK_SPACE), HeadlessPressKey(VK_RETURN);
       },
       1, false},
      {"order 13 with Enter pending", {}, [](int frame) { if (frame == 1) HeadlessPressKey(VK_RETURN); }, 3, false},
      {"order 13 with Up and Down pending", {},
       [](int frame) {
         if (frame == 1) HeadlessPressKey(VK_UP), HeadlessPressKey(VK_DOWN);
       },
       3, false},
      {"Space and order 13 together", {},
       [](int frame) {
         if (frame == 2) HeadlessPressKey(VK_SPACE), HeadlessPressKey(VK_RETURN);
       },
       3, false},
      {"Space pressed while loading", [] { HeadlessPressKey(VK_SPACE); }, {}, 3, false},
      {"Space held from the start: pressed while loading", [] { HeadlessKeyDown(VK_SPACE); }, {}, 3, false},
  };
  for (const Case& c : cases) {
    int menuFrame = -1;
    bool keyPending = false;
    HeadlessConfig config;
    config.OnFlip = [&](const HeadlessFrame& frame) {
      if (CurrentIndex == FirstMenuEntry) {
        menuFrame = frame.Index;
        keyPending = GetAsyncKeyState(VK_RETURN) || GetAsyncKeyState(VK_UP) || GetAsyncKeyState(VK_DOWN);
        HeadlessStop();
      }
      if (c.atFlip) c.atFlip(frame.Index);
    };
    RunFrames({PackedPosition(0, 1), PackedPosition(0, 2), PackedPosition(0, 3), PackedPosition(13, 0)}, 6, config, c.beforeStart);
    EXPECT_EQ(menuFrame, c.menuFrame) << c.name;
    EXPECT_EQ(keyPending, c.keyPending) << c.name;
  }
}

}  // namespace
