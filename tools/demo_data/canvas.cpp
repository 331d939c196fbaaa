/*
 * Provides the floating-point colour operations used to build pictures on a Canvas and the final
 * conversion to 8-bit RGB. Pixels are kept row by row and reached through PixelAt. Nothing clamps
 * colours until QuantiseRgb, so intermediate values may leave 0..1.
 */
#include "canvas.h"

#include <algorithm>

#include "portable_math.h"

namespace demo {

Canvas MakeCanvas(int width, int height) {
  return Canvas{width, height, std::vector<Colour>(static_cast<std::size_t>(width * height))};
}

// There is no bounds check: x must lie in 0..Width-1 and y in 0..Height-1, which is why BlendRect
// clips before it calls this.
Colour& PixelAt(Canvas& canvas, int x, int y) {
  return canvas.Pixels[static_cast<std::size_t>(y * canvas.Width + x)];
}

Colour Mix(Colour a, Colour b, double t) {
  return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

Colour Scale(Colour colour, double factor) {
  return {colour.R * factor, colour.G * factor, colour.B * factor};
}

Colour Add(Colour a, Colour b) { return {a.R + b.R, a.G + b.G, a.B + b.B}; }

Colour GradientAt(std::initializer_list<Colour> stops, double t) {
  // Needs at least two stops. With five stops and t = 0.6, position is 2.4, so stops 2 and 3 are
  // mixed at 0.4. At t = 1 the min keeps index at 3, and the result is the last stop.
  double position = Clamp01(t) * static_cast<double>(stops.size() - 1);
  std::size_t index = std::min(static_cast<std::size_t>(position), stops.size() - 2);
  const Colour* colours = stops.begin();
  return Mix(colours[index], colours[index + 1], position - static_cast<double>(index));
}

void BlendRect(Canvas& canvas, int x, int y, int width, int height, Colour colour, double opacity) {
  int left = std::max(x, 0);
  int right = std::min(x + width, canvas.Width);
  int top = std::max(y, 0);
  int bottom = std::min(y + height, canvas.Height);
  for (int row = top; row < bottom; row++) {
    for (int column = left; column < right; column++) {
      Colour& pixel = PixelAt(canvas, column, row);
      pixel = Mix(pixel, colour, opacity);
    }
  }
}

void Vignette(Canvas& canvas, double strength) {
  for (int y = 0; y < canvas.Height; y++) {
    for (int x = 0; x < canvas.Width; x++) {
      double dx = (x - canvas.Width / 2.0) / (canvas.Width / 2.0);
      double dy = (y - canvas.Height / 2.0) / (canvas.Height / 2.0);
      // dx and dy run from -1 at the left and top edges to nearly 1 at the right and bottom. Fade
      // is therefore 1 at the centre, 1 - strength/2 at the middle of an edge and 1 - strength in
      // a corner.
      double fade = 1 - strength * Clamp01((dx * dx + dy * dy) / 2);
      Colour& pixel = PixelAt(canvas, x, y);
      pixel = Scale(pixel, fade);
    }
  }
}

std::vector<std::uint8_t> QuantiseRgb(const Canvas& canvas) {
  static constexpr int Bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  std::vector<std::uint8_t> rgb;
  rgb.reserve(canvas.Pixels.size() * 3);
  for (int y = 0; y < canvas.Height; y++) {
    for (int x = 0; x < canvas.Width; x++) {
      const Colour& pixel = canvas.Pixels[static_cast<std::size_t>(y * canvas.Width + x)];
      // Thresholds run from 0.5/16 to 15.5/16 across each 4x4 tile and are added before
      // truncation. A channel of 0.5 (127.5) becomes 127 where the threshold is below 0.5 and 128
      // where it is above, half the pixels each.
      double threshold = (Bayer[y & 3][x & 3] + 0.5) / 16;
      for (double channel : {pixel.R, pixel.G, pixel.B}) {
        rgb.push_back(static_cast<std::uint8_t>(std::min(255.0, Clamp01(channel) * 255 + threshold)));
      }
    }
  }
  return rgb;
}

}  // namespace demo
