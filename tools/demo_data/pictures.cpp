/*
 * Paints the default show's pictures and its menu picture procedurally. Paint runs a per-pixel
 * shader lambda over a PictureWidth x PictureHeight canvas, and DrawArt picks that shader by show
 * index. DrawShowPicture then vignettes the result and lays a caption over it: the title for index
 * 0, the credits for 1, and for every other index its number and its Captions entry.
 * DrawMenuPicture draws its own background and one label per menu entry, built from the same
 * Captions table, so changing a caption there changes both the picture and the menu.
 */
#include "pictures.h"

#include <array>
#include <cmath>
#include <string_view>

#include "bitmap_font.h"
#include "portable_math.h"

namespace demo {
namespace {

// The captions of the show pictures, in show-list order (the title and credits have their own).
struct Caption {
  std::string_view Family;  // small line
  std::string_view Name;    // large line
};

// Indexed by show index. CaptionEntry and MenuLabel read it without a range check, so any index
// passed to them must be below ShowPictureCount.
constexpr std::array<Caption, ShowPictureCount> Captions = {{
    {"", ""},
    {"", ""},
    {"Tesk", "Ostrel"},
    {"Vandrel", "Morrowsong"},
    {"Vandrel", "Ashcloak"},
    {"Tesk", "Runelace"},
    {"Vandrel", "Velvetine"},
    {"Tesk", "Bramblekin"},
    {"Vandrel", "Frostember"},
    {"Tesk", "Quillet"},
    {"Vandrel", "Sunmantle"},
    {"Tesk", "Flickwren"},
    {"Vandrel", "Emberwitch"},
}};

// Each byte of a 24-bit value becomes a channel in 0..1: 0x804000 gives 128/255, 64/255 and 0.
constexpr Colour Hex(std::uint32_t rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

const Colour White = Hex(0xFFFFFF);
const Colour Black = Hex(0x000000);

template <typename Shader>
Canvas Paint(Shader shader) {
  Canvas canvas = MakeCanvas(PictureWidth, PictureHeight);
  for (int y = 0; y < canvas.Height; y++) {
    for (int x = 0; x < canvas.Width; x++) PixelAt(canvas, x, y) = shader(x, y);
  }
  return canvas;
}

double Distance(double x, double y, double centreX, double centreY) {
  return std::sqrt((x - centreX) * (x - centreX) + (y - centreY) * (y - centreY));
}

// Escape-time iteration with a smooth count; -1 for points that stay bounded.
double SmoothEscape(double zx, double zy, double cx, double cy, int limit) {
  for (int i = 0; i < limit; i++) {
    double x2 = zx * zx;
    double y2 = zy * zy;
    // The bailout compares the squared magnitude with 256, so a point escapes once |z| exceeds 16.
    if (x2 + y2 > 256) return i + 1 - Log2(Log2(x2 + y2) / 2);
    // zy is updated first because it needs the old zx; zx then uses x2 and y2, which were taken
    // from the old values.
    zy = 2 * zx * zy + cy;
    zx = x2 - y2 + cx;
  }
  return -1;
}

// Points in the main cardioid, or in the disc of radius 1/4 around -1, never escape. They are
// marked bounded directly instead of running all 700 iterations.
bool InMainCardioidOrBulb(double cx, double cy) {
  double q = (cx - 0.25) * (cx - 0.25) + cy * cy;
  bool cardioid = q * (q + (cx - 0.25)) <= 0.25 * cy * cy;
  bool bulb = (cx + 1) * (cx + 1) + cy * cy <= 1.0 / 16;
  return cardioid || bulb;
}

Canvas DrawPlasma() {
  return Paint([](int x, int y) {
    double v = Sine(x * 0.021) + Sine(y * 0.017 + x * 0.011) + Sine(Distance(x, y, 180, 140) * 0.035) +
               Sine(Distance(x, y, 520, 400) * 0.027 + 1.3);
    double t = v / 8 + 0.5;
    return GradientAt({Hex(0x07051F), Hex(0x2A0F5C), Hex(0x8A1F8F), Hex(0x2E7BD6), Hex(0x7FF0F0)},
                      Fraction(t * 1.6));
  });
}

Canvas DrawSunriseRings() {
  return Paint([](int x, int y) {
    double d = Distance(x, y, 320, 620);
    double rings = 0.5 + 0.5 * Sine(d * 0.09);
    Colour base = GradientAt({Hex(0xFFD27A), Hex(0xF0703C), Hex(0x9C2F5E), Hex(0x2B1645)}, (d - 150) / 560);
    return Mix(base, Scale(base, 0.82), rings * 0.6);
  });
}

Canvas DrawMandelbrot() {
  return Paint([](int x, int y) {
    double cx = -0.74364 + (x - 320) * 0.0000095;
    double cy = 0.13182 + (y - 240) * 0.0000095;
    double n = InMainCardioidOrBulb(cx, cy) ? -1 : SmoothEscape(0, 0, cx, cy, 700);
    if (n < 0) return Hex(0x050A1E);
    return GradientAt({Hex(0x050A1E), Hex(0x123A7A), Hex(0x3C8DD8), Hex(0xF4E3A1), Hex(0xD98A1C), Hex(0x050A1E)},
                      Fraction(n / 40));
  });
}

double RidgeHeight(double x, int layer) {
  // Layer 0 sits highest, its base at row 250 with 120 rows of swing. Each further layer is 42
  // rows lower, 16 rows less tall and has a shorter horizontal scale (160 down to 88), so layer 4
  // rests at row 418.
  double base = 250 + layer * 42;
  double amplitude = 120 - layer * 16;
  return base - amplitude * FractalNoise(x / (160 - layer * 18.0), layer * 3.7, 5, 40 + layer);
}

Canvas DrawMountains() {
  Canvas canvas = Paint([](int x, int y) {
    Colour sky = GradientAt({Hex(0x1B1F4B), Hex(0x5B3C7A), Hex(0xE0708A), Hex(0xFFB46B)}, y / 330.0);
    double glow = Clamp01(1 - Distance(x, y, 430, 175) / 260);
    sky = Add(sky, Scale(Hex(0xFFD9A0), glow * glow * 0.6));
    if (Distance(x, y, 430, 175) < 42) sky = Hex(0xFFF1C9);
    // Layers are tested in order and each covering layer overwrites the colour, so the last one
    // covering a pixel wins and lower ridges hide higher ones. Haze falls from 1 to 0 across the
    // layers: layer 0 is blended 0.75 toward the lighter colour, and layer 4 is the darker colour
    // itself.
    for (int layer = 0; layer < 5; layer++) {
      if (y >= RidgeHeight(x, layer)) {
        double haze = 1 - layer / 4.0;
        sky = Mix(Hex(0x1A1030), Hex(0xC0607A), haze * 0.75);
      }
    }
    return sky;
  });
  return canvas;
}

Canvas DrawAshSmoke() {
  return Paint([](int x, int y) {
    double warpX = FractalNoise(x / 140.0, y / 140.0, 4, 7) * 3;
    double warpY = FractalNoise(x / 140.0 + 9, y / 140.0 + 2, 4, 8) * 3;
    double smoke = FractalNoise(x / 110.0 + warpX, y / 110.0 + warpY, 5, 9);
    Colour colour = GradientAt({Hex(0x0E0E10), Hex(0x3A3835), Hex(0x8E8A84), Hex(0xD8D2C8)}, smoke * 1.3 - 0.15);
    // Embers appear only where the finer noise is high. Their strength grows linearly from nothing
    // on the top row to nearly full on the bottom row.
    double ember = SmoothStep(0.62, 0.8, FractalNoise(x / 60.0 + warpY, y / 60.0, 3, 12)) * (y / double(PictureHeight));
    colour = Add(colour, Scale(Hex(0xFF5A14), ember * 0.9));
    if (Hash01(x, y, 77) > 0.9993) colour = Hex(0xFFC070);
    return colour;
  });
}

Canvas DrawJulia() {
  return Paint([](int x, int y) {
    double n = SmoothEscape((x - 320) / 210.0, (y - 240) / 210.0, -0.8, 0.156, 300);
    if (n < 0) return Hex(0x021A14);
    return GradientAt({Hex(0x021A14), Hex(0x0B5D4A), Hex(0x3FD6A4), Hex(0xE9FFE0), Hex(0x2A8F8A), Hex(0x021A14)},
                      Fraction(Log2(n + 1) / 2.2));
  });
}

Canvas DrawVelvet() {
  return Paint([](int x, int y) {
    double fold = x * 0.018 + 2.2 * Sine(y * 0.011 + x * 0.004) + 1.5 * FractalNoise(x / 200.0, y / 200.0, 3, 21);
    double slope = Cosine(fold * 2.0);
    double light = 0.5 + 0.5 * slope;
    Colour velvet = GradientAt({Hex(0x12020F), Hex(0x5A0A3A), Hex(0xA8245E), Hex(0xF2A0C0)}, light * light);
    return Scale(velvet, 0.7 + 0.3 * Sine(y * 0.006 + 1));
  });
}

Canvas DrawCells() {
  return Paint([](int x, int y) {
    // One jittered seed point per 70-pixel cell, placed by hashing the cell's coordinates. The 5x5
    // search around the pixel's own cell finds the nearest and second-nearest seeds.
    constexpr double CellSize = 70;
    int cellX = static_cast<int>(std::floor(x / CellSize));
    int cellY = static_cast<int>(std::floor(y / CellSize));
    double nearest = 1e9;
    double second = 1e9;
    int owner = 0;
    for (int dy = -2; dy <= 2; dy++) {
      for (int dx = -2; dx <= 2; dx++) {
        int cx = cellX + dx;
        int cy = cellY + dy;
        double px = (cx + Hash01(cx, cy, 31)) * CellSize;
        double py = (cy + Hash01(cx, cy, 32)) * CellSize;
        double d = Distance(x, y, px, py);
        if (d < nearest) {
          // A new nearest seed pushes the old nearest down to second; without this the edge test
          // would compare against a stale distance.
          second = nearest;
          nearest = d;
          // owner folds the seed's cell into one integer, so Hash01 picks one colour for that
          // cell, the same for every pixel it owns.
          owner = cx * 7919 + cy;
        } else if (d < second) {
          second = d;
        }
      }
    }
    Colour cell = GradientAt({Hex(0x1E3B14), Hex(0x4F7A22), Hex(0x9DBA4A), Hex(0x6B4A2A)}, Hash01(owner, 0, 33));
    cell = Scale(cell, 0.55 + 0.45 * (1 - nearest / CellSize));
    // second - nearest is small only near the border between two cells, so pixels where the two
    // distances differ by less than 6 are drawn toward the dark edge colour.
    double edge = SmoothStep(0, 6, second - nearest);
    return Mix(Hex(0x140C06), cell, edge);
  });
}

Canvas DrawFrostEmberStripes() {
  return Paint([](int x, int y) {
    double u = (x + y * 0.6 + 24 * Sine(y * 0.031)) / 38;
    double band = Fraction(u);
    double stripe = SmoothStep(0.05, 0.15, band) * (1 - SmoothStep(0.55, 0.65, band));
    double heat = SmoothStep(120, 520, x + 40 * Sine(y * 0.02));
    Colour light = Mix(Hex(0xCDEBFF), Hex(0xFFB040), heat);
    Colour dark = Mix(Hex(0x0C2340), Hex(0x4A0C08), heat);
    return Mix(dark, light, stripe * (0.75 + 0.25 * Sine(u * 0.9)));
  });
}

Canvas DrawMoire() {
  return Paint([](int x, int y) {
    double a = Sine(Distance(x, y, 250, 220) * 0.32);
    double b = Sine(Distance(x, y, 410, 270) * 0.32);
    double ink = SmoothStep(0.2, 0.9, a * b);
    Colour parchment = Mix(Hex(0xF3E6C4), Hex(0xC9B488), Distance(x, y, 320, 240) / 420);
    return Mix(parchment, Hex(0x1B2A5A), ink * 0.85);
  });
}

Canvas DrawSunburst() {
  return Paint([](int x, int y) {
    double angle = Atan2(y - 210.0, x - 320.0);
    double d = Distance(x, y, 320, 210);
    double rays = 0.5 + 0.5 * Sine(angle * 18 + d * 0.004);
    Colour base = GradientAt({Hex(0xFFF6C8), Hex(0xFFC23A), Hex(0xE8601C), Hex(0x7A1410)}, d / 420);
    Colour colour = Mix(base, Scale(base, 0.72), SmoothStep(0.35, 0.65, rays));
    return d < 60 ? Mix(Hex(0xFFFDF0), colour, SmoothStep(50, 60, d)) : colour;
  });
}

Canvas DrawStarfield() {
  return Paint([](int x, int y) {
    double cloud = FractalNoise(x / 170.0, y / 170.0, 6, 51);
    double veil = FractalNoise(x / 90.0 + 4, y / 90.0, 4, 52);
    Colour sky = GradientAt({Hex(0x02030C), Hex(0x0B0F33), Hex(0x3A1466), Hex(0xC0409A), Hex(0x7FD8FF)},
                            SmoothStep(0.32, 0.78, cloud) * (0.55 + 0.6 * veil));
    double star = Hash01(x, y, 53);
    if (star > 0.9975) sky = Mix(sky, White, (star - 0.9975) / 0.0025);
    return sky;
  });
}

Canvas DrawMetaballs() {
  static constexpr double Balls[][3] = {{160, 150, 60}, {300, 240, 85}, {470, 170, 55}, {520, 340, 70},
                                        {220, 370, 50}, {380, 400, 40}, {100, 300, 35}};
  return Paint([](int x, int y) {
    double field = 0;
    for (const auto& ball : Balls) {
      double d = Distance(x, y, ball[0], ball[1]);
      // Each ball adds r² / (d² + 1): about r² at its centre (7225 for the 85 one) and about 1 at
      // distance r, so a field of 1 marks a lone ball's rim. The +1 keeps the value finite on the
      // centre pixel.
      field += ball[2] * ball[2] / (d * d + 1);
    }
    // Most of the gradient (0.7) is spent between fields of 0.5 and 1.6 around the rims. The
    // remaining 0.3 is reached only as the field climbs from 1.6 to 9.6 near the centres.
    return GradientAt({Hex(0x050000), Hex(0x4A0505), Hex(0xC0200A), Hex(0xFF8A1E), Hex(0xFFE7A0), White},
                      SmoothStep(0.5, 1.6, field) * 0.7 + Clamp01((field - 1.6) / 8) * 0.3);
  });
}

Canvas DrawMenuBackground() {
  return Paint([](int x, int y) {
    constexpr int Horizon = 340;
    if (y < Horizon) {
      Colour sky = GradientAt({Hex(0x05061A), Hex(0x1A1446), Hex(0x5C2A6E)}, y / double(Horizon));
      double glow = Clamp01(1 - Distance(x, y, 500, Horizon) / 200);
      return Add(sky, Scale(Hex(0xFF6AA0), glow * glow * 0.7));
    }
    // depth runs from 1/(PictureHeight - 340) on the horizon row to 1 on the bottom row.
    double depth = (y - Horizon + 1.0) / (PictureHeight - Horizon);
    // Dividing by depth * 60 makes the vertical lines converge toward column 320 at the horizon.
    // Likewise 1.5 / depth makes the horizontal lines crowd together there, which gives a floor
    // grid in perspective.
    double gridX = Fraction((x - 320) / (depth * 60));
    double gridZ = Fraction(1.5 / depth);
    double line = std::max(1 - SmoothStep(0, 0.06, std::min(gridX, 1 - gridX)),
                           1 - SmoothStep(0, 0.1, std::min(gridZ, 1 - gridZ)));
    Colour floor = Mix(Hex(0x0A0418), Hex(0x1E0A30), depth);
    return Mix(floor, Hex(0xE050C8), line * Clamp01(depth * 1.5));
  });
}

Canvas DrawArt(int index) {
  switch (index) {
    case 0: return DrawPlasma();
    case 1: return DrawSunriseRings();
    case 2: return DrawMandelbrot();
    case 3: return DrawMountains();
    case 4: return DrawAshSmoke();
    case 5: return DrawJulia();
    case 6: return DrawVelvet();
    case 7: return DrawCells();
    case 8: return DrawFrostEmberStripes();
    case 9: return DrawMoire();
    case 10: return DrawSunburst();
    case 11: return DrawStarfield();
    // default covers index 12 and any other index not listed, all of which get the metaballs.
    default: return DrawMetaballs();
  }
}

TextStyle Style(int scale, Colour top, Colour bottom) {
  // The shadow offset grows with scale: 1 up to scale 2, 2 at scale 3, 4 at scale 6 and 7 at scale
  // 12.
  return TextStyle{scale, top, bottom, Hex(0x000000), scale > 2 ? scale / 2 + 1 : 1};
}

void CaptionTitle(Canvas& canvas) {
  BlendRect(canvas, 0, 150, PictureWidth, 170, Black, 0.55);
  DrawTextCentred(canvas, 320, 172, "picshow", Style(12, White, Hex(0x9FE8FF)));
  DrawTextCentred(canvas, 320, 280, "a picture show with tracker music", Style(2, Hex(0xFFE8A0), Hex(0xFFB060)));
  DrawTextCentred(canvas, 320, 440, "Space: menu    Esc: quit", Style(2, Hex(0xD0D0E0), Hex(0xA0A0C0)));
}

void CaptionCredits(Canvas& canvas) {
  BlendRect(canvas, 60, 50, 520, 380, Black, 0.5);
  DrawTextCentred(canvas, 320, 80, "Credits", Style(7, White, Hex(0xFFD27A)));
  constexpr std::string_view Lines[] = {
      "Pictures: drawn by numbers", "plasma, fractals, noise, light", "",
      "Music: \"Sulvane\", nine channels", "of synthesised instruments", "",
      "Font: our own 5x7 glyphs", "", "Everything made by picshow"};
  int top = 160;
  // Lines are 28 pixels apart. At scale 3 the capitals are 21 pixels tall, leaving 7 pixels
  // between lines, and an empty string only takes up a row.
  for (std::string_view line : Lines) {
    DrawTextCentred(canvas, 320, top, line, Style(3, Hex(0xFFF4E0), Hex(0xFFC890)));
    top += 28;
  }
}

void CaptionEntry(Canvas& canvas, int index) {
  const Caption& entry = Captions[static_cast<std::size_t>(index)];
  BlendRect(canvas, 0, 376, PictureWidth, 104, Black, 0.5);
  std::string number = std::to_string(index);
  DrawText(canvas, 28, 392, number, Style(10, White, Hex(0xFFD060)));
  // The caption lines start 30 pixels after the number. Index 5 is 50 pixels wide at scale 10, so
  // they start at 108; index 12 is 110 wide, so they start at 168.
  int textLeft = 28 + TextWidth(number, 10) + 30;
  DrawText(canvas, textLeft, 392, entry.Family, Style(3, Hex(0xC8D8FF), Hex(0x90A8E0)));
  DrawText(canvas, textLeft, 424, entry.Name, Style(6, White, Hex(0xE0E0E0)));
}

std::string MenuLabel(int entry) {
  const Caption& item = Captions[static_cast<std::size_t>(entry)];
  std::string number = std::to_string(entry);
  // Single-digit numbers get a leading space so their names line up with those of two-digit ones.
  // This works because the font advances the same distance for every character, and a space draws
  // as a blank advance.
  if (number.size() == 1) number = " " + number;
  return number + "  " + std::string(item.Family) + " " + std::string(item.Name);
}

}  // namespace

Canvas DrawShowPicture(int index) {
  Canvas canvas = DrawArt(index);
  // The vignette runs before the caption, so it darkens the art but not the text.
  Vignette(canvas, 0.35);
  if (index == 0) {
    CaptionTitle(canvas);
  } else if (index == 1) {
    CaptionCredits(canvas);
  } else {
    CaptionEntry(canvas, index);
  }
  return canvas;
}

Canvas DrawMenuPicture() {
  constexpr int LabelScale = 2;
  Canvas canvas = DrawMenuBackground();
  BlendRect(canvas, 70, 46, 330, 284, Black, 0.55);
  DrawText(canvas, 100, 16, "Choose a picture", Style(3, White, Hex(0xFFD0F0)));
  for (int entry = FirstMenuEntry; entry <= LastMenuEntry; entry++) {
    int row = MarkerRow(entry);
    BlendRect(canvas, 84, row - 6, 12, 12, Hex(0x6A5A90), 0.8);
    // The label's top is half the capital height (7 pixels at scale 2) above the marker row, so
    // its capitals are centred on the same row as its 12x12 marker square.
    int top = row - CapHeight * LabelScale / 2;
    DrawText(canvas, 108, top, MenuLabel(entry), Style(LabelScale, White, Hex(0xC8E0FF)));
  }
  DrawText(canvas, 100, 448, "Up/Down: choose   Enter: view   Esc: quit", Style(2, Hex(0xD0D0E0), Hex(0xA0A0C0)));
  return canvas;
}

}  // namespace demo
