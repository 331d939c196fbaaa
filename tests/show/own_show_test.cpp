// A show made of one's own photos: pictures by patterns played, its made pages and its menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>

#include "platform/show_files.h"
#include "platform/sound.h"
#include "show/menu.h"
#include "show/pages.h"
#include "show/show.h"
#include "support/jpeg_fixtures.h"
#include "support/png_fixtures.h"
#include "support/program_state.h"
#include "scratch_folder.h"

namespace {

// The show made of `count` small photos without a module, photo i (from 1) grey at 4 i + 40.
void ChooseShowOfPhotos(int count) {
  EnterShowFolder();
  ShowFiles files{.Source = ShowFiles::Photos, .Pictures = {}, .Music = "", .Title = "Holiday"};
  for (int index = 1; index <= count; ++index) {
    std::string path = ScratchPath("photo " + std::to_string(index) + ".jpg");
    WriteBytes(path, EncodeJpeg(64, 48, std::vector<std::uint8_t>(64 * 48, std::uint8_t(4 * index + 40)), {.Channels = 1}));
    files.Pictures.push_back(path);
  }
  SetShowFiles(files);
}

// A show of forty photos.
class OwnShow : public ::testing::Test {
 protected:
  void SetUp() override { ChooseShowOfPhotos(40); }
  void TearDown() override { SetShowFiles({}); }

  // Runs over `positions`, one a frame, noting the picture index of each frame.
  std::vector<std::int32_t> IndexesOver(const std::vector<std::uint32_t>& positions) {
    std::vector<std::int32_t> indexes;
    ResetAll({.Positions = positions, .OnFlip = [&](const HeadlessFrame& frame) {
                indexes.push_back(CurrentIndex);
                if (frame.Index + 1 >= int(positions.size())) HeadlessStop();
              }});
    RunProgram();
    return indexes;
  }
};

std::uint32_t Grey(int photo) { return 0x010101u * std::uint32_t(4 * photo + 40); }

// A module of two orders that repeats, and a jump back in the middle of a pattern: each new
// pattern is the next picture, once, and its fade-in starts from its first rows.
TEST_F(OwnShow, EachPatternPlayedIsTheNextPicture) {
  std::vector<std::uint32_t> positions;
  auto play = [&](std::uint32_t order, std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t row = from; row < to; row += 4) positions.push_back(PackedPosition(order, row));
  };
  play(0, 0, 128);
  play(1, 0, 128);
  play(0, 0, 128);   // the module repeats
  play(1, 0, 60);
  play(0, 70, 128);  // a jump into the middle of order 0: no fall of the row
  play(0, 0, 8);     // the same order again from its start
  std::vector<std::int32_t> indexes = IndexesOver(positions);
  std::vector<std::int32_t> seen;
  std::unique_copy(indexes.begin(), indexes.end(), std::back_inserter(seen));
  EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(ShowPictures[4]->FadeInActive, 1u) << "the jumped-to pattern fades in";
}

// Only the pictures near their turn keep their pixels; the title page shows the first photo
// dimmed under the title.
TEST_F(OwnShow, OnlyPicturesNearTheirTurnAreDecoded) {
  std::vector<std::uint32_t> positions;
  for (std::uint32_t order = 0; order < 6; ++order) positions.push_back(PackedPosition(order, 0));
  IndexesOver(positions);
  ASSERT_EQ(ShowPictureTotal(), 41);
  std::vector<int> held;
  for (int index = 0; index < 41; ++index) {
    if (ShowPictures[index]->Pixels.Held()) held.push_back(index);
  }
  EXPECT_EQ(held, (std::vector<int>{0, 5, 6})) << "the title page, the photo on show and the next one";
  const int Centre = FrameHeight / 2 * FrameWidth + FrameWidth / 2;
  EXPECT_EQ(ShowPictures[0]->Pixels[Centre], (Grey(1) & 0xFF) * 96 / 256 * 0x010101u) << "the dimmed first photo";
  EXPECT_EQ(ShowPictures[6]->Pixels[Centre], Grey(6));
}

