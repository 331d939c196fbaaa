// Loading pictures as photos and damaged files come: Exif orientation, scaled photos, odd
// samplings, truncation and hostile scan counts; PNGs of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "picture/picture.h"
#include "scratch_folder.h"
#include "support/jpeg_fixtures.h"
#include "support/png_fixtures.h"

namespace {

constexpr std::uint32_t Red = 0xFF0000, Green = 0x00FF00, Blue = 0x0000FF, White = 0xFFFFFF, Black = 0;

struct Loaded {
  std::unique_ptr<Picture> picture;
  std::string said;  // what it wrote on stderr
};

Loaded Load(const std::string& name, const Bytes& jpeg) {
  std::string path = ScratchPath(name);
  WriteBytes(path, jpeg);
  ::testing::internal::CaptureStderr();
  auto picture = std::make_unique<Picture>(path.c_str());
  return {std::move(picture), ::testing::internal::GetCapturedStderr()};
}

// The colour nearest to the pixel among the quarters' colours and black.
std::uint32_t Nearest(std::uint32_t pixel) {
  auto distance = [pixel](std::uint32_t colour) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8) sum += std::abs(int(pixel >> shift & 0xFF) - int(colour >> shift & 0xFF));
    return sum;
  };
  std::uint32_t best = Black;
  for (std::uint32_t colour : {Red, Green, Blue, White}) {
    if (distance(colour) < distance(best)) best = colour;
  }
  return distance(best) < 60 ? best : pixel;
}

// The colours at the middles of the quarters of the shown width x height area, centred in the
// frame: top left, top right, bottom left, bottom right.
std::vector<std::uint32_t> Quarters(const Picture& picture, int width, int height) {
  int left = (640 - width) / 2, top = (480 - height) / 2;
  std::vector<std::uint32_t> colours;
  for (int y : {height / 4, height * 3 / 4}) {
    for (int x : {width / 4, width * 3 / 4}) colours.push_back(Nearest(picture.Pixels[(top + y) * 640 + left + x]));
  }
  return colours;
}

// The stored quarters are red, green / blue, white; each orientation shows them turned.
TEST(PictureOrientation, EachExifOrientationStandsUpright) {
  const std::vector<std::uint32_t> shown[9] = {
      {}, {Red, Green, Blue, White}, {Green, Red, White, Blue}, {White, Blue, Green, Red},
      {Blue, White, Red, Green}, {Red, Blue, Green, White}, {Blue, Red, White, Green},
      {White, Green, Blue, Red}, {Green, White, Red, Blue}};
  Bytes plain = EncodeJpeg(64, 48, QuarteredPicture(64, 48), {.LumaH = 1, .LumaV = 1, .Quality = 95});
  for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
    Loaded loaded = Load("turned.jpg", WithExifOrientation(plain, orientation, orientation % 2 == 0));
    bool turned = orientation >= 5;
    EXPECT_EQ(Quarters(*loaded.picture, turned ? 48 : 64, turned ? 64 : 48), shown[orientation])
        << "orientation " << orientation;
    EXPECT_EQ(loaded.said, "");
  }
  // Out-of-range values and a picture without Exif are shown as stored.
  for (std::uint16_t orientation : {0, 9, 0xFFFF}) {
    Loaded loaded = Load("odd.jpg", WithExifOrientation(plain, orientation, true));
    EXPECT_EQ(Quarters(*loaded.picture, 64, 48), shown[1]) << orientation;
  }
}

// A camera photo of 6000 x 4000 taken upright: shrunk to 320 x 480 and turned, with fine detail
// averaged rather than aliased.
TEST(PictureScaling, ALargePortraitPhotoFitsUprightWithoutAliasing) {
  const int width = 6000, height = 4000;
  std::vector<std::uint8_t> rgb = QuarteredPicture(width, height);
  // Lines one pixel wide, alternately black and white, across the white quarter's middle band.
  for (int y = height * 5 / 8; y < height * 11 / 16; ++y) {
    for (int x = width / 2; x < width; ++x) std::fill_n(&rgb[(std::size_t(y) * width + x) * 3], 3, x % 2 ? 255 : 0);
  }
  Loaded loaded = Load("photo.jpg", WithExifOrientation(EncodeJpeg(width, height, rgb), 6, false));
  const Picture& picture = *loaded.picture;
  EXPECT_EQ(loaded.said, "");
  // Orientation 6 turns the stored picture a quarter clockwise: its bottom left quarter (blue)
  // comes to the top left.
  EXPECT_EQ(Quarters(picture, 320, 480), (std::vector<std::uint32_t>{Blue, Red, White, Green}));
  for (int y = 0; y < 480; y += 4) {
    EXPECT_EQ(picture.Pixels[y * 640 + 159], Black) << y;
    EXPECT_EQ(picture.Pixels[y * 640 + 480], Black) << y;
    EXPECT_NE(Nearest(picture.Pixels[y * 640 + 162]), Black) << y;
    EXPECT_NE(Nearest(picture.Pixels[y * 640 + 477]), Black) << y;
  }
  // The striped band lands in the lower left quarter, to the right of its middle: an even grey.
  for (int y = 300; y < 420; y += 5) {
    for (int x = 264; x < 277; x += 4) {
      std::uint32_t pixel = picture.Pixels[y * 640 + x];
      for (int shift : {0, 8, 16}) EXPECT_NEAR(int(pixel >> shift & 0xFF), 128, 24) << x << "," << y;
    }
  }
}

