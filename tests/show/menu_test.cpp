#include "show/menu.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/sound.h"
#include "show/show.h"
#include "support/program_state.h"

namespace {

// Frames are 16 ms apart. A transition then makes 64 passes, the last one 1008 ms in and
// black; the main loop presents that black frame once more, and the arriving picture shows
// from the frame after. Counted from a transition's first pass:
constexpr std::uint32_t FlipMs = 16;
constexpr int LastPass = 63;
constexpr int BlackAgain = LastPass + 1;
constexpr int Arrived = LastPass + 2;  // also the frames that a transition takes in all

// The level of a fade `ms` into it, as a render computes it.
constexpr std::uint32_t FadeLevelAt(std::uint32_t ms) { return ms * 256 / 1000; }

// The marker as the user sees it: 0x00FFFFBF over columns 87 to 92 and, for entry i, rows
// 24 i + 17 to 24 i + 22 (65 to 70 for entry 2, 305 to 310 for entry 12).
constexpr std::uint32_t Marker = 0x00FFFFBF;

// The entry whose marker a frame shows: -1 for none, -2 for a marker off the entries' rows.
int MarkedEntry(const HeadlessFrame& frame) {
  for (int y = 0; y < FrameHeight; ++y) {
    if (HeadlessPixel(frame, 87, y) == Marker) return (y - 17) % 24 == 0 ? (y - 17) / 24 : -2;
  }
  return -1;
}

struct Seen {
  int markedEntry;
  std::int32_t index;
  std::uint32_t viewing;
  std::uint64_t elapsedMs;
  std::vector<std::uint32_t> samples;
  std::uint64_t changes;  // FrameBufferChanges at the flip
};

// Runs the show straight into the menu (order 13 in the first frame, unless `config` says
// otherwise) for `flips` flips; `script[k]` runs after flip k, so its keys reach the frames
// that follow.
std::vector<Seen> RunMenu(int flips, std::map<int, std::function<void()>> script,
                          HeadlessConfig config = {.Positions = {PackedPosition(13, 0)}}) {
  EnterShowFolder();
  std::vector<Seen> seen;
  config.OnFlip = [&](const HeadlessFrame& frame) {
    seen.push_back({MarkedEntry(frame), CurrentIndex, Viewing, frame.ElapsedMs, SampledFrame(frame), FrameBufferChanges});
    if (auto step = script.find(frame.Index); step != script.end()) step->second();
    if (frame.Index + 1 >= flips) HeadlessStop();
  };
  ResetAll(config);
  RunProgram();
  return seen;
}

TEST(Menu, FirstFrameShowsTheMarkerAtFullColourOverABlackMenu) {
  EnterShowFolder();
  std::vector<HeadlessFrame> frames;
  ResetAll({.Positions = {PackedPosition(13, 0)}, .OnFlip = [](const HeadlessFrame& frame) {
              if (frame.Index == 1) HeadlessStop();
            }, .KeepFrames = true});
  RunProgram();
  ASSERT_EQ(HeadlessFrames().size(), 2u);
  const HeadlessFrame& frame = HeadlessFrames()[1];
  for (int y = 60; y < 76; ++y) {
    for (int x = 82; x < 98; ++x) {
      bool inSquare = y >= 65 && y <= 70 && x >= 87 && x <= 92;
      EXPECT_EQ(HeadlessPixel(frame, x, y), inSquare ? Marker : 0u) << x << "," << y;
    }
  }
  EXPECT_EQ(MenuPicture->FadeInActive, 1u);
  EXPECT_EQ(MenuFadeStarted, 1u);
}

TEST(Menu, DrawMarkerCoversSixBySixWholePixels) {
  std::fill_n(FrameBuffer, FramePixelCount(), 0x12345678u);
  DrawMarker(308, 90);
  int covered = 0;
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x = 0; x < FrameWidth; ++x) {
      bool inSquare = y >= 305 && y <= 310 && x >= 87 && x <= 92;
      covered += inSquare;
      ASSERT_EQ(FrameBuffer[y * FrameWidth + x], inSquare ? Marker : 0x12345678u) << x << "," << y;
    }
  }
  EXPECT_EQ(covered, 36);
}

