// Hostile files in the show's place, each through a whole run of the show on the headless host:
// no crash, no hang, exactly the lines expected (each naming the file), and the show going on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/sound.h"
#include "show/show.h"
#include "support/jpeg_fixtures.h"
#include "support/module_fixtures.h"
#include "support/png_fixtures.h"
#include "support/program_state.h"

namespace {

namespace fs = std::filesystem;

// Makes the hostile thing at `path` (a file, folder, FIFO, ...), in place of what was there.
using Maker = std::function<void(const std::string& path)>;

// Captures a copy of the bytes, so the Maker can run after the caller's argument is gone.
Maker Content(Bytes bytes) {
  return [bytes](const std::string& path) { WriteBytes(path, bytes); };
}

// resize_file fills the extension with zero bytes, so the file gets its size without the bytes
// being built in memory.
Maker Sparse(std::uintmax_t size) {
  return [size](const std::string& path) {
    WriteBytes(path, {});
    fs::resize_file(path, size);
  };
}

const Maker Folder = [](const std::string& path) { fs::create_directory(path); };
// A FIFO in place of a file: opening it to read would block until a writer came, so it has to be
// recognised before it is read, as the two-minute check in the test requires.
const Maker Fifo = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };

// The length is capped at the input's size, so asking for more than there is gives the whole
// input.
Bytes Prefix(const Bytes& bytes, std::size_t size) { return Bytes(bytes.begin(), bytes.begin() + long(std::min(size, bytes.size()))); }

// Takes head by value so the caller's bytes are untouched, then appends tail.
Bytes Concatenated(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// A photo-sized colour picture, and the same as CMYK, as cameras and editors write them.
const Bytes& GoodJpeg() {
  // Encoded once and shared by every case that derives from it.
  static const Bytes jpeg = EncodeJpeg(DefaultFrameWidth, DefaultFrameHeight, QuarteredPicture(DefaultFrameWidth, DefaultFrameHeight));
  return jpeg;
}

Bytes CmykJpeg() {
  std::vector<std::uint8_t> inks;
  // 64 x 48 pixels of four inks each: three fixed and a fourth from the low byte of the pixel
  // index.
  for (int i = 0; i < 64 * 48; ++i) inks.insert(inks.end(), {0, 255, 255, std::uint8_t(i)});
  return EncodeJpeg(64, 48, inks, {.Channels = 4});
}

// The frame header's width and height changed to 65000 x 65000.
Bytes HugeDeclared() {
  Bytes jpeg = GoodJpeg();
  // From the frame header's marker come two marker bytes, two length bytes and a precision byte,
  // so the height is at +5 and the width at +7, both big-endian; 0xFDE8 is 65000.
  std::size_t header = FrameHeaderAt(jpeg);
  jpeg.at(header + 5) = jpeg.at(header + 7) = 0xFD;
  jpeg.at(header + 6) = jpeg.at(header + 8) = 0xE8;
  return jpeg;
}

// Everything before the first scan, then the end: tables and a frame header, no image.
Bytes TablesOnly() {
  Bytes jpeg = GoodJpeg();
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
    // The first FF DA (start of scan) ends the kept part, and FF D9 (end of image) is appended;
    // with no scan, the picture comes back whole.
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return Concatenated(Prefix(jpeg, i), {0xFF, 0xD9});
  }
  return jpeg;
}

// The frame header of a progressive picture (marker FF C2) changed to 65000 x 65000: all its
// coefficients would have to be held while its scans come.
Bytes HugeProgressive() {
  Bytes jpeg = EncodeJpeg(64, 48, QuarteredPicture(64, 48), {.Progressive = true});
  // The bound i + 8 < size keeps the writes at i + 5 to i + 8 in range; only the first FF C2 is
  // changed.
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
      jpeg[i + 5] = jpeg[i + 7] = 0xFD;
      jpeg[i + 6] = jpeg[i + 8] = 0xE8;
      break;
    }
  }
  return jpeg;
}

const Bytes& GoodPng() {
  static const Bytes png = EncodePngRgb(DefaultFrameWidth, DefaultFrameHeight, QuarteredPicture(DefaultFrameWidth, DefaultFrameHeight));
  return png;
}

