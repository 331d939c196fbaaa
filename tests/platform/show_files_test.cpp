// Choosing the show's files from a folder or a list, and the text of the pages made for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/additions.h"
#include "platform/show_files.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

std::string FolderWith(const std::string& name, const std::vector<std::string>& files) {
  fs::path folder = ScratchFolder() / name;
  // Removes what an earlier run left, so the folder holds just the listed entries.
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const std::string& file : files) {
    // A name ending in '/' becomes a subfolder; every other name becomes a one-byte file.
    if (file.ends_with('/')) fs::create_directories(folder / file);
    else std::ofstream(folder / file) << "x";
  }
  return folder.string();
}

// Keeps only each path's last part, so the checks do not depend on where the scratch folder is.
std::vector<std::string> Names(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  for (const std::string& path : paths) names.push_back(fs::path(path).filename().string());
  return names;
}

struct ChosenShow {
  bool chosen;
  std::string error;
  ShowFiles files;
};

// ChooseShow stores its result as shared state; Choose takes a copy, then clears the show files
// and puts back the default data folder so one case cannot leak into the next.
ChosenShow Choose(const ShowRequest& request) {
  std::string error;
  bool chosen = ChooseShow(request, error);
  ChosenShow result{chosen, error, GetShowFiles()};
  SetShowFiles({});
  SetDataFolder(DefaultDataFolder);
  return result;
}

TEST(ShowFiles, NaturalNameOrder) {
  std::vector<std::string> names = {"10.jpg", "img10.jpg", "2.jpg", "B.jpg", "img002.jpg", "a.jpg", "img1.jpg",
                                    "1.jpg",  "A.jpg",     "02.jpg"};
  std::sort(names.begin(), names.end(), NaturalNameOrder);
  // Runs of digits compare by their value ("2" before "10") and an equal value puts the longer run
  // first ("02" before "2"); letters compare without case but "A" before "a".
  EXPECT_EQ(names, (std::vector<std::string>{"1.jpg", "02.jpg", "2.jpg", "10.jpg", "A.jpg", "a.jpg", "B.jpg",
                                             "img1.jpg", "img002.jpg", "img10.jpg"}));
}

TEST(ShowFiles, AFolderOfPhotosMakesAShowOfItsOwn) {
  // Beside three pictures this holds a text file, a folder whose name ends in .jpg, a hidden .jpg
  // and two modules.
  std::string folder = FolderWith("Summer 2024", {"10 pier.JPG", "2 beach.png", "notes.txt", "1 caf\xE9.jpeg",
                                                  "folder.jpg/", ".hidden.jpg", "z song.mod", "a song.xm"});
  ChosenShow show = Choose({.Folder = folder, .Photos = {}, .Music = "", .Title = ""});
  ASSERT_TRUE(show.chosen) << show.error;
  EXPECT_EQ(show.files.Source, ShowFiles::Folder);
  // Only the picture files are kept, whatever the case of their extension, in natural order; the
  // folder named folder.jpg and the hidden file are left out.
  EXPECT_EQ(Names(show.files.Pictures), (std::vector<std::string>{"1 caf\xE9.jpeg", "2 beach.png", "10 pier.JPG"}));
  // "a song.xm" comes before "z song.mod" by name, whatever the module's kind.
  EXPECT_EQ(fs::path(show.files.Music).filename(), "a song.xm") << "the first module by name";
  // With no title given, the folder's own name is the title.
  EXPECT_EQ(show.files.Title, "Summer 2024");
  EXPECT_EQ(GetPictureCaption(show.files.Pictures[0].c_str()), "1 caf\xC3\xA9") << "a name not in UTF-8 is Latin-1";

  // A trailing '/' still names the same folder; music given outright is kept as it stands, and the
  // title's tab and newline do not survive into the one-line title.
  ChosenShow named = Choose({.Folder = folder + "/", .Photos = {}, .Music = "other.it", .Title = "Our\ttrip\n"});
  EXPECT_EQ(named.files.Music, "other.it");
  EXPECT_EQ(named.files.Title, "Our trip") << "a title of one line";
}

TEST(ShowFiles, AFolderWithoutAPictureIsRefused) {
  int number = 0;
  // A folder with only non-pictures, a module and a subfolder, and an empty folder, are both
  // refused with the same reason.
  for (const std::vector<std::string>& files : {std::vector<std::string>{"notes.txt", "tune.mod", "pictures/"}, {}}) {
    std::string folder = FolderWith("case" + std::to_string(number++), files);
    ChosenShow show = Choose({.Folder = folder, .Photos = {}, .Music = "", .Title = ""});
    EXPECT_FALSE(show.chosen) << folder;
    EXPECT_EQ(show.error, folder + " holds no picture (JPEG or PNG)");
  }
  ChosenShow missing = Choose({.Folder = ScratchFolder() / "missing", .Photos = {}, .Music = "", .Title = ""});
  // A folder that does not exist is not refused: the show falls back to its unlisted default
  // layout.
  EXPECT_TRUE(missing.chosen);
  EXPECT_EQ(missing.files.Source, ShowFiles::Unlisted) << "each of the default layout's files is then missing";
}

TEST(ShowFiles, AShowWithoutAModuleSaysSo) {
  std::string folder = FolderWith("silent", {"a.jpg", "notes.txt"});
  struct {
    ShowRequest request;
    std::string says;
  } cases[] = {
      {{.Folder = folder, .Photos = {}, .Music = "", .Title = ""}, "no module in " + folder},
      {{.Folder = "", .Photos = {folder + "/a.jpg"}, .Music = "", .Title = ""}, "no module named (--music FILE)"},
      {{.Folder = folder, .Photos = {}, .Music = "tune.mod", .Title = ""}, ""},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    // Every case is chosen; a missing module only adds one warning on stderr.
    EXPECT_TRUE(Choose(c.request).chosen);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, c.says.empty() ? "" : "picshow: no music, the show runs silent: " + c.says + "\n");
  }
}