// libjpeg decodes every sampling: 4:4:1 and 3x1 included, progressive or not.
TEST(PictureLoad, UncommonSamplingsDecode) {
  struct {
    int h, v;
    bool progressive;
  } samplings[] = {{1, 4, false}, {3, 1, false}, {4, 1, true}, {1, 1, true}};
  for (const auto& sampling : samplings) {
    Bytes jpeg = EncodeJpeg(96, 64, QuarteredPicture(96, 64),
                           {.LumaH = sampling.h, .LumaV = sampling.v, .Progressive = sampling.progressive});
    Loaded loaded = Load("sampled.jpg", jpeg);
    EXPECT_EQ(Quarters(*loaded.picture, 96, 64), (std::vector<std::uint32_t>{Red, Green, Blue, White}))
        << sampling.h << "x" << sampling.v;
    EXPECT_EQ(loaded.said, "");
  }
}

// A picture a few pixels across is decoded at its full scale: a smaller one that comes out at
// the same size would shift and blur its pixels.
TEST(PictureLoad, APictureOfAFewPixelsKeepsEachOfThem) {
  for (int side : {2, 4, 7}) {
    std::vector<std::uint8_t> halves;
    for (int i = 0; i < side * side; ++i) halves.insert(halves.end(), 3, i % side < side / 2 ? 0 : 255);
    Loaded loaded = Load("tiny.jpg", EncodeJpeg(side, side, halves, {.LumaH = 1, .LumaV = 1, .Quality = 100}));
    int left = (640 - side) / 2, top = (480 - side) / 2;
    for (int x = 0; x < side; ++x) {
      EXPECT_EQ(Nearest(loaded.picture->Pixels[(top + side / 2) * 640 + left + x]), x < side / 2 ? Black : White)
          << side << "x" << side << " at column " << x;
    }
  }
}

// A file cut short is shown down to where its data ends, the rest black, with one line.
TEST(PictureLoad, ATruncatedPictureShowsAsFarAsItGoesAndSaysSo) {
  std::vector<std::uint8_t> white(640 * 480 * 3, 255);
  Bytes jpeg = EncodeJpeg(640, 480, white);
  jpeg.resize(jpeg.size() / 2);
  Loaded loaded = Load("cut.jpg", jpeg);
  EXPECT_EQ(Nearest(loaded.picture->Pixels[10 * 640 + 320]), White);
  EXPECT_EQ(loaded.picture->Pixels[479 * 640 + 320], Black);
  EXPECT_NE(loaded.said.find("cut.jpg: damaged, shown as far as it decodes"), std::string::npos) << loaded.said;
  EXPECT_EQ(std::count(loaded.said.begin(), loaded.said.end(), '\n'), 1) << loaded.said;
}

// A fault after the last row of the picture's data (here a second frame header) loses nothing.
TEST(PictureLoad, AFaultAfterThePicturesDataKeepsThePictureAndSaysSo) {
  Bytes jpeg = EncodeJpeg(64, 48, QuarteredPicture(64, 48));
  std::size_t at = FrameHeaderAt(jpeg);
  ASSERT_LT(at + 3, jpeg.size());
  Bytes header(jpeg.begin() + at, jpeg.begin() + at + 2 + (jpeg[at + 2] << 8 | jpeg[at + 3]));
  jpeg.insert(jpeg.end() - 2, header.begin(), header.end());  // before the end-of-image marker
  Loaded loaded = Load("twice.jpg", jpeg);
  EXPECT_EQ(Quarters(*loaded.picture, 64, 48), (std::vector<std::uint32_t>{Red, Green, Blue, White}));
  EXPECT_NE(loaded.said.find("twice.jpg: damaged, shown as far as it decodes"), std::string::npos) << loaded.said;
  EXPECT_EQ(std::count(loaded.said.begin(), loaded.said.end(), '\n'), 1) << loaded.said;
}