TEST(Menu, UpAndDownMoveTheSelectionWithinTwoToTwelve) {
  struct Case {
    const char* name;
    std::map<int, std::function<void()>> script;
    int flips;
    std::vector<std::int32_t> indexes;  // CurrentIndex at flips 1, 2, ...
  } cases[] = {
      {"Up on entry 2", {{1, [] { HeadlessPressKey(VK_UP); }}}, 4, {2, 2, 2}},
      {"a short Down press counts once", {{1, [] { HeadlessPressKey(VK_DOWN); }}}, 4, {2, 3, 3}},
      {"Up and Down together cancel",
       {{1, [] { HeadlessPressKey(VK_DOWN); }}, {2, [] { HeadlessPressKey(VK_UP), HeadlessPressKey(VK_DOWN); }}},
       5, {2, 3, 3, 3}},
      {"Down pressed and released ten times from entry 2 stops at 12",
       {{1, [] { for (int i = 0; i < 10; ++i) HeadlessPressKey(VK_DOWN); }}, {2, [] { HeadlessPressKey(VK_DOWN); }}},
       4, {2, 3, 4}},
  };
  for (const Case& c : cases) {
    std::vector<Seen> seen = RunMenu(c.flips, c.script);
    std::vector<std::int32_t> indexes;
    for (std::size_t flip = 1; flip < seen.size(); ++flip) {
      indexes.push_back(seen[flip].index);
      // The marker shows the selection as it stood before the frame's keys.
      EXPECT_EQ(seen[flip].markedEntry, seen[flip - 1].index) << c.name << ", flip " << flip;
    }
    EXPECT_EQ(indexes, c.indexes) << c.name;
  }
}

// Once the menu has faded in its picture stays at one level, and the marker still moves.
TEST(Menu, TheMarkerMovesOverTheMenuAtFullBrightness) {
  constexpr int FadedIn = 70;  // flips; a fade takes 1000 ms of 16 ms frames
  std::vector<Seen> seen = RunMenu(FadedIn + 3, {{FadedIn, [] { HeadlessPressKey(VK_DOWN); }}});
  EXPECT_EQ(seen[FadedIn].markedEntry, 2);
  EXPECT_EQ(seen[FadedIn + 2].markedEntry, 3);
}

// Once faded in, the menu is drawn again only when its marker moves, and then once.
TEST(Menu, TheSteadyMenuIsDrawnOnlyWhenTheMarkerMoves) {
  constexpr int FadedIn = 70;
  std::vector<Seen> seen = RunMenu(FadedIn + 8, {{FadedIn + 3, [] { HeadlessPressKey(VK_DOWN); }}});
  for (int flip = FadedIn + 1; flip <= FadedIn + 3; ++flip) EXPECT_EQ(seen[flip].changes, seen[FadedIn].changes) << flip;
  EXPECT_EQ(seen[FadedIn + 5].markedEntry, 3);
  EXPECT_NE(seen[FadedIn + 5].changes, seen[FadedIn].changes);
  for (int flip = FadedIn + 6; flip <= FadedIn + 7; ++flip) EXPECT_EQ(seen[flip].changes, seen[FadedIn + 5].changes) << flip;
}

// One press is one step whatever its length below the desktop's repeat delay (500 ms by
// default, then 30 repeats a second: one every 33 ms); held longer, the key steps at the repeat
// rate, never once a frame. Down is held from 112 ms, then Up from 224 ms after Down's release;
// times are multiples of every frame step tried.
TEST(Menu, APressIsOneStepAndAHeldKeyStepsAtTheRepeatRate) {
  EnterShowFolder();
  struct {
    std::uint64_t downMs, upMs;  // how long each is held
    std::int32_t entry;
  } cases[] = {{112, 0, 3}, {448, 0, 3},
               {672, 0, 9},        // repeats at 500, 533, ..., 665
               {1008, 112, 11},    // Down to 12, one step up
               {1008, 672, 5}};    // seven steps up
  for (std::uint32_t flipMs : {16u, 7u, 4u}) {
    for (const auto& c : cases) {
      const std::uint64_t upFrom = 112 + c.downMs + 224;
      ResetAll({.FlipMs = flipMs, .StopAfterMs = upFrom + c.upMs + 336, .Positions = {PackedPosition(13, 0)}});
      HeadlessAt(112, [] { HeadlessKeyDown(VK_DOWN); });
      HeadlessAt(112 + c.downMs, [] { HeadlessKeyUp(VK_DOWN); });
      if (c.upMs) {
        HeadlessAt(upFrom, [] { HeadlessKeyDown(VK_UP); });
        HeadlessAt(upFrom + c.upMs, [] { HeadlessKeyUp(VK_UP); });
      }
      RunProgram();
      EXPECT_EQ(CurrentIndex, c.entry) << "Down held " << c.downMs << " ms, Up " << c.upMs << " ms, at " << flipMs
                                       << " ms a frame";
    }
  }
}