TEST(ShowFiles, PhotosNamedOneByOneKeepTheirOrder) {
  // Photos named one by one are kept in the order given and never sorted.
  ChosenShow show = Choose({.Folder = "", .Photos = {"trip/b.jpg", "a.png"}, .Music = "x.mod", .Title = ""});
  ASSERT_TRUE(show.chosen);
  EXPECT_EQ(show.files.Pictures, (std::vector<std::string>{"trip/b.jpg", "a.png"}));
  EXPECT_EQ(show.files.Music, "x.mod");
  EXPECT_EQ(show.files.Title, "trip");
}

TEST(ShowFiles, TheCommandLineNamesAFolderOrPhotos) {
  std::string folder = FolderWith("named", {"a.jpg", "b.PNG", "notes.txt", "sub/"});
  std::string a = folder + "/a.jpg", b = folder + "/b.PNG", notes = folder + "/notes.txt", sub = folder + "/sub";
  // OperandRepeats lets the operand appear many times, as one folder or as a list of photos.
  const CommandLineSpec spec{.Program = "picshow", .About = "", .Options = {DataFolderOption, MusicOption, TitleOption},
                             .Details = "", .Operand = ShowOperand, .OperandRepeats = true};
  struct {
    std::vector<std::string> arguments;
    std::string folder, reply;
    std::vector<std::string> photos;
  } cases[] = {
      {{folder}, folder, "", {}},
      {{"--data", folder}, folder, "", {}},
      {{b, "--music", "x.mod", a}, "", "", {b, a}},
      {{"--data", folder, sub}, "", "picshow: the data folder is named twice: '" + sub + "' and --data\n", {}},
      {{a, sub}, "", "picshow: " + sub + ": not a picture file (JPEG or PNG)\n", {}},
      {{notes}, "", "picshow: " + notes + ": not a picture file (JPEG or PNG)\n", {}},
      {{a, folder + "/missing.jpg"}, "", "picshow: " + folder + "/missing.jpg: no such file or folder\n", {}},
      {{"--data", folder, a}, "", "picshow: photos named one by one take no --data\n", {}},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"picshow"};
    for (const std::string& argument : c.arguments) argv.push_back(argument.c_str());
    CommandLine line = ReadCommandLine(spec, int(argv.size()), argv.data());
    // Every case gets through ReadCommandLine; each problem below is found only by
    // ShowRequestFrom, which then sets the reply and exit code 2.
    ASSERT_EQ(line.ExitCode, -1) << line.Reply;
    ShowRequest request = ShowRequestFrom(spec, line);
    EXPECT_EQ(line.Reply, c.reply) << c.arguments[0];
    EXPECT_EQ(line.ExitCode, c.reply.empty() ? -1 : 2);
    if (c.reply.empty()) {
      EXPECT_EQ(request.Folder, c.folder);
      EXPECT_EQ(request.Photos, c.photos);
    }
  }
}

// What a line covers: the columns with any ink, on a black canvas.
struct Ink {
  // Starts with left above right and top below bottom, so a canvas without ink gives an empty box.
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

// Scans in row order; any pixel that is not 0 counts as ink.
Ink InkOf(const std::vector<std::uint32_t>& pixels, int width) {
  Ink ink;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (!pixels[i]) continue;
    int x = int(i) % width, y = int(i) / width;
    ink = {std::min(ink.left, x), std::max(ink.right, x), std::min(ink.top, y), std::max(ink.bottom, y)};
  }
  return ink;
}

TEST(Text, LinesAreSetWithinTheirWidthAndCanvas) {
  constexpr int Width = 200, Height = 40;
  struct {
    std::string text;
    int left, width;
    bool cut;
  } cases[] = {
      {"Holiday", 10, 180, false},
      {"A caption far too long for the width that it is given", 10, 120, true},
      {"\xFF\xFE\xC3 ok", 10, 180, false},
      {"clipped at both sides of the canvas", -30, 400, false},
  };
  for (const auto& c : cases) {
    std::vector<std::uint32_t> pixels(Width * Height, 0);
    // Draws at baseline 28 with size 20, so the ink is expected from row 8 to row 34, and within
    // the columns from left to left + width, clipped to the canvas.
    int drawn = DrawTextLine({pixels.data(), Width, Height, Width}, c.left, 28, c.width, 20, 0xFFFFFF, c.text);
    Ink ink = InkOf(pixels, Width);
    EXPECT_GT(drawn, 0) << c.text;
    EXPECT_GE(ink.left, std::max(0, c.left)) << c.text;
    EXPECT_LE(ink.right, std::min(Width - 1, c.left + c.width)) << c.text;
    EXPECT_GE(ink.top, 28 - 20) << c.text;
    EXPECT_LE(ink.bottom, 28 + 6) << c.text;
    // A line is cut exactly when its drawn width is less than its full width at that size.
    EXPECT_EQ(drawn < TextLineWidth(c.text, 20), c.cut) << c.text;
    // Some pixels lie between black and the full colour, which shows the glyph edges are blended.
    bool antialiased = std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return p && p != 0xFFFFFF; });
    EXPECT_TRUE(antialiased) << c.text;
  }
}

}  // namespace