// Scans beyond the limit are refused instead of decoded one after another.
TEST(PictureLoad, AProgressivePictureWithTooManyScansIsRefused) {
  Bytes jpeg = EncodeJpeg(32, 32, QuarteredPicture(32, 32), {.Progressive = true});
  Loaded fine = Load("scans.jpg", WithEmptyScans(jpeg, 500));
  EXPECT_EQ(Quarters(*fine.picture, 32, 32), (std::vector<std::uint32_t>{Red, Green, Blue, White}));
  Loaded refused = Load("scans.jpg", WithEmptyScans(jpeg, 1000));
  EXPECT_NE(refused.said.find("scans.jpg: more than 1000 scans"), std::string::npos) << refused.said;
  EXPECT_TRUE(std::all_of(std::begin(refused.picture->Pixels), std::end(refused.picture->Pixels),
                          [](std::uint32_t pixel) { return pixel == 0; }));
}

// ---- PNG ----

// One PNG kind with the colour it means for a pixel's samples: red, green, blue and alpha of
// 0 to 255, as the format defines them (a palette index through the palette, a low bit depth
// stretched to 255, a transparent colour clear).
struct PngCase {
  const char* name;
  PngKind kind;
  std::function<std::vector<std::uint16_t>(int x, int y)> samples;
  std::function<std::array<int, 4>(const std::vector<std::uint16_t>& samples)> colour;
};

std::vector<std::uint8_t> Entries(const std::vector<std::uint8_t>& palette, int count) {
  return std::vector<std::uint8_t>(palette.begin(), palette.begin() + count * 3);
}

int Stretched(int value, int bits) { return bits == 16 ? (value * 255 + 32767) / 65535 : value * 255 / ((1 << bits) - 1); }

std::vector<PngCase> PngCases() {
  std::vector<std::uint8_t> palette;
  for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 3)});
  std::vector<std::uint8_t> alphas = {0, 128, 255, 30};
  auto grey = [](int bits) {
    return [bits](const std::vector<std::uint16_t>& s) { int v = Stretched(s[0], bits); return std::array<int, 4>{v, v, v, 255}; };
  };
  auto greyAlpha = [](int bits) {
    return [bits](const std::vector<std::uint16_t>& s) {
      int v = Stretched(s[0], bits);
      return std::array<int, 4>{v, v, v, Stretched(s[1], bits)};
    };
  };
  auto rgb = [](int bits, int channels) {
    return [bits, channels](const std::vector<std::uint16_t>& s) {
      return std::array<int, 4>{Stretched(s[0], bits), Stretched(s[1], bits), Stretched(s[2], bits),
                                channels == 4 ? Stretched(s[3], bits) : 255};
    };
  };
  auto indexed = [palette, alphas](bool clear) {
    return [palette, alphas, clear](const std::vector<std::uint16_t>& s) {
      int i = s[0];
      return std::array<int, 4>{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2],
                                clear && i < int(alphas.size()) ? alphas[i] : 255};
    };
  };
  auto values = [](int channels, int bits) {
    return [channels, bits](int x, int y) {
      std::vector<std::uint16_t> s;
      for (int c = 0; c < channels; ++c) s.push_back(std::uint16_t((x * 37 + y * 101 + c * 59) * 977 % (1 << bits)));
      return s;
    };
  };
  std::vector<std::uint8_t> greyKey = {0, 0}, rgbKey = {0, 0, 0, 0, 0, 0};  // what is clear: 0 of each
  auto keyed = [](auto opaque) {
    return [opaque](const std::vector<std::uint16_t>& s) {
      std::array<int, 4> colour = opaque(s);
      bool key = std::all_of(s.begin(), s.end(), [](std::uint16_t v) { return v == 0; });
      colour[3] = key ? 0 : 255;
      return colour;
    };
  };
  std::vector<PngCase> cases;
  for (int bits : {1, 2, 4, 8, 16}) {
    cases.push_back({"grey", MakePngKind(0, bits), values(1, bits), grey(bits)});
    if (bits <= 8) cases.push_back({"palette", MakePngKind(3, bits, Entries(palette, 1 << bits)), values(1, bits),
                       indexed(false)});
  }
  for (int bits : {8, 16}) {
    cases.push_back({"grey and alpha", MakePngKind(4, bits), values(2, bits), greyAlpha(bits)});
    cases.push_back({"RGB", MakePngKind(2, bits), values(3, bits), rgb(bits, 3)});
    cases.push_back({"RGBA", MakePngKind(6, bits), values(4, bits), rgb(bits, 4)});
  }
  cases.push_back({"palette with alphas",
                   MakePngKind(3, 2, Entries(palette, 4), alphas), values(1, 2),
                   indexed(true)});
  cases.push_back({"grey with a clear level", MakePngKind(0, 4, {}, greyKey), values(1, 4),
                   keyed(grey(4))});
  cases.push_back({"RGB with a clear colour", MakePngKind(2, 8, {}, rgbKey), values(3, 8),
                   keyed(rgb(8, 3))});
  for (std::size_t i = 0, count = cases.size(); i < count; ++i) {
    PngCase interlaced = cases[i];
    interlaced.kind.interlaced = true;
    cases.push_back(interlaced);
  }
  return cases;
}