// Enter held for seconds, through the desktop's auto-repeat, makes one transition: held in the
// menu, into the viewer; held in the viewer (after a press opened it), back to the menu.
TEST(Menu, HeldEnterMakesOneTransition) {
  struct {
    const char* where;
    bool pressFirst;
    int transitions;
  } cases[] = {{"in the menu", false, 1}, {"in the viewer", true, 2}};
  for (std::uint32_t flipMs : {16u, 7u, 4u}) {
    for (const auto& c : cases) {
      EnterShowFolder();
      std::vector<std::uint32_t> viewing;
      ResetAll({.FlipMs = flipMs, .StopAfterMs = 3500, .Positions = {PackedPosition(13, 0)},
                .OnFlip = [&](const HeadlessFrame&) { viewing.push_back(Viewing); }});
      if (c.pressFirst) HeadlessAt(112, [] { HeadlessPressKey(VK_RETURN); });
      HeadlessAt(c.pressFirst ? 2016 : 112, [] { HeadlessKeyDown(VK_RETURN); });
      RunProgram();
      int transitions = 0;
      for (std::size_t flip = 1; flip < viewing.size(); ++flip) transitions += viewing[flip] != viewing[flip - 1];
      EXPECT_EQ(transitions, c.transitions) << "Enter held " << c.where << " at " << flipMs << " ms a frame";
    }
  }
}

TEST(Menu, EnterFadesThroughBlackToTheChosenPictureAndBack) {
  // Flip 1 is the first menu frame; Up and Enter reach frame 200 together (the menu has
  // long faded in): the marker frame is never shown, the transition presents its own.
  std::vector<Seen> seen = RunMenu(400, {{1, [] { HeadlessPressKey(VK_DOWN); }},
                                         {2, [] { HeadlessPressKey(VK_DOWN); }},
                                         {3, [] { HeadlessPressKey(VK_DOWN); }},
                                         {199, [] { HeadlessPressKey(VK_UP), HeadlessPressKey(VK_RETURN); }},
                                         {330, [] { HeadlessPressKey(VK_RETURN); }}});
  const int enter = 200, back = 331;
  EXPECT_EQ(seen[enter - 1].index, 5);
  EXPECT_EQ(seen[enter].index, 4) << "Up and Enter together open the entry above";
  EXPECT_EQ(seen[enter].samples, SampledPicture(*MenuPicture, 256)) << "first pass: full, no marker";
  EXPECT_EQ(seen[enter + 31].samples, SampledPicture(*MenuPicture, 256 - FadeLevelAt(31 * FlipMs)));
  EXPECT_EQ(seen[enter + LastPass].samples, SampledPicture(*MenuPicture, 0)) << "the last pass is black";
  EXPECT_EQ(seen[enter + LastPass].elapsedMs - seen[enter].elapsedMs, LastPass * FlipMs);
  EXPECT_EQ(seen[enter + BlackAgain].samples, SampledPicture(*MenuPicture, 0)) << "presented once more";
  EXPECT_EQ(ShowPictures[4]->FadeInStart, seen[enter + LastPass].elapsedMs) << "at the last pass";
  EXPECT_EQ(seen[enter + Arrived].samples, SampledPicture(*ShowPictures[4], FadeLevelAt(2 * FlipMs)));
  EXPECT_EQ(seen[enter + Arrived].markedEntry, -1);
  EXPECT_EQ(seen[back - 2].samples, SampledPicture(*ShowPictures[4], 256));
  // Enter in the viewer: the picture fades out, the menu fades in with the marker on 4.
  EXPECT_EQ(seen[back].samples, SampledPicture(*ShowPictures[4], 256));
  EXPECT_EQ(seen[back + LastPass].samples, SampledPicture(*ShowPictures[4], 0));
  EXPECT_EQ(seen[back + Arrived].viewing, 0u);
  EXPECT_EQ(seen[back + Arrived].markedEntry, 4);
}

