// The platform's file reader: regular files only, a length limit checked before reading, and
// nothing that can block.
#include "platform/read_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <filesystem>
#include <fstream>

#include "picture/picture.h"
#include "platform/additions.h"
#include "platform/headless.h"
#include "platform/sound.h"
#include "scratch_folder.h"

namespace {

std::string MakeFile(const std::string& name, const std::string& content) {
  std::string path = ScratchPath(name);
  // Binary mode, so the file holds the content's bytes exactly.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::string MakeSocket(const std::string& name) {
  std::string path = ScratchPath(name);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address is zero-filled and at most size - 1 bytes are copied, so sun_path stays
  // terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
  EXPECT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(descriptor);
  return path;
}

TEST(ReadWholeFile, ReadsARegularFileWhole) {
  std::string content(100000, 'x');
  content[99999] = 'y';
  std::vector<unsigned char> bytes;
  std::string error;
  // A limit equal to the file's size is accepted, and the 'y' in the last byte shows the end is
  // read too.
  ASSERT_TRUE(ReadWholeFile(MakeFile("whole", content).c_str(), 100000, bytes, error)) << error;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
  EXPECT_TRUE(error.empty());
}

// Each kind gets its own reason, at once: a FIFO without a writer must not block the open.
TEST(ReadWholeFile, RefusesWhatIsNotAReadableRegularFile) {
  std::filesystem::create_directory(ScratchPath("folder"));
  // No process opens the FIFO for writing, so a plain blocking open for reading would hang the
  // test.
  ASSERT_EQ(::mkfifo(ScratchPath("fifo").c_str(), 0600), 0);
  std::string sparse = MakeFile("sparse", "");
  // The file's size is over the limit but it holds no written data, so it is refused as "too
  // large" from its size alone.
  std::filesystem::resize_file(sparse, 1001);  // one byte over the limit below, nothing written
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {ScratchPath("missing"), "No such file or directory"},
      {MakeFile("empty", ""), "empty file"},
      {ScratchPath("folder"), "is a folder, not a file"},
      {ScratchPath("fifo"), "is a FIFO (named pipe), not a file"},
      {"/dev/null", "is a device, not a file"},
      {MakeSocket("socket"), "is a socket, not a file"},
      {sparse, "too large"},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_FALSE(ReadWholeFile(c.path.c_str(), 1000, bytes, error)) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    // On any refusal the output vector is left empty.
    EXPECT_TRUE(bytes.empty()) << c.path;
  }
}

TEST(ReadWholeFile, ReadsTheProgramsDataFilesFromTheDataFolder) {
  std::filesystem::path folder = std::filesystem::path(ScratchPath("data-folder")) / "my show";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "titel.jpg", std::ios::binary) << "mine";
  std::string elsewhere = MakeFile("elsewhere.bin", "other");
  SetDataFolder(folder.c_str());
  std::vector<unsigned char> bytes;
  std::string error;
  // A path starting with data/ is read from the folder set by SetDataFolder.
  EXPECT_TRUE(ReadWholeFile("data/titel.jpg", 100, bytes, error)) << error;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "mine");
  EXPECT_TRUE(ReadWholeFile(elsewhere.c_str(), 100, bytes, error)) << "any other path as it is: " << error;
  // The data folder is shared state, so the default is put back for the tests that follow.
  SetDataFolder(DefaultDataFolder);
}

// The show's lines name a file by the folder that the person gave, once: not as data/NAME.
TEST(ReadWholeFile, LinesNameTheFileInTheFolderGiven) {
  // The space in the folder's name must come through unchanged in the messages.
  std::string folder = ScratchPath("given folder");
  std::filesystem::create_directories(folder);
  SetDataFolder(folder.c_str());
  ::testing::internal::CaptureStderr();
  { Picture menu("data/menu.jpg"); }
  // Resets the headless platform before BASS_Init and BASS_MusicLoad, so loading the missing
  // module writes the "no music" line.
  HeadlessReset({});
  BASS_Init(-1, MusicOutputRate, 0, nullptr);
  BASS_MusicLoad(0, "data/sulvane.mo3", 0, 0, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "picshow: " + folder + "/menu.jpg: No such file or directory\n"
            "picshow: no music, the show runs silent: " + folder + "/sulvane.mo3: No such file or directory\n");
  SetDataFolder(DefaultDataFolder);
}

}  // namespace