// Up and Down step an entry, Left and Right a column, PageUp and PageDown a page; every entry
// can be reached, and the marker stands where its page shows it.
TEST_F(OwnShow, TheMenuReachesEveryEntry) {
  std::vector<std::pair<int, int>> keys = {{10, VK_NEXT}, {20, VK_RIGHT}, {30, VK_NEXT}, {40, VK_UP},
                                           {50, VK_PRIOR}, {60, VK_LEFT}, {70, VK_LEFT}, {80, VK_DOWN}};
  std::vector<std::int32_t> afterKey;
  std::vector<int> pages;
  ResetAll({.Positions = {PackedPosition(0, 0)}, .OnFlip = [&](const HeadlessFrame& frame) {
              if (frame.Index == 0) HeadlessPressKey(VK_SPACE);
              for (auto [at, key] : keys) {
                if (frame.Index == at) HeadlessPressKey(key);
                if (frame.Index == at + 2) afterKey.push_back(CurrentIndex);
              }
              if (frame.Index == 2 || frame.Index == 32) pages.push_back(MenuPageShown);
              if (frame.Index == 90) HeadlessStop();
            }});
  RunProgram();
  const MenuLayout& menu = Show.Menu;
  int perPage = menu.EntriesPerColumn * menu.ColumnsPerPage;
  ASSERT_LT(perPage, 40) << "more than one page";
  std::int32_t second = 1 + perPage;
  EXPECT_EQ(afterKey, (std::vector<std::int32_t>{second, 40, 40, 39, 39 - perPage, 1, 1, 2}));
  EXPECT_EQ(pages, (std::vector<int>{0, 1}));
  MarkerPoint last = MarkerPointOf(40);
  EXPECT_EQ(last.Row, menu.FirstRow + menu.RowStep * ((40 - second) % menu.EntriesPerColumn));
  EXPECT_LE(MarkerPointOf(1 + menu.EntriesPerColumn - 1).Row + MarkerReach, FrameHeight);
  EXPECT_LE(MarkerPointOf(perPage).Column + MarkerReach, FrameWidth);
}

// From one photo to two hundred, Down steps through every entry to the last and no further;
// the frame shows each entry's page and its marker (a column, a page and seven pages).
TEST(OwnMenu, DownReachesEveryEntryOfAnyCount) {
  for (int count : {1, 16, 17, 33, 200}) {
    ChooseShowOfPhotos(count);
    std::vector<std::int32_t> entries;
    ResetAll({.Positions = {PackedPosition(0, 0)}, .OnFlip = [&](const HeadlessFrame& frame) {
                if (frame.Index == 0) HeadlessPressKey(VK_SPACE);
                if (frame.Index < 2 || frame.Index % 2 != 0) return;
                entries.push_back(CurrentIndex);
                MarkerPoint marker = MarkerPointOf(CurrentIndex);
                EXPECT_EQ(MenuPageShown, MenuPageOf(CurrentIndex)) << count << " photos, entry " << CurrentIndex;
                bool inFrame = marker.Row >= MarkerReach && marker.Row + MarkerReach <= FrameHeight &&
                               marker.Column >= MarkerReach && marker.Column + MarkerReach <= FrameWidth;
                EXPECT_TRUE(inFrame) << count << " photos, entry " << CurrentIndex;
                if (inFrame) {
                  EXPECT_EQ(FrameBuffer[marker.Row * FrameWidth + marker.Column] & 0xFFFFFF, MarkerColour)
                      << count << " photos, entry " << CurrentIndex;
                }
                if (int(entries.size()) > count) HeadlessStop();
                else HeadlessPressKey(VK_DOWN);
              }});
    RunProgram();
    std::vector<std::int32_t> expected(std::size_t(count), 0);
    std::iota(expected.begin(), expected.end(), 1);
    expected.push_back(count);
    EXPECT_EQ(entries, expected) << count << " photos";
    SetShowFiles({});
  }
}

// Escape while the pictures load ends the program at once: here while the title page waits for a
// large first photo (every pixel of a PNG is decoded), before the music starts or a frame shows.
TEST(OwnShowLoading, EscapeEndsItWithoutWaitingForThePicture) {
  EnterShowFolder();
  std::string large = ScratchPath("large.png");
  WriteBytes(large, EncodePngRgb(4000, 3000, std::vector<std::uint8_t>(4000 * 3000 * 3, 90)));
  SetShowFiles({.Source = ShowFiles::Photos, .Pictures = {large}, .Music = "", .Title = "Large"});
  ResetAll({.RecordCalls = true});
  HeadlessPressKey(VK_ESCAPE);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(HeadlessFlipCount(), 0);
  EXPECT_TRUE(CallsStartingWith({"BASS_Init"}).empty()) << "ended while the first photo was decoded";
  EXPECT_EQ(CallsStartingWith({"ExitProcess"}), (std::vector<std::string>{CallText(PlatformCall::ExitProcess, 0u)}));
  SetShowFiles({});
}

