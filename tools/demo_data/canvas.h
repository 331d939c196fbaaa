// A picture being drawn: colours as doubles in 0..1, quantised to 8-bit RGB at the end.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace demo {

struct Colour {
  double R = 0;
  double G = 0;
  double B = 0;
};

struct Canvas {
  int Width = 0;
  int Height = 0;
  std::vector<Colour> Pixels;  // row after row, top first
};

Canvas MakeCanvas(int width, int height);
Colour& PixelAt(Canvas& canvas, int x, int y);

Colour Mix(Colour a, Colour b, double t);
Colour Scale(Colour colour, double factor);
Colour Add(Colour a, Colour b);
// The colour at t (0..1) of a gradient through evenly spaced stops.
Colour GradientAt(std::initializer_list<Colour> stops, double t);

// Blends `colour` over the rectangle with the given opacity; clipped to the canvas.
void BlendRect(Canvas& canvas, int x, int y, int width, int height, Colour colour, double opacity);
// Darkens towards the edges: 0 leaves the canvas, 1 makes the corners black.
void Vignette(Canvas& canvas, double strength);

// 8-bit RGB, three bytes a pixel, with ordered dithering against banding.
std::vector<std::uint8_t> QuantiseRgb(const Canvas& canvas);

}  // namespace demo