TEST(Menu, TheLastPassOfATransitionIsTheFirstOneSecondIn) {
  EnterShowFolder();
  struct {
    std::uint32_t flipMs, lastPass;
  } cases[] = {{16, 1008}, {20, 1000}, {7, 1001}};
  for (const auto& c : cases) {
    HeadlessConfig config{.FlipMs = c.flipMs, .Positions = {PackedPosition(13, 0)}};
    config.OnFlip = [](const HeadlessFrame& frame) {
      if (frame.Index == 1) HeadlessPressKey(VK_RETURN);
      if (frame.Index == 300) HeadlessStop();
    };
    ResetAll(config);
    RunProgram();
    EXPECT_EQ(ShowPictures[2]->FadeInStart - TransitionStart, c.lastPass) << c.flipMs << " ms a frame";
  }
}

// At 20 ms a frame a transition's last pass is exactly one second in, where the leaving
// picture's fade-out has reached black without ending; the menu, back after the picture,
// fades in from its first frame all the same.
TEST(Menu, TheMenuFadesInAgainAfterATransitionEndingOnTheSecond) {
  constexpr std::uint32_t Flip20 = 20;
  constexpr int Arrived20 = 1000 / Flip20 + 2;
  const int enter = 2, back = 101;
  std::vector<Seen> seen = RunMenu(back + Arrived20 + 1, {{enter - 1, [] { HeadlessPressKey(VK_RETURN); }},
                                                          {back - 1, [] { HeadlessPressKey(VK_RETURN); }}},
                                   {.FlipMs = Flip20, .Positions = {PackedPosition(13, 0)}});
  EXPECT_EQ(seen[enter + Arrived20].samples, SampledPicture(*ShowPictures[2], FadeLevelAt(2 * Flip20)));
  EXPECT_EQ(seen[back + Arrived20].viewing, 0u);
  EXPECT_EQ(seen[back + Arrived20].samples, SampledPicture(*MenuPicture, FadeLevelAt(2 * Flip20)));
}

// Space in the middle of the show opens the menu on entry 2 whatever the order, and an Enter
// pressed for the show (here with Space) opens no picture there.
TEST(Menu, SpaceOpensTheMenuOnEntryTwoAndForgetsTheShowsEnter) {
  std::vector<Seen> seen = RunMenu(12, {{2, [] { HeadlessPressKey(VK_SPACE), HeadlessPressKey(VK_RETURN); }}},
                                   {.Positions = {PackedPosition(7, 10)}});
  EXPECT_EQ(seen[3].markedEntry, -1) << "frame 3 hands over";
  EXPECT_EQ(seen[4].markedEntry, 2) << "the first menu frame";
  EXPECT_EQ(seen[11].markedEntry, 2);
  EXPECT_EQ(seen[11].viewing, 0u);
}

TEST(Menu, EnterWhileTheMenuFadesInStartsFromFullBrightness) {
  std::vector<Seen> seen = RunMenu(4, {{2, [] { HeadlessPressKey(VK_RETURN); }}});
  EXPECT_EQ(seen[2].samples, SampledPicture(*MenuPicture, FadeLevelAt(FlipMs)));
  EXPECT_EQ(seen[3].samples, SampledPicture(*MenuPicture, 256));
}

TEST(Menu, KeysDuringATransitionOrTheViewerCountOnce) {
  // Enter during the transition into the viewer counts in the first frame after it; Up
  // pressed twice while viewing moves the selection by one on the return.
  std::vector<Seen> seen = RunMenu(200, {{1, [] { HeadlessPressKey(VK_DOWN), HeadlessPressKey(VK_RETURN); }},
                                         {20, [] { HeadlessPressKey(VK_RETURN); }},
                                         {40, [] { HeadlessPressKey(VK_UP); }},
                                         {50, [] { HeadlessPressKey(VK_UP); }}});
  const int enter = 2, enterAgain = enter + Arrived;  // the first passes of the two transitions
  EXPECT_EQ(seen[enterAgain - 1].viewing, 1u);
  EXPECT_EQ(seen[enterAgain].samples, SampledPicture(*ShowPictures[3], 256)) << "going back at once";
  EXPECT_EQ(seen[enterAgain + Arrived].viewing, 0u);
  EXPECT_EQ(seen[enterAgain + Arrived].index, 2);
  EXPECT_EQ(seen[enterAgain + Arrived + 1].markedEntry, 2);
}

