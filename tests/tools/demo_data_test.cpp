/*
 * Tests the default demo show's generated files. Each picture must decode with libjpeg-turbo as a
 * 640x480 YCbCr baseline JPEG, and the menu picture's captions must lie on the marker rows.
 * WriteDemoSet must write identical bytes on repeated runs and refuse folders that hold part of a
 * set or another show. The generated module must play through libopenmpt with distinct, audible
 * orders and loop back to the menu music. Decode and BrightPixels turn a JPEG into packed RGB that
 * the picture tests scan, and TempFolder gives each folder test its own scratch directory, removed
 * afterwards. The DemoModule fixture loads the module once for its suite, so its tests share one
 * playback position and repeat setting.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "demo_set.h"
#include "pictures.h"
#include "scratch_folder.h"
#include "support/jpeg_fixtures.h"
#include "support/openmpt_probe.h"
#include "tune.h"

namespace {

namespace fs = std::filesystem;

// When the header cannot be read, Width, Height and Colourspace stay at 0, 0 and -1 and Rgb stays
// empty. Rgb also ends empty when the pixels fail to decode, which is what the tests check for.
struct DecodedPicture {
  int Width = 0;
  int Height = 0;
  int Colourspace = -1;
  std::vector<unsigned char> Rgb;
};

DecodedPicture Decode(const std::vector<std::uint8_t>& jpeg) {
  DecodedPicture picture;
  tjhandle decoder = tjInitDecompress();
  int subsampling = 0;
  // The header gives the size before the pixels are decoded, so the buffer can be sized at three
  // bytes per pixel: 640 × 480 × 3 = 921600 bytes.
  if (tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &picture.Width, &picture.Height, &subsampling,
                          &picture.Colourspace) == 0) {
    picture.Rgb.resize(static_cast<std::size_t>(picture.Width * picture.Height * 3));
    // A pitch of 0 makes TurboJPEG use width × 3 bytes per row, the packed layout that
    // BrightPixels indexes.
    if (tjDecompress2(decoder, jpeg.data(), jpeg.size(), picture.Rgb.data(), picture.Width, 0, picture.Height,
                      TJPF_RGB, 0) != 0) {
      picture.Rgb.clear();
    }
  }
  // The handle is destroyed on every path, including a header that failed to read.
  tjDestroy(decoder);
  return picture;
}

// The JPEG counts as baseline when FrameHeaderAt returns an offset inside the data; an offset at
// or past the end counts as not baseline.
bool IsBaseline(const std::vector<std::uint8_t>& jpeg) { return FrameHeaderAt(jpeg) < jpeg.size(); }

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file in binary mode; a file that cannot be opened yields an empty vector,
  // which the size and byte checks then fail on.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const char* text) { std::ofstream(path) << text; }

class TempFolder {
 public:
  // The static counter gives each folder made in one run a distinct scratch name. The folder
  // itself is not created here.
  TempFolder() : Path(ScratchPath("demo-" + std::to_string(Counter++))) {}
  // Removes the whole tree, including anything WriteDemoSet created inside it.
  ~TempFolder() { fs::remove_all(Path); }
  const fs::path Path;

 private:
  static inline int Counter = 0;
};

TEST(DemoPictures, EveryPictureIsABaseline640x480ColourJpeg) {
  for (const std::string& name : demo::DemoFileNames()) {
    // The module is among the demo file names but is not a picture; the DemoModule tests cover it.
    if (name == std::string(DataFileName(MusicPath))) continue;
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> jpeg = demo::MakeDemoFile(name);
    DecodedPicture picture = Decode(jpeg);
    EXPECT_EQ(picture.Width, 640);
    EXPECT_EQ(picture.Height, 480);
    EXPECT_EQ(picture.Colourspace, TJCS_YCbCr);
    EXPECT_FALSE(picture.Rgb.empty());
    EXPECT_TRUE(IsBaseline(jpeg));
  }
}

// Bright caption pixels in rows top..bottom and columns left..right of the menu picture.
int BrightPixels(const DecodedPicture& menu, int top, int bottom, int left, int right) {
  int count = 0;
  for (int y = top; y <= bottom; y++) {
    for (int x = left; x <= right; x++) {
      // Rows are packed RGB of Width × 3 bytes and nothing is bounds-checked, so callers keep
      // top..bottom inside 0..Height-1 and left..right inside 0..Width-1. A pixel counts only when
      // all three channels exceed 200.
      const unsigned char* pixel = &menu.Rgb[static_cast<std::size_t>((y * menu.Width + x) * 3)];
      count += pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200;
    }
  }
  return count;
}

TEST(DemoPictures, MenuLabelsSitOnTheMarkerRowsRightOfColumn100) {
  DecodedPicture menu = Decode(demo::MakeDemoFile(std::string(DataFileName(MenuPicturePath))));
  // BrightPixels indexes with Width, and the column bounds below assume 640 columns.
  ASSERT_EQ(menu.Width, 640);
  for (int entry = FirstMenuEntry; entry <= LastMenuEntry; entry++) {
    SCOPED_TRACE(entry);
    int row = MarkerRow(entry);
    // Each entry is checked in a 15-row band centred on its marker row. For a marker at row 200
    // that is rows 193..207, with more than 60 bright pixels right of column 100 and none in
    // columns 0..100, and no bright pixel in rows 212..216 below it.
    EXPECT_GT(BrightPixels(menu, row - 7, row + 7, 101, 639), 60) << "no label on the marker's row";
    EXPECT_EQ(BrightPixels(menu, row - 7, row + 7, 0, 100), 0) << "text left of column 100";
    EXPECT_EQ(BrightPixels(menu, row + 12, row + 16, 0, 639), 0) << "text between two entries";
  }
}

TEST(DemoSet, TwoRunsWriteTheSameBytesAndForceReplacesFiles) {
  TempFolder fresh;
  TempFolder stale;
  fs::create_directories(stale.Path);
  // Every demo name already exists in the stale folder, so the forced run must replace each file
  // rather than skip it.
  for (const std::string& name : demo::DemoFileNames()) WriteText(stale.Path / name, "stale");

  // None of the fresh folders exist yet, so this run must also create three levels of folders.
  demo::WriteReport first = demo::WriteDemoSet(fresh.Path / "nested" / "data", false);
  demo::WriteReport second = demo::WriteDemoSet(stale.Path, true);

  ASSERT_EQ(first.Error, "");
  ASSERT_EQ(second.Error, "");
  EXPECT_EQ(first.Written, 15);
  EXPECT_EQ(second.Written, 15);
  for (const std::string& name : demo::DemoFileNames()) {
    std::vector<std::uint8_t> bytes = ReadFile(fresh.Path / "nested" / "data" / name);
    EXPECT_GT(bytes.size(), 1000u) << name;
    // The two runs went to different folders, one new and one overwritten, yet must match byte for
    // byte.
    EXPECT_EQ(bytes, ReadFile(stale.Path / name)) << name;
  }
  // Exactly 15 entries means the forced run left no file beyond the set.
  EXPECT_EQ(std::distance(fs::directory_iterator(stale.Path), fs::directory_iterator()), 15);
}

TEST(DemoSet, WithoutForceAFolderWithAnyOfTheFilesGetsNone) {
  // The some folder holds every demo file but the title and menu pictures, and the all folder
  // holds every one, each file with the bytes 'mine'.
  const std::string menu(DataFileName(MenuPicturePath)), title(DataFileName(ShowPicturePaths[0]));
  TempFolder some, all;
  fs::create_directories(some.Path);
  fs::create_directories(all.Path);
  for (const std::string& name : demo::DemoFileNames()) {
    if (name != menu && name != title) WriteText(some.Path / name, "mine");
    WriteText(all.Path / name, "mine");
  }
  demo::WriteReport partial = demo::WriteDemoSet(some.Path, false);
  demo::WriteReport complete = demo::WriteDemoSet(all.Path, false);

  EXPECT_EQ(partial.Error, "");
  EXPECT_EQ(partial.Written, 0);
  // Missing is expected to list the title before the menu.
  EXPECT_EQ(partial.Missing, (std::vector<std::string>{title, menu}));
  EXPECT_FALSE(fs::exists(some.Path / menu)) << "no default picture mixed into the user's show";
  // A complete folder is neither reported as missing anything nor overwritten: the title still
  // holds the user's bytes.
  EXPECT_EQ(complete.Written, 0);
  EXPECT_TRUE(complete.Missing.empty());
  EXPECT_EQ(ReadFile(all.Path / title), std::vector<std::uint8_t>({'m', 'i', 'n', 'e'}));
}

TEST(DemoSet, AFolderOfAnotherShowGetsNoneEvenWithForce) {
  // One picture name and one module name stand for another show, beside a titel.jpg. With and
  // without force alike, the report must give this exact reason and write nothing.
  for (const char* other : {"holiday 2.JPG", "tune.xm"}) {
    TempFolder folder;
    fs::create_directories(folder.Path);
    WriteText(folder.Path / other, "mine");
    WriteText(folder.Path / "titel.jpg", "mine");
    for (bool force : {false, true}) {
      demo::WriteReport report = demo::WriteDemoSet(folder.Path, force);
      EXPECT_EQ(report.Error, folder.Path.string() + " holds pictures or a module of another show (" + other +
                                  "): the default show is written only where no other is");
      EXPECT_EQ(report.Written, 0);
    }
  }
}

TEST(DemoSet, AFolderThatCannotBeMadeIsReported) {
  TempFolder folder;
  fs::create_directories(folder.Path);
  WriteText(folder.Path / "file", "not a folder");
  // The target lies below a regular file, so its folders cannot be created. Only a non-empty error
  // and zero files are required, not a particular message.
  demo::WriteReport report = demo::WriteDemoSet(folder.Path / "file" / "data", false);
  EXPECT_NE(report.Error, "");
  EXPECT_EQ(report.Written, 0);
}

class DemoModule : public testing::Test {
 protected:
  // The module is loaded once for the whole suite, so the tests below share it, its position and
  // its repeat count; each test seeks before it plays.
  static void SetUpTestSuite() { Loaded = new LoadedModule(LoadModule(demo::MakeDemoFile(std::string(DataFileName(MusicPath))))); }
  static void TearDownTestSuite() { delete Loaded; }
  static openmpt_module* Module() { return Loaded->Module.get(); }
  static inline LoadedModule* Loaded = nullptr;
};

TEST_F(DemoModule, LoadsWithoutWarningWithOne128RowPatternPerPicture) {
  ASSERT_NE(Module(), nullptr);
  // The message after << is only built when the check fails, that is when Log is non-empty, so
  // front() is not reached on an empty log.
  EXPECT_TRUE(Loaded->Log.empty()) << Loaded->Log.front();
  // Orders 0..13 are checked, and order 14 must exist too, because the length of order 13 is taken
  // as the start of order 14 minus its own start, both returned in seconds by the seek.
  EXPECT_GE(openmpt_module_get_num_orders(Module()), 15);
  EXPECT_EQ(openmpt_module_get_current_speed(Module()), demo::TuneSpeed);
  EXPECT_EQ(openmpt_module_get_current_tempo(Module()), demo::TuneTempo);
  for (int order = 0; order <= 13; order++) {
    SCOPED_TRACE(order);
    EXPECT_EQ(openmpt_module_get_pattern_num_rows(Module(), openmpt_module_get_order_pattern(Module(), order)), 128);
    double seconds = openmpt_module_set_position_order_row(Module(), order + 1, 0) -
                     openmpt_module_set_position_order_row(Module(), order, 0);
    // Six to eight seconds per order is about 47 to 63 ms for each of its 128 rows.
    EXPECT_GE(seconds, 6.0);
    EXPECT_LE(seconds, 8.0);
  }
}

TEST_F(DemoModule, EveryOrderPlaysItsOwnMusicAudiblyAndUnclipped) {
  ASSERT_NE(Module(), nullptr);
  int orders = openmpt_module_get_num_orders(Module());
  std::vector<std::vector<std::uint8_t>> melodies;
  for (int order = 0; order < orders; order++) {
    SCOPED_TRACE(order);
    int pattern = openmpt_module_get_order_pattern(Module(), order);
    std::vector<std::uint8_t> notes;
    for (int row = 0; row < openmpt_module_get_pattern_num_rows(Module(), pattern); row++) {
      // The note column of every row and channel forms the order's fingerprint. Any two orders
      // with equal fingerprints fail, even when both are silent.
      for (int channel = 0; channel < openmpt_module_get_num_channels(Module()); channel++) {
        notes.push_back(openmpt_module_get_pattern_row_channel_command(Module(), pattern, row, channel,
                                                                         OPENMPT_MODULE_COMMAND_NOTE));
      }
    }
    for (const auto& earlier : melodies) EXPECT_NE(notes, earlier) << "an order repeats an earlier one";
    melodies.push_back(notes);
    // Seeking first puts playback at the order's first row before two seconds are rendered. An RMS
    // above 0.02 counts as audible, and a peak below 0.99 as unclipped.
    openmpt_module_set_position_order_row(Module(), order, 0);
    std::vector<float> frames = RenderMono(Module(), 2.0);
    EXPECT_GT(Rms(frames), 0.02);
    EXPECT_LT(Peak(frames), 0.99);
  }
}

TEST_F(DemoModule, TheSongLoopsBackIntoTheMenuMusic) {
  ASSERT_NE(Module(), nullptr);
  int last = openmpt_module_get_num_orders(Module()) - 1;
  int lastRows = openmpt_module_get_pattern_num_rows(Module(), openmpt_module_get_order_pattern(Module(), last));
  // With -1 the song repeats forever, so passing the end of the last order continues at its
  // restart point instead of stopping. This stays set on the shared module for any later test.
  openmpt_module_set_repeat_count(Module(), -1);
  // Starting two rows before the end, half a second of rendering crosses into the next order,
  // provided the last order keeps the picture orders' pace of roughly 0.1 to 0.13 s for two rows.
  openmpt_module_set_position_order_row(Module(), last, lastRows - 2);
  RenderMono(Module(), 0.5);
  EXPECT_EQ(openmpt_module_get_current_order(Module()), demo::TuneMenuOrder);
  // The menu music must lie past the picture orders 0..13.
  EXPECT_GT(demo::TuneMenuOrder, 13);
}

}  // namespace