// `png` with the data of its first chunk of `type` replaced, and with `before` put in front of it.
Bytes ChangedChunk(const Bytes& png, const char* type, const Bytes& data, const Bytes& before = {}) {
  std::size_t at = PngChunkAt(png, type);
  // A PNG chunk is a 4-byte big-endian length, a 4-byte type, its data and a 4-byte CRC, so it
  // spans 12 bytes more than its length.
  std::size_t end = at + 12 + (png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]);
  Bytes chunk = {std::uint8_t(data.size() >> 24), std::uint8_t(data.size() >> 16), std::uint8_t(data.size() >> 8),
                 std::uint8_t(data.size())};
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  chunk.insert(chunk.end(), 4, 0);  // the checksum, made right below
  // The bytes before the chunk, then before, then the new chunk; the rest of the file follows from
  // the end of the old chunk.
  Bytes out = Concatenated(Concatenated(Prefix(png, at), before), chunk);
  return WithPngChecksums(Concatenated(out, Bytes(png.begin() + long(end), png.end())));
}

Bytes ChunkData(const Bytes& png, const char* type) {
  std::size_t at = PngChunkAt(png, type);
  // The data starts 8 bytes into the chunk; its length is read from the two low bytes only, so
  // this serves chunks shorter than 65536 bytes.
  return Bytes(png.begin() + long(at) + 8, png.begin() + long(at) + 8 + (png[at + 2] << 8 | png[at + 3]));
}

Bytes HugeDeclaredPng() {
  Bytes header = ChunkData(GoodPng(), "IHDR");
  // The IHDR data holds the width in bytes 0 to 3 and the height in bytes 4 to 7, big-endian, and
  // 0x000186A0 is the 100,000 written into both.
  header[1] = header[5] = 0x01, header[2] = header[6] = 0x86, header[3] = header[7] = 0xA0;  // 100,000 each
  return ChangedChunk(GoodPng(), "IHDR", header);
}

// 100,000 image data chunks of no bytes before the real one.
Bytes ManyIdats() {
  Bytes empty = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0, 0, 0, 0}, before;
  // 100,000 chunks of 12 bytes each put 1,200,000 bytes in front of the real image data.
  for (int i = 0; i < 100000; ++i) before.insert(before.end(), empty.begin(), empty.end());
  return ChangedChunk(GoodPng(), "IDAT", ChunkData(GoodPng(), "IDAT"), before);
}

Bytes PalettePng() {
  std::vector<std::uint16_t> indexes(64 * 48);
  // The indexes cycle 0 to 6 over the 64 x 48 pixels.
  for (std::size_t i = 0; i < indexes.size(); ++i) indexes[i] = std::uint16_t(i % 7);
  return EncodePng(64, 48, MakePngKind(3, 8, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}), indexes);
}

Bytes WithFlippedByte(Bytes bytes, std::size_t at) {
  // Flips bit 6 of one byte; .at() stops an offset beyond the file with an exception instead of a
  // stray write.
  bytes.at(at) ^= 0x40;
  return bytes;
}

// A valid PNG at the head, then zeros up to size, so the file starts as a picture but is larger
// than the limit.
Maker ContentThenSparse(Bytes head, std::uintmax_t size) {
  return [head, size](const std::string& path) {
    WriteBytes(path, head);
    fs::resize_file(path, size);
  };
}

Bytes Garbage(std::size_t size) {
  Bytes bytes(size);
  std::uint32_t state = 12345;
  // A linear congruential generator with a fixed seed, so every run writes the same bytes; each
  // byte is bits 16 to 23 of the state.
  for (unsigned char& byte : bytes) byte = std::uint8_t((state = state * 1103515245 + 12345) >> 16);
  return bytes;
}

const Bytes& GoodModule() {
  static const Bytes module = [] {
    // Sixteen orders played in sequence, each of 64 rows.
    std::vector<int> orders(16), rows(16, 64);
    for (int i = 0; i < 16; ++i) orders[i] = i;
    std::vector<std::uint8_t> bytes = mo3::WriteMo3(TestSong(3, 125, orders, rows));
    return Bytes(bytes.begin(), bytes.end());
  }();
  return module;
}