// Every kind of PNG at 1:1: each pixel's colour laid over black, exact but for the rounding of
// 16 bits and of alpha.
TEST(PngLoad, EveryKindShowsItsColoursOverBlack) {
  const int width = 17, height = 11, left = (640 - width) / 2, top = (480 - height) / 2;
  for (const PngCase& c : PngCases()) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.kind.bitDepth) + " bits" +
                 (c.kind.interlaced ? ", interlaced" : ""));
    std::vector<std::uint16_t> samples;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::vector<std::uint16_t> pixel = c.samples(x, y);
        samples.insert(samples.end(), pixel.begin(), pixel.end());
      }
    }
    Loaded loaded = Load("kind.png", EncodePng(width, height, c.kind, samples));
    EXPECT_EQ(loaded.said, "");
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::array<int, 4> colour = c.colour(c.samples(x, y));
        std::uint32_t shown = loaded.picture->Pixels[(top + y) * 640 + left + x];
        for (int channel = 0; channel < 3; ++channel) {
          int expected = (colour[channel] * colour[3] + 127) / 255;
          int got = int(shown >> (16 - 8 * channel) & 0xFF);
          if (std::abs(got - expected) > 1 && wrong++ < 5) ADD_FAILURE() << x << "," << y << ": " << got << " for " << expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(loaded.picture->Pixels[(top - 1) * 640 + left], Black);
  }
}

// A large PNG is shrunk by area as it is read, as a JPEG photo is: its quarters stand where they
// were and fine stripes become an even grey, whether the file is interlaced or not.
TEST(PngLoad, ALargePngIsShrunkByArea) {
  const int width = 3000, height = 2000;
  std::vector<std::uint8_t> rgb = QuarteredPicture(width, height);
  for (int y = height * 5 / 8; y < height * 11 / 16; ++y) {
    for (int x = width / 2; x < width; ++x) std::fill_n(&rgb[(std::size_t(y) * width + x) * 3], 3, x % 2 ? 255 : 0);
  }
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "top to bottom");
    Loaded loaded = Load("large.png", EncodePngRgb(width, height, rgb, interlaced));
    EXPECT_EQ(loaded.said, "");
    EXPECT_EQ(Quarters(*loaded.picture, 640, 427), (std::vector<std::uint32_t>{Red, Green, Blue, White}));
    EXPECT_EQ(loaded.picture->Pixels[(26 + 1) * 640 + 320] >> 24, 0u);
    EXPECT_EQ(loaded.picture->Pixels[25 * 640 + 320], Black) << "framed in black above";
    for (int y = 26 + 427 * 5 / 8 + 2; y < 26 + 427 * 11 / 16 - 2; ++y) {
      for (int x = 330; x < 630; x += 7) {
        std::uint32_t pixel = loaded.picture->Pixels[y * 640 + x];
        for (int shift : {0, 8, 16}) EXPECT_NEAR(int(pixel >> shift & 0xFF), 128, 8) << x << "," << y;
      }
    }
  }
}

// A PNG cut short shows what its data reached, the rest black, with one line: the rows above the
// cut, or the passes read of an interlaced one. Cut before any of its image, it shows black.
TEST(PngLoad, ACutPngShowsAsFarAsItGoesAndSaysSo) {
  std::vector<std::uint8_t> noise(640 * 480 * 3);
  std::uint32_t state = 1;
  for (std::uint8_t& byte : noise) byte = std::uint8_t((state = state * 1103515245 + 12345) >> 16 | 0x80);
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "top to bottom");
    Bytes png = EncodePngRgb(640, 480, noise, interlaced);
    png.resize(png.size() * 3 / 4);
    Loaded loaded = Load("cut.png", png);
    EXPECT_NE(loaded.said.find("cut.png: damaged, shown as far as it decodes (the file ends early)"),
              std::string::npos) << loaded.said;
    EXPECT_EQ(std::count(loaded.said.begin(), loaded.said.end(), '\n'), 1) << loaded.said;
    EXPECT_NE(loaded.picture->Pixels[10 * 640 + 320], Black);
    EXPECT_NE(loaded.picture->Pixels[300 * 640 + 320], Black) << "three quarters of the data reach below the middle";
    if (!interlaced) {
      EXPECT_EQ(loaded.picture->Pixels[479 * 640 + 320], Black);
    }
  }
  Bytes png = EncodePngRgb(640, 480, noise);
  png.resize(PngChunkAt(png, "IDAT") + 20);
  Loaded loaded = Load("cut.png", png);
  EXPECT_NE(loaded.said.find("cut.png: the file ends early"), std::string::npos) << loaded.said;
  EXPECT_EQ(loaded.picture->Pixels[10 * 640 + 320], Black);
}

}  // namespace