// A show of one's own is made at the screen's size, brought within 3840 pixels a side and
// 3840x2160's pixels with its aspect kept, and to 320x240 at least; a screen that does not
// answer leaves it at 640x480.
TEST_F(OwnShow, IsMadeAtTheScreensSize) {
  struct {
    int screenWidth, screenHeight;
    bool answers;
    int width, height;
  } cases[] = {
      {1920, 1080, true, 1920, 1080}, {1366, 768, true, 1366, 768},  {5120, 2880, true, 3840, 2160},
      {2160, 3840, true, 2160, 3840}, {7680, 1080, true, 3840, 540}, {200, 100, true, 320, 240},
      {1920, 1080, false, 640, 480},
  };
  for (const auto& c : cases) {
    HeadlessConfig config{.ScreenWidth = c.screenWidth, .ScreenHeight = c.screenHeight, .OnFlip = [](const HeadlessFrame&) {
                            HeadlessStop();
                          }, .KeepFrames = true};
    if (!c.answers) config.FailingCalls = {PlatformCall::GetScreenSize};
    ResetAll(config);
    RunProgram();
    ASSERT_EQ(HeadlessFrames().size(), 1u);
    EXPECT_EQ(HeadlessFrames()[0].Width, c.width) << c.screenWidth << "x" << c.screenHeight;
    EXPECT_EQ(HeadlessFrames()[0].Height, c.height) << c.screenWidth << "x" << c.screenHeight;
  }
}

// At 1920x1080 the made menu is the 640x480 one scaled by 2.25: sixteen entries a column, and a
// marker square of 14 pixels (6 x 2.25, rounded), 7 of them before its point.
TEST_F(OwnShow, TheMenuScalesWithTheFrame) {
  ResetAll({.ScreenWidth = 1920, .ScreenHeight = 1080, .Positions = {PackedPosition(0, 0)},
            .OnFlip = [](const HeadlessFrame& frame) {
              if (frame.Index == 0) HeadlessPressKey(VK_SPACE);
              if (frame.Index == 80) HeadlessStop();
            }, .KeepFrames = true});
  RunProgram();
  EXPECT_EQ(Show.Menu.EntriesPerColumn, 16);
  const HeadlessFrame& frame = HeadlessFrames().back();
  MarkerPoint point = MarkerPointOf(1);
  int marked = 0, top = frame.Height, left = frame.Width;
  for (int y = point.Row - 20; y < point.Row + 20; ++y) {
    for (int x = point.Column - 20; x < point.Column + 20; ++x) {
      if (HeadlessPixel(frame, x, y) != MarkerColour) continue;
      ++marked;
      top = std::min(top, y), left = std::min(left, x);
    }
  }
  EXPECT_EQ(marked, 14 * 14);
  EXPECT_EQ(point.Row - top, 7);
  EXPECT_EQ(point.Column - left, 7);
}

// At 1920x1080 the made menu's rows are 54 pixels apart from row 144 (each entry holds 27 rows
// before its marker's and 26 after), and its two columns of sixteen split the frame's width: a
// press finds the entry of the page shown (forty photos: 1 to 32, then 33 to 40), and opens it.
TEST_F(OwnShow, APressFindsTheEntryOfTheScaledMenusPageShown) {
  ResetAll({.ScreenWidth = 1920, .ScreenHeight = 1080, .Positions = {PackedPosition(0, 0)},
            .OnFlip = [](const HeadlessFrame& frame) {
              if (frame.Index == 0) HeadlessPressKey(VK_SPACE);
              if (frame.Index == 2) HeadlessPointerPress(960 + 300, 144 + 54 * 3);
              if (frame.Index == 80) HeadlessStop();
            }});
  RunProgram();
  EXPECT_EQ(Viewing, 1u);
  EXPECT_EQ(CurrentIndex, 20);
  struct {
    int x, y;
    std::int32_t onPage1, onPage2;
  } cases[] = {{0, 144, 1, 33},
               {1919, 117, 17, NoMenuEntry},
               {959, 144 + 54 * 15 + 26, 16, NoMenuEntry},
               {960, 144 + 54 * 15 + 26, 32, NoMenuEntry},
               {500, 144 + 54 * 7 + 26, 8, 40},
               {500, 144 + 54 * 8 - 27, 9, NoMenuEntry},
               {500, 116, NoMenuEntry, NoMenuEntry},
               {500, 144 + 54 * 16 - 27, NoMenuEntry, NoMenuEntry}};
  for (const auto& c : cases) {
    CurrentIndex = 1;
    EXPECT_EQ(MenuEntryAt(c.x, c.y), c.onPage1) << c.x << "," << c.y;
    CurrentIndex = 33;
    EXPECT_EQ(MenuEntryAt(c.x, c.y), c.onPage2) << c.x << "," << c.y << " on page 2";
  }
}

