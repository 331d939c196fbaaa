// The picture decoder's additions: what a file is by its content and which file names a folder's
// pictures have; and a picture's own description for the menu's captions.
#include <gtest/gtest.h>

#include "platform/additions.h"
#include "platform/description_text.h"
#include "platform/jpeg.h"
#include "scratch_folder.h"
#include "support/jpeg_fixtures.h"
#include "support/png_fixtures.h"

namespace {

struct Read {
  int result;
  std::string error;
  std::uint32_t width = 0, height = 0;
};

Read ReadParamsOf(const Bytes& bytes, const std::string& name = "picture.jpg") {
  std::string path = ScratchPath(name);
  WriteBytes(path, bytes);
  JpegParams params{};
  JpegInit(&params);
  params.FileName = path.c_str();
  Read read{JpegRead(&params, JpegReadParams), JpegErrorText(&params)};
  read.width = params.JpegWidth;
  read.height = params.JpegHeight;
  JpegFree(&params);
  return read;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The file decoded whole at its own size into rows of `channels`-byte pixels, each row followed
// by `padding` bytes of 0xAB.
Bytes DecodedRows(const Bytes& file, std::uint32_t channels, std::uint32_t padding) {
  std::string path = ScratchPath("decoded");
  WriteBytes(path, file);
  JpegParams params{};
  JpegInit(&params);
  params.FileName = path.c_str();
  EXPECT_EQ(JpegRead(&params, JpegReadParams), 0) << JpegErrorText(&params);
  Bytes rows((params.JpegWidth * channels + padding) * params.JpegHeight, 0xAB);
  params.OutputBuffer = rows.data();
  params.OutputWidth = params.JpegWidth;
  params.OutputHeight = params.JpegHeight;
  params.OutputChannels = channels;
  params.OutputRowPadding = padding;
  EXPECT_EQ(JpegRead(&params, JpegReadImage), 0) << JpegErrorText(&params);
  JpegFree(&params);
  return rows;
}

// Four bytes a pixel are the three bytes' blue, green and red and a zero, from every kind of
// file; the rows' padding is left as it was either way.
TEST(PictureDecoder, FourBytesAPixelAreTheThreeAndAZero) {
  constexpr int Width = 5, Height = 3;
  std::vector<std::uint8_t> colours, greys, inks;
  for (int i = 0; i < Width * Height; ++i) {
    colours.insert(colours.end(), {std::uint8_t(17 * i), std::uint8_t(255 - 9 * i), std::uint8_t(40 + i)});
    greys.push_back(std::uint8_t(16 * i));
    inks.insert(inks.end(), {std::uint8_t(10 * i), 200, std::uint8_t(255 - 5 * i), 128});
  }
  const struct {
    const char* kind;
    Bytes file;
  } files[] = {
      {"colour JPEG", EncodeJpeg(Width, Height, colours, {.Quality = 100})},
      {"grey JPEG", EncodeJpeg(Width, Height, greys, {.Channels = 1, .Quality = 100})},
      {"CMYK JPEG", EncodeJpeg(Width, Height, inks, {.Channels = 4, .Quality = 100})},
      {"PNG", EncodePngRgb(Width, Height, colours)},
  };
  for (const auto& f : files) {
    const Bytes three = DecodedRows(f.file, 3, 2), four = DecodedRows(f.file, 4, 3);
    for (int y = 0; y < Height; ++y) {
      const unsigned char* row3 = &three[y * (Width * 3 + 2)];
      const unsigned char* row4 = &four[y * (Width * 4 + 3)];
      for (int x = 0; x < Width; ++x) {
        EXPECT_EQ(Bytes(row4 + 4 * x, row4 + 4 * x + 4), Bytes({row3[3 * x], row3[3 * x + 1], row3[3 * x + 2], 0}))
            << f.kind << ", pixel " << x << ", row " << y;
      }
      EXPECT_EQ(Bytes(row3 + Width * 3, row3 + Width * 3 + 2), Bytes(2, 0xAB)) << f.kind << ", row " << y;
      EXPECT_EQ(Bytes(row4 + Width * 4, row4 + Width * 4 + 3), Bytes(3, 0xAB)) << f.kind << ", row " << y;
    }
  }
}

TEST(PictureDecoder, AMisnamedFileIsReadOrSaysWhatItIs) {
  Read png = ReadParamsOf(EncodePngRgb(5, 3, std::vector<std::uint8_t>(45, 9)), "really-a-png.jpg");
  EXPECT_EQ(png.result, 0) << png.error;
  EXPECT_EQ(png.width, 5u);
  EXPECT_EQ(png.height, 3u);

  Bytes bmp = Text("BM");
  bmp.resize(14, 0);
  bmp.insert(bmp.end(), {40, 0, 0, 0, 1, 0, 0, 0});
  struct {
    Bytes head;
    const char* said;
  } cases[] = {
      {Text("GIF89a\x01\x00\x01\x00"), "is a GIF picture, which picshow does not read"},
      {Text(std::string("RIFF\x24\0\0\0WEBPVP8 ", 16)), "is a WebP picture, which picshow does not read"},
      {Text(std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24)), "is a HEIC picture, which picshow does not read"},
      {Text(std::string("\0\0\0\x1C" "ftypavif\0\0\0\0avifmif1", 24)), "is an AVIF picture, which picshow does not read"},
      {Text(std::string("\0\0\0\x18" "ftypisom\0\0\0\0isomiso2", 24)), "is a video (MP4 or QuickTime), which"},
      {bmp, "is a BMP picture, which picshow does not read"},
      {Text(std::string("II*\0\x08\0\0\0", 8)), "is a TIFF picture (or a camera's raw file), which"},
      {Text("Holiday notes\nDay 1: the beach\n"), "is a text file, not a picture"},
      {Text("BMW service history, 2019"), "is a text file, not a picture"},
      {Text(std::string("\x01\x02\x03\x04\0\xFE", 6)), "is not a picture that picshow reads (JPEG or PNG)"},
  };
  for (const auto& c : cases) {
    Read read = ReadParamsOf(c.head);
    EXPECT_EQ(read.result, -1) << c.said;
    EXPECT_EQ(read.error.rfind(c.said, 0), 0u) << read.error;
  }
}

std::string CaptionOf(const Bytes& bytes, const std::string& name) {
  std::string path = ScratchPath(name);
  WriteBytes(path, bytes);
  return GetPictureCaption(path.c_str());
}

// The JPEG's Exif ImageDescription, in either byte order; the PNG's text chunk "Description" of
// any kind, else "Title", before its image data; else the file's name without its extension.
TEST(PictureCaption, IsThePicturesOwnDescriptionElseItsName) {
  Bytes jpeg = EncodeJpeg(8, 8, QuarteredPicture(8, 8));
  EXPECT_EQ(CaptionOf(WithExifOrientation(jpeg, 1, false, "Harbour at dawn"), "a.jpg"), "Harbour at dawn");
  EXPECT_EQ(CaptionOf(WithExifOrientation(jpeg, 6, true, "Cat"), "b.jpg"), "Cat");
  EXPECT_EQ(CaptionOf(WithExifOrientation(jpeg, 1, true), "no description.jpg"), "no description");
  EXPECT_EQ(CaptionOf(jpeg, "plain.jpeg"), "plain");

  auto png = [](std::vector<PngText> texts) {
    PngKind kind = MakePngKind(0, 8);
    kind.texts = std::move(texts);
    return EncodePng(2, 2, kind, {0, 1, 2, 3});
  };
  struct {
    std::vector<PngText> texts;
    std::string caption;
  } cases[] = {
      {{{"tEXt", "Description", "Caf\xE9 terrace"}}, "Caf\xC3\xA9 terrace"},  // Latin-1, as tEXt holds
      {{{"zTXt", "Description", std::string(300, ' ') + "Squeezed"}}, "Squeezed"},
      {{{"iTXt", "Description", "M\xC3\xBCnster \xE2\x9C\x93"}}, "M\xC3\xBCnster \xE2\x9C\x93"},
      {{{"tEXt", "Title", "Only a title"}}, "Only a title"},
      {{{"tEXt", "Title", "The title"}, {"tEXt", "Description", "The description"}}, "The description"},
      {{{"tEXt", "Author", "Someone"}, {"tEXt", "Description", "  \t "}}, "described"},
  };
  for (const auto& c : cases) EXPECT_EQ(CaptionOf(png(c.texts), "described.png"), c.caption) << c.caption;

  // A text chunk after the image data is not read: only the file's head is.
  Bytes before = png({{"tEXt", "Description", "After the pixels"}});
  std::size_t text = PngChunkAt(before, "tEXt"), data = PngChunkAt(before, "IDAT"), end = PngChunkAt(before, "IEND");
  Bytes after(before.begin(), before.begin() + std::ptrdiff_t(text));
  after.insert(after.end(), before.begin() + std::ptrdiff_t(data), before.begin() + std::ptrdiff_t(end));
  after.insert(after.end(), before.begin() + std::ptrdiff_t(text), before.begin() + std::ptrdiff_t(data));
  after.insert(after.end(), before.begin() + std::ptrdiff_t(end), before.end());
  EXPECT_EQ(CaptionOf(after, "late.png"), "late");
}

// Whatever the file holds, the text is one line of valid UTF-8 of bounded length.
TEST(DescriptionText, IsOneSafeLine) {
  std::string longText;
  for (int i = 0; i < 100; ++i) longText += "word ";
  std::string cut = DescriptionText(longText);
  struct {
    std::string stored, shown;
  } cases[] = {
      {"  Two\r\nlines\tand\x1B[31m escapes \x7F ", "Two lines and [31m escapes"},
      {"Gr\xFC\xDF" "e", "Gr\xC3\xBC\xC3\x9F" "e"},                              // not UTF-8: Latin-1
      {"\xEF\xBB\xBFwith a mark\xE2\x80\xAE reversed", "with a mark reversed"},  // byte-order mark, bidi override
      {"\xC0\xAF overlong", "\xC3\x80\xC2\xAF overlong"},                        // not UTF-8 either
      {"\x85\xA0", "\xC2\xA0"},                                                  // a C1 control and a no-break space
      {std::string("\0\0", 2), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DescriptionText(c.stored), c.shown) << c.stored;
  EXPECT_EQ(cut.size(), std::size_t(DescriptionMaxChars - 1) + 3) << cut;  // 159 ASCII and "…"
  EXPECT_EQ(cut.substr(cut.size() - 4), "d\xE2\x80\xA6");
  std::string wide = DescriptionText(std::string(400, '\xE9'));  // Latin-1 é, two bytes each in UTF-8
  EXPECT_EQ(wide.size(), std::size_t(DescriptionMaxChars - 1) * 2 + 3);
}

TEST(PictureFileName, NamesThePictureKindsTheDecoderReads) {
  for (const char* name : {"a.jpg", "b.JPEG", "c.Jpe", "d.jfif", "e.png", "f.PNG", "dir.d/x y.jpg", ".jpg"}) {
    EXPECT_TRUE(IsPictureFileName(name)) << name;
  }
  for (const char* name : {"a.gif", "b.webp", "c.heic", "d.png.txt", "jpg", "pics.png/readme", "e.jp", "f."}) {
    EXPECT_FALSE(IsPictureFileName(name)) << name;
  }
}

}  // namespace