TEST(Menu, EscapeEndsTheProgramInTheMiddleOfATransition) {
  EnterShowFolder();
  HeadlessConfig config{.Positions = {PackedPosition(13, 0)}};
  config.OnFlip = [](const HeadlessFrame& frame) {
    if (frame.Index == 1) HeadlessPressKey(VK_RETURN);
  };
  for (std::uint32_t ending : {WM_KEYDOWN, WM_CLOSE}) {
    ResetAll(config);
    // After flip 20, in the middle of the transition that began with flip 2.
    HeadlessAt(21 * FlipMs, [ending] { ending == WM_CLOSE ? HeadlessPost(WM_CLOSE) : HeadlessPressKey(VK_ESCAPE); });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(HeadlessFlipCount(), 21);
    EXPECT_EQ(Viewing, 1u);
  }
}

TEST(Menu, AWholeShowIntoTheMenuAPictureAndBack) {
  EnterShowFolder();
  // Thirteen orders of 32 frames (4 rows a frame), then order 13. Timeline frames last
  // 260 ms, so that every fade ends within its order as with the real music; menu frames 16 ms.
  std::vector<std::uint32_t> positions;
  for (std::uint32_t order = 0; order < 13; ++order) {
    for (std::uint32_t row = 0; row < 128; row += 4) positions.push_back(PackedPosition(order, row));
  }
  positions.push_back(PackedPosition(13, 0));
  struct Way {
    const char* name;
    int spaceAfterFlip;  // -1: the music hands over
    int menuFlip;  // the first menu frame
  } ways[] = {{"by order 13", -1, 13 * 32 + 1}, {"by Space", 35, 37}};
  for (const Way& way : ways) {
    int menuFlip = -1;
    std::map<int, Seen> seen;
    HeadlessConfig config{.FlipMs = 260, .Positions = positions};
    config.OnFlip = [&](const HeadlessFrame& frame) {
      int flip = frame.Index;
      if (menuFlip < 0 && MenuFadeStarted) {
        menuFlip = flip;
        HeadlessSetFlipMs(16);
      }
      seen[flip] = {MarkedEntry(frame), CurrentIndex, Viewing, frame.ElapsedMs, SampledFrame(frame), FrameBufferChanges};
      if (flip == way.spaceAfterFlip) HeadlessPressKey(VK_SPACE);
      if (menuFlip < 0) return;
      int sinceMenu = flip - menuFlip;
      if (sinceMenu == 70) HeadlessPressKey(VK_DOWN);
      if (sinceMenu == 72) HeadlessPressKey(VK_RETURN);  // transition: flips +73 to +136
      if (sinceMenu == 210) HeadlessPressKey(VK_RETURN);  // back: flips +211 to +274
      if (sinceMenu == 350) HeadlessPressKey(VK_ESCAPE);
    };
    ResetAll(config);
    EXPECT_EQ(RunProgram(), 0) << way.name;
    ASSERT_EQ(menuFlip, way.menuFlip) << way.name;
    // Order 1 is on show from flip 32; its fade-in began with the flip of rows 0 to 4.
    EXPECT_EQ(seen[36].samples, SampledPicture(*ShowPictures[1], 3 * 260 * 256 / 1000)) << way.name;
    const Seen& menu = seen[menuFlip + 70];
    EXPECT_EQ(menu.markedEntry, 2) << way.name;
    EXPECT_EQ(menu.samples, SampledPicture(*MenuPicture, 256)) << way.name;
    EXPECT_EQ(seen[menuFlip + 72].markedEntry, 3) << way.name;
    EXPECT_EQ(seen[menuFlip + 136].samples, SampledPicture(*MenuPicture, 0)) << way.name;
    EXPECT_EQ(seen[menuFlip + 205].samples, SampledPicture(*ShowPictures[3], 256)) << way.name;
    EXPECT_EQ(seen[menuFlip + 274].samples, SampledPicture(*ShowPictures[3], 0)) << way.name;
    EXPECT_EQ(seen[menuFlip + 345].samples, SampledPicture(*MenuPicture, 256)) << way.name;
    EXPECT_EQ(seen[menuFlip + 345].markedEntry, 3) << way.name;
    EXPECT_EQ(HeadlessFlipCount(), menuFlip + 351) << way.name;
  }
}