// The same show on a 640x480 and a 1920x1080 screen: every frame shows the same picture at the
// same level, and the marker on the same entry.
TEST_F(OwnShow, FadesAndTheMenuAreFrameExactAtAnySize) {
  struct Shown {
    int picture;  // -1 for none, -2 for the menu
    std::uint32_t level;
    std::int32_t index;
    bool marker;
    bool operator==(const Shown&) const = default;
  };
  auto run = [](int width, int height) {
    std::vector<std::uint32_t> positions;
    for (std::uint32_t order = 0; order < 3; ++order) {
      for (std::uint32_t row = 0; row < 128; row += 2) positions.push_back(PackedPosition(order, row));
    }
    std::vector<Shown> seen;
    ResetAll({.ScreenWidth = width, .ScreenHeight = height, .Positions = positions,
              .OnFlip = [&](const HeadlessFrame& frame) {
                const Picture* picture = LastRendered.Shown;
                int number = picture == MenuPicture ? -2 : -1;
                for (int index = 0; index < ShowPictureTotal(); ++index) number = picture == ShowPictures[index] ? index : number;
                MarkerPoint point = MarkerPointOf(CurrentIndex);
                bool marker = MenuFadeStarted && !Viewing && HeadlessPixel(frame, point.Column, point.Row) == MarkerColour;
                seen.push_back({number, picture ? picture->Level : 0, CurrentIndex, marker});
                std::map<int, int> keys = {{200, VK_SPACE}, {280, VK_DOWN}, {285, VK_DOWN}, {300, VK_RETURN}, {400, VK_RETURN}};
                if (keys.count(frame.Index)) HeadlessPressKey(keys[frame.Index]);
                if (frame.Index == 520) HeadlessStop();
              }});
    RunProgram();
    return seen;
  };
  std::vector<Shown> small = run(640, 480), large = run(1920, 1080);
  ASSERT_EQ(FrameWidth, 1920);
  ASSERT_EQ(small.size(), large.size());
  for (std::size_t frame = 0; frame < small.size(); ++frame) {
    ASSERT_EQ(small[frame], large[frame]) << "frame " << frame;
  }
  EXPECT_TRUE(small[290].marker && small[290].index == 3) << "the marker moved by the presses";
  EXPECT_EQ(small[450].picture, 3) << "Enter opened entry 3";
}

TEST(DefaultLayout, IsMadeAt640x480OnAnyScreen) {
  EnterShowFolder();
  ResetAll({.ScreenWidth = 1920, .ScreenHeight = 1080, .OnFlip = [](const HeadlessFrame&) { HeadlessStop(); },
            .KeepFrames = true});
  RunProgram();
  ASSERT_EQ(HeadlessFrames().size(), 1u);
  EXPECT_EQ(HeadlessFrames()[0].Width, 640);
  EXPECT_EQ(HeadlessFrames()[0].Height, 480);
}

TEST(DefaultLayout, AFolderWithAnyOfItsPicturesPlaysIt) {
  struct {
    ShowFiles::Kind source;
    std::vector<std::string> pictures;
    bool plays;
  } cases[] = {
      {ShowFiles::Unlisted, {}, true},
      {ShowFiles::Folder, {"show/a.jpg", "show/titel.jpg"}, true},
      {ShowFiles::Folder, {"menu.jpg"}, true},
      {ShowFiles::Folder, {"show/holiday.jpg", "show/menu.jpg.png"}, false},
      {ShowFiles::Photos, {"show/titel.jpg"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaysDefaultLayout({.Source = c.source, .Pictures = c.pictures, .Music = "", .Title = ""}), c.plays)
        << c.pictures.size();
  }
}

// The default layout's show never asks for the keys that only a larger menu needs.
TEST(DefaultMenu, AsksForNoOtherKeys) {
  EnterShowFolder();
  ResetAll({.Positions = {PackedPosition(13, 0)}, .OnFlip = [](const HeadlessFrame& frame) {
              if (frame.Index == 5) HeadlessStop();
            }, .RecordCalls = true});
  RunProgram();
  for (int key : {VK_LEFT, VK_RIGHT, VK_PRIOR, VK_NEXT}) {
    EXPECT_TRUE(CallsStartingWith({CallText(PlatformCall::GetAsyncKeyState, Hex{std::uint32_t(key)})}).empty()) << key;
  }
}

}  // namespace
