#include "picture/picture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "scratch_folder.h"
#include "support/jpeg_fixtures.h"
#include "support/program_state.h"

namespace {

std::unique_ptr<Picture> LoadFrom(const std::string& path) {
  return std::make_unique<Picture>(path.c_str());
}

std::unique_ptr<Picture> Flat(std::uint32_t pixel) {
  auto picture = std::make_unique<Picture>();
  std::fill(std::begin(picture->Pixels), std::end(picture->Pixels), pixel);
  return picture;
}

std::uint8_t Channel(std::uint32_t pixel, int byte) { return pixel >> (8 * byte) & 0xFF; }

// Fade arithmetic: (elapsed x 256) / 1000, the fade ending only above 256.
struct FadeCase {
  std::uint32_t elapsed;
  std::uint32_t level;
  bool running;
};

TEST(PictureFade, FadeInLevelsOverTime) {
  const FadeCase cases[] = {{0, 0, true},      {3, 0, true},      {500, 128, true},
                            {999, 255, true},  {1000, 256, true}, {1003, 256, true},
                            {1004, 256, false}, {9000, 256, false},
                            {16777300, 256, false}};  // 4.66 hours: elapsed x 256 passes 32 bits
  for (const FadeCase& c : cases) {
    auto picture = Flat(0x00C8C8C8);
    ShowTime = 0xFFFFFF00;  // the clock wraps during the fade
    picture->FadeIn();
    ShowTime += c.elapsed;
    picture->Render();
    EXPECT_EQ(picture->Level, c.level) << c.elapsed << " ms";
    EXPECT_EQ(picture->FadeInActive, c.running ? 1u : 0u) << c.elapsed << " ms";
  }
}

TEST(PictureFade, FadeOutMirrorsFadeInAndStaysBlack) {
  const FadeCase cases[] = {{0, 256, true}, {500, 128, true}, {1000, 0, true}, {1004, 0, false}};
  for (const FadeCase& c : cases) {
    auto picture = Flat(0x00C8C8C8);
    ShowTime = 7000;
    picture->FadeOut();
    ShowTime += c.elapsed;
    picture->Render();
    EXPECT_EQ(picture->Level, c.level) << c.elapsed << " ms";
    EXPECT_EQ(picture->FadeOutActive, c.running ? 1u : 0u) << c.elapsed << " ms";
  }
  auto picture = Flat(0x00C8C8C8);
  ShowTime = 0;
  picture->FadeOut();
  ShowTime = 5000;
  picture->Render();
  ShowTime = 8000;
  picture->Render();
  EXPECT_EQ(picture->Level, 0u);
}

TEST(PictureFade, RepeatedStartKeepsTheFirstStart) {
  auto picture = Flat(0x00FFFFFF);
  ShowTime = 100;
  picture->FadeIn();
  ShowTime = 400;
  picture->FadeIn();
  ShowTime = 1100;
  picture->Render();
  EXPECT_EQ(picture->Level, 256u);
}

// A fade still marked running long after its time ran out (no render saw it end, as when the
// menu took over while a picture faded in) counts as ended when one of its kind is asked for.
TEST(PictureFade, AFadeWhoseTimeHasRunOutStartsAgainWhenAskedFor) {
  for (bool fadeIn : {true, false}) {
    auto picture = Flat(0x00FFFFFF);
    auto start = [&] { fadeIn ? picture->FadeIn() : picture->FadeOut(); };
    ShowTime = 100;
    start();
    ShowTime = 60000;
    start();
    picture->Render();
    EXPECT_EQ(picture->Level, fadeIn ? 0u : 256u) << (fadeIn ? "fade-in" : "fade-out") << " starts again";
    ShowTime = 60500;
    picture->Render();
    EXPECT_EQ(picture->Level, 128u);
  }
}

// A fade-out last rendered 1000 to 1003 ms in is black but still marked running; a fade-in
// started later shows from its first render, as on a picture never faded out.
TEST(PictureFade, AFadeOutThatRanOutUnseenLeavesTheNextFadeInAlone) {
  for (std::uint32_t lastSeen : {1000u, 1003u}) {
    auto picture = Flat(0x00FFFFFF);
    ShowTime = 0;
    picture->FadeOut();
    ShowTime = lastSeen;
    picture->Render();
    ASSERT_EQ(picture->Level, 0u);
    ShowTime = 5000;
    picture->FadeIn();
    ShowTime = 5032;
    picture->Render();
    EXPECT_EQ(picture->Level, 8u) << "fade-out last seen " << lastSeen << " ms in";
    EXPECT_EQ(picture->FadeOutActive, 0u);
  }
}

TEST(PictureFade, FadeOutDecidesWhileBothRun) {
  auto picture = Flat(0x00FFFFFF);
  ShowTime = 0;
  picture->FadeIn();
  picture->FadeOut();
  picture->Render();
  EXPECT_EQ(picture->Level, 256u) << "a fade-out starts from full brightness";

  picture = Flat(0x00FFFFFF);
  ShowTime = 0;
  picture->FadeOut();
  ShowTime = 500;
  picture->FadeIn();
  ShowTime = 1004;
  picture->Render();
  EXPECT_EQ(picture->Level, 0u);
  EXPECT_EQ(picture->FadeOutActive, 0u);
  ShowTime = 1020;
  picture->Render();
  EXPECT_EQ(picture->Level, 133u) << "the fade-in shows once the fade-out has ended";
  ShowTime = 1500;
  picture->Render();
  EXPECT_EQ(picture->Level, 256u);
}

TEST(PictureRender, ScalesEachColourByteAndKeepsTheFourthByteOfTheFrame) {
  struct {
    std::uint32_t pixel, level, expected;
  } cases[] = {
      {0x00C8C8C8, 128, 0x00646464},  // 200 -> 100 at half level
      {0x00FFFFFF, 255, 0x00FEFEFE},  // only 256 reproduces a byte
      {0x00FFFFFF, 256, 0x00FFFFFF},
      {0x00123456, 0, 0x00000000},
      {0x00FF0080, 192, 0x00BF0060},
  };
  for (const auto& c : cases) {
    auto picture = Flat(c.pixel);
    picture->Level = c.level;
    std::fill_n(FrameBuffer, FramePixelCount(), 0x7F000000u | 0x00ABCDEF);
    picture->Render();
    for (int i : {0, 1, 7, 8, 15, 16, 31, FramePixelCount() - 1}) {
      EXPECT_EQ(FrameBuffer[i], 0x7F000000u | c.expected) << "pixel " << i << " level " << c.level;
    }
  }
}

// A Render that would write what the FrameBuffer holds writes nothing; each of these changes
// must still show in the frame.
TEST(PictureRender, ASecondRenderShowsWhateverChangedSinceTheFirst) {
  struct Case {
    const char* name;
    std::function<Picture*(Picture& first, Picture& other)> change;  // answers the one to render next
    std::uint32_t expected;
  } cases[] = {
      {"the level", [](Picture& first, Picture&) { first.Level = 128; return &first; }, 0x00646464},
      {"another picture", [](Picture&, Picture& other) { return &other; }, 0x00102030},
      {"drawn on", [](Picture& first, Picture&) {
         std::fill_n(FrameBuffer, FramePixelCount(), 0x00ABCDEFu);
         FrameBufferDrawnOn();
         return &first;
       }, 0x00C8C8C8},
      {"a new picture where the first lived", [](Picture& first, Picture&) {
         first.~Picture();
         Picture* again = new (&first) Picture();
         again->Level = 256;
         return again;
       }, 0x00000000},
  };
  for (const Case& c : cases) {
    ResetProgramState();
    auto first = Flat(0x00C8C8C8), other = Flat(0x00102030);
    first->Level = other->Level = 256;
    first->Render();
    ASSERT_EQ(FrameBuffer[0], 0x00C8C8C8u) << c.name;
    c.change(*first, *other)->Render();
    for (int i : {0, FramePixelCount() / 2, FramePixelCount() - 1}) EXPECT_EQ(FrameBuffer[i], c.expected) << c.name;
  }
}

// The black between two pictures' fades is one frame: the next picture at level 0 changes
// nothing, at its first level above it shows.
TEST(PictureRender, AnotherPictureAtLevelZeroIsTheSameBlack) {
  ResetProgramState();
  auto first = Flat(0x00C8C8C8), other = Flat(0x00102030);
  first->Level = other->Level = 0;
  first->Render();
  std::uint64_t black = FrameBufferChanges;
  other->Render();
  EXPECT_EQ(FrameBufferChanges, black);
  EXPECT_EQ(FrameBuffer[0], 0u);
  other->Level = 128;
  other->Render();
  EXPECT_NE(FrameBufferChanges, black);
  EXPECT_EQ(FrameBuffer[0], 0x00081018u);
}

TEST(PictureLoad, ThreeChannelPictureFillsEveryPixelTopRowFirst) {
  std::string path = ScratchPath("colour.jpg");
  auto rgb = MarkedPicture(3, 640, 480);
  WriteBytes(path, EncodeJpeg(640, 480, rgb, {.LumaH = 1, .LumaV = 1, .Quality = 100}));
  auto picture = LoadFrom(path);
  EXPECT_EQ(picture->Level, 0u);
  EXPECT_EQ(picture->FadeInActive | picture->FadeOutActive, 0u);
  for (int i : {0, 1, 639, 640, 123456, FramePixelCount() - 1}) {
    std::uint32_t pixel = picture->Pixels[i];
    EXPECT_EQ(pixel >> 24, 0u);
    EXPECT_NEAR(Channel(pixel, 2), rgb[i * 3], 3) << i;  // red
    EXPECT_NEAR(Channel(pixel, 1), rgb[i * 3 + 1], 3) << i;
    EXPECT_NEAR(Channel(pixel, 0), rgb[i * 3 + 2], 3) << i;
  }
  std::remove(path.c_str());
}

// Flat pictures, which JPEG keeps exactly at quality 100. Stored CMYK is inverted (255 is no
// ink): red is C x K / 255, green M x K / 255, blue Y x K / 255, each rounded.
TEST(PictureLoad, GreyAndCmykBecomeColours) {
  struct {
    std::vector<std::uint8_t> stored;  // every pixel's bytes
    std::uint32_t shown;
  } cases[] = {
      {{90}, 0x5A5A5A},
      {{0, 255, 255, 255}, 0x00FFFF},  // full cyan on no black
      {{3, 128, 200, 128}, 0x024064},  // 1.51, 64.25, 100.39
      {{1, 255, 127, 128}, 0x018040},  // 0.50, 128, 63.75
      {{200, 100, 50, 0}, 0x000000},   // full black
  };
  std::string path = ScratchPath("flat.jpg");
  for (const auto& c : cases) {
    const int channels = int(c.stored.size());
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), c.stored.begin(), c.stored.end());
    WriteBytes(path, EncodeJpeg(16, 16, pixels, {.Channels = channels, .Quality = 100}));
    EXPECT_EQ(LoadFrom(path)->Pixels[240 * 640 + 320], c.shown) << channels << " channels, first " << int(c.stored[0]);
  }
  std::remove(path.c_str());
}