Bytes Garbled(Bytes bytes) {
  // Every seventh byte from offset 8 is changed, leaving the first 8 bytes as they were.
  for (std::size_t i = 8; i < bytes.size(); i += 7) bytes[i] ^= 0x5A;
  return bytes;
}

struct HostileCase {
  const char* name;
  const char* target;  // the show's file it stands in for
  // Called on the target's path after the old file is removed.
  Maker make;
  int lines;            // lines on stderr, each naming the file
  const char* said;     // what the first of them says, when there is one
  bool blackPicture;    // the picture shows black
};

std::vector<HostileCase> Cases() {
  // The very pointer stored as target in each picture case, which the pointer comparison in the
  // test relies on.
  const char* picture = ShowPicturePaths[0];
  return {
      {"empty picture", picture, Content({}), 1, "empty file", true},
      {"folder as picture", picture, Folder, 1, "is a folder, not a file", true},
      {"FIFO as picture", picture, Fifo, 1, "is a FIFO (named pipe), not a file", true},
      {"picture cut at 2 bytes", picture, Content(Prefix(GoodJpeg(), 2)), 1, "", true},
      {"picture cut at 20 bytes", picture, Content(Prefix(GoodJpeg(), 20)), 1, "", true},
      {"picture cut at 700 bytes", picture, Content(Prefix(GoodJpeg(), 700)), 1, "", false},
      {"picture cut in the middle", picture, Content(Prefix(GoodJpeg(), GoodJpeg().size() / 2)), 1,
       "damaged, shown as far as it decodes", false},
      {"damaged CMYK picture", picture, Content(Prefix(CmykJpeg(), CmykJpeg().size() * 2 / 3)), 1,
       "damaged, shown as far as it decodes", false},
      {"garbage as picture", picture, Content(Garbage(5000)), 1, "is not a picture that picshow reads", true},
      {"GIF named .jpg", picture, Content(Concatenated({'G', 'I', 'F', '8', '9', 'a'}, Garbage(100))), 1,
       "is a GIF picture, which picshow does not read", true},
      {"huge declared size", picture, Content(HugeDeclared()), 1, "", true},
      {"huge progressive picture", picture, Content(HugeProgressive()), 1,
       "too large to decode (it needs 12679 MB of memory; at most 1074 MB are used)", true},
      {"tables only", picture, Content(TablesOnly()), 1, "", true},
      {"trailing garbage", picture, Content(Concatenated(GoodJpeg(), Garbage(3000))), 0, "", false},
      {"too many scans", picture, Content(WithEmptyScans(EncodeJpeg(64, 48, QuarteredPicture(64, 48), {.Progressive = true}), 5000)),
       1, "more than 1000 scans", true},
      {"picture at the limit of 100 MB", picture, Sparse(100'000'000), 1, "is not a picture that picshow reads", true},
      {"picture over the limit", picture, Sparse(100'000'001), 1, "too large", true},
      {"PNG named .jpg", picture, Content(GoodPng()), 0, "", false},
      {"PNG cut at 20 bytes", picture, Content(Prefix(GoodPng(), 20)), 1, "the file ends early", true},
      {"PNG cut in the middle", picture, Content(Prefix(GoodPng(), GoodPng().size() / 2)), 1,
       "damaged, shown as far as it decodes (the file ends early)", false},
      {"PNG header's checksum wrong", picture, Content(WithFlippedByte(GoodPng(), PngChunkAt(GoodPng(), "IHDR") + 21)), 1,
       "damaged, shown as far as it decodes (IHDR: CRC error)", false},
      {"PNG data damaged", picture, Content(WithFlippedByte(GoodPng(), PngChunkAt(GoodPng(), "IDAT") + 300)), 1,
       "damaged, shown as far as it decodes", false},
      {"PNG of huge declared size", picture, Content(HugeDeclaredPng()), 1,
       "too large to decode (100000 x 100000 pixels; at most 150 megapixels", true},
      {"PNG of 200 MB", picture, ContentThenSparse(GoodPng(), 200'000'000), 1, "too large (200 MB", true},
      {"PNG of 100,000 image chunks", picture, Content(ManyIdats()), 0, "", false},
      {"PNG palette of 4 bytes", picture, Content(ChangedChunk(PalettePng(), "PLTE", {1, 2, 3, 4})), 1, "PLTE", true},
      {"PNG indexes beyond its palette", picture, Content(PalettePng()), 0, "", false},
      {"PNG palette of no entries", picture, Content(ChangedChunk(PalettePng(), "PLTE", {})), 1, "", true},
      {"empty module", MusicPath, Content({}), 1, "empty file", false},
      {"folder as module", MusicPath, Folder, 1, "is a folder, not a file", false},
      {"FIFO as module", MusicPath, Fifo, 1, "is a FIFO (named pipe), not a file", false},
      {"module cut short", MusicPath, Content(Prefix(GoodModule(), GoodModule().size() / 3)), 1, "", false},
      {"module cut in its sample", MusicPath, Content(Prefix(GoodModule(), GoodModule().size() - 100)), 1,
       "is truncated, plays in part", false},
      {"garbled module", MusicPath, Content(Garbled(GoodModule())), 1, "", false},
      {"module over the limit of 256 MB", MusicPath, Sparse(256'000'001), 1, "too large", false},
      {"one-order module", MusicPath, Content([] {
         // A module of one order must load and play without a line on stderr.
         std::vector<std::uint8_t> bytes = mo3::WriteMo3(TestSong(3, 125, {0}, {64}));
         return Bytes(bytes.begin(), bytes.end());
       }()), 0, "", false},
  };
}