// ---- presses of the pointer (a click or a tap) ----

std::function<void()> PressAt(int x, int y) {
  return [x, y] { HeadlessPointerPress(x, y); };
}

// Entry i holds the rows of its step around its marker's row 24 i + 20, from 24 i + 8 to
// 24 i + 31, across the whole frame.
TEST(MenuPress, FindsTheDefaultMenusEntryByItsRows) {
  RunMenu(2, {});
  for (std::int32_t entry = FirstMenuEntry; entry <= LastMenuEntry; ++entry) {
    for (int y : {MarkerRow(entry) - 12, MarkerRow(entry), MarkerRow(entry) + 11}) {
      for (int x : {0, MarkerColumn, 400, 639}) EXPECT_EQ(MenuEntryAt(x, y), entry) << x << "," << y;
    }
  }
  struct {
    int y;
    std::int32_t entry;
  } edges[] = {{0, NoMenuEntry}, {55, NoMenuEntry}, {56, 2}, {79, 2}, {80, 3}, {319, 12}, {320, NoMenuEntry},
               {479, NoMenuEntry}};
  for (const auto& edge : edges) EXPECT_EQ(MenuEntryAt(MarkerColumn, edge.y), edge.entry) << "row " << edge.y;
}

// A press acts where it was made: on an entry of the menu it opens that entry, on the chosen
// picture it leads back to the menu; elsewhere, during a fade, or in the show before the menu,
// it does nothing. The screen may be larger than the frame, which then lies in its middle.
TEST(MenuPress, OpensAnEntryOrLeadsBackWhereItIsMade) {
  const int viewer = 2 + Arrived;  // the first viewer frame after a press that the first menu frame took
  struct Case {
    const char* name;
    std::map<int, std::function<void()>> script;
    std::uint32_t viewing;
    std::int32_t entry;  // CurrentIndex at the end
    HeadlessConfig config = {.Positions = {PackedPosition(13, 0)}};
  } cases[] = {
      {"on entry 6", {{0, PressAt(300, MarkerRow(6))}}, 1, 6},
      {"on entry 12's last row, at the frame's edge", {{0, PressAt(639, MarkerRow(12) + 11)}}, 1, 12},
      {"above the entries", {{0, PressAt(300, 20)}}, 0, 2},
      {"below them", {{0, PressAt(300, 400)}}, 0, 2},
      {"on the chosen picture", {{0, PressAt(300, MarkerRow(6))}, {viewer + 5, PressAt(5, 470)}}, 0, 6},
      {"again while the menu fades out (a double click)",
       {{0, PressAt(300, MarkerRow(6))}, {20, PressAt(300, MarkerRow(6))}}, 1, 6},
      {"in the show, which then hands over",
       {{2, [] { HeadlessPointerPress(300, MarkerRow(6)), HeadlessPressKey(VK_SPACE); }}}, 0, 2,
       {.Positions = {PackedPosition(7, 10)}}},
      {"on entry 6 of a frame amid a larger screen", {{0, PressAt(80 + 300, 60 + MarkerRow(6))}}, 1, 6,
       {.ScreenWidth = 800, .ScreenHeight = 600, .SwitchesModes = false, .Positions = {PackedPosition(13, 0)}}},
      {"on the black beside that frame", {{0, PressAt(40, 60 + MarkerRow(6))}}, 0, 2,
       {.ScreenWidth = 800, .ScreenHeight = 600, .SwitchesModes = false, .Positions = {PackedPosition(13, 0)}}},
      {"on the black past its right edge", {{0, PressAt(80 + 640, 60 + MarkerRow(6))}}, 0, 2,
       {.ScreenWidth = 800, .ScreenHeight = 600, .SwitchesModes = false, .Positions = {PackedPosition(13, 0)}}},
  };
  for (const Case& c : cases) {
    std::vector<Seen> seen = RunMenu(viewer + 2 * Arrived, c.script, c.config);
    EXPECT_EQ(seen.back().viewing, c.viewing) << c.name;
    EXPECT_EQ(seen.back().index, c.entry) << c.name;
  }
}

}  // namespace