// Smaller pictures stay 1:1, larger ones shrink to fit with their aspect kept; black around.
TEST(PictureLoad, OtherSizesAreCentredAndLargerOnesFitted) {
  struct {
    int width, height, shownWidth, shownHeight;
  } sizes[] = {{320, 240, 320, 240}, {641, 479, 640, 478}, {1000, 700, 640, 448}, {700, 2000, 168, 480},
               {1000, 667, 640, 427}, {706, 1000, 339, 480},  // 426.9 and 338.9 rounded
               {17, 1, 17, 1}, {5000, 1, 640, 1}};
  for (const auto& size : sizes) {
    std::string path = ScratchPath("size.jpg");
    std::vector<std::uint8_t> white(std::size_t(size.width) * size.height * 3, 255);
    WriteBytes(path, EncodeJpeg(size.width, size.height, white, {.LumaH = 1, .LumaV = 1, .Quality = 100}));
    auto picture = LoadFrom(path);
    int left = (640 - size.shownWidth) / 2, top = (480 - size.shownHeight) / 2;
    int right = left + size.shownWidth, bottom = top + size.shownHeight;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        bool inside = x >= left && x < right && y >= top && y < bottom;
        EXPECT_EQ(picture->Pixels[y * 640 + x] > 0x00F0F0F0, inside)
            << size.width << "x" << size.height << " at " << x << "," << y;
        if (::testing::Test::HasFailure()) return;
      }
    }
    std::remove(path.c_str());
  }
}

TEST(PictureLoad, UnreadableFilesGiveABlackPictureAndSayWhy) {
  std::string corrupt = ScratchPath("corrupt.jpg");
  std::ofstream(corrupt) << "this is not a picture";
  // A real picture whose frame header is changed to claim 65000 x 65000 pixels.
  std::string huge = ScratchPath("huge.jpg");
  WriteBytes(huge, EncodeJpeg(16, 16, std::vector<std::uint8_t>(16 * 16 * 3, 128)));
  {
    std::fstream file(huge, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::size_t frame = bytes.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    file.seekp(frame + 5);
    file.write("\xFD\xE8\xFD\xE8", 4);
  }
  for (const std::string& path : {ScratchPath("missing.jpg"), corrupt, huge}) {
    ::testing::internal::CaptureStderr();
    auto picture = LoadFrom(path);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(path), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    for (std::uint32_t pixel : picture->Pixels) ASSERT_EQ(pixel, 0u) << path;
  }
  std::remove(corrupt.c_str());
  std::remove(huge.c_str());
}

}  // namespace