// Counts newline characters, so a last line without one is not counted.
int LineCount(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

// Black means every pixel is 0.
bool AllBlack(const Picture& picture) {
  return std::all_of(std::begin(picture.Pixels), std::end(picture.Pixels), [](std::uint32_t pixel) { return pixel == 0; });
}

TEST(HostileFiles, EachIsToldOnceAndTheShowGoesOn) {
  for (const HostileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // Each case saves the good picture and writes a good module first, so only the target differs
    // from a normal show.
    EnterShowFolder();
    Bytes picture = ReadBytes(ShowPicturePaths[0]);
    WriteBytes(MusicPath, GoodModule());
    // The target is removed before the Maker runs, since mkfifo and create_directory need the path
    // free.
    fs::remove_all(c.target);
    c.make(c.target);
    // The headless controls stop the show 3000 ms in, whatever the file does.
    ResetAll({.StopAfterMs = 3000});
    // A wall clock, not the headless one, so a real stall on the file is caught.
    auto start = std::chrono::steady_clock::now();
    ::testing::internal::CaptureStderr();
    int result = RunProgram();
    std::string said = ::testing::internal::GetCapturedStderr();
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Cleanup comes before any assertion, so the files are back in place even if the ASSERT_NE
    // below ends the test.
    fs::remove_all(c.target);
    fs::remove(MusicPath);
    WriteBytes(ShowPicturePaths[0], picture);  // as the other tests expect it

    EXPECT_EQ(result, HeadlessStopped) << "the show ran until the controls stopped it";
    EXPECT_GE(HeadlessFlipCount(), 150) << "frames kept coming";
    EXPECT_LT(seconds, 120.0) << "no file stalls the start";
    EXPECT_EQ(LineCount(said), c.lines) << said;
    if (c.lines > 0) {
      // An rfind at position 0 that returns 0 means the output starts with the program's prefix.
      EXPECT_EQ(said.rfind(std::string("picshow: "), 0), 0u) << said;
      EXPECT_NE(said.find(c.target), std::string::npos) << said;
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
    // Compares pointers, not text; it holds because each picture case stores ShowPicturePaths[0]
    // itself.
    if (c.target == ShowPicturePaths[0]) {
      ASSERT_NE(ShowPictures[0], nullptr);
      // A black picture means nothing was shown; a picture decoded even in part is not all black.
      EXPECT_EQ(AllBlack(*ShowPictures[0]), c.blackPicture);
    }
  }
}

}  // namespace
