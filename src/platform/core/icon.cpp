#include "platform/icon.h"

#include <algorithm>
#include <cmath>

namespace {

struct Colour {
  float R, G, B, A;
};

// The shapes in a unit square, x to the right and y down.
bool InRoundedBox(float x, float y, float left, float top, float right, float bottom, float radius) {
  float dx = std::max({left + radius - x, 0.0f, x - (right - radius)});
  float dy = std::max({top + radius - y, 0.0f, y - (bottom - radius)});
  return x >= left && x <= right && y >= top && y <= bottom && dx * dx + dy * dy <= radius * radius;
}

// A note head: an ellipse tilted up to the right.
const float HeadCos = std::cos(-0.45f), HeadSin = std::sin(-0.45f);
bool InNoteHead(float x, float y, float cx, float cy) {
  constexpr float HalfWidth = 0.085f, HalfHeight = 0.06f;
  float u = ((x - cx) * HeadCos + (y - cy) * HeadSin) / HalfWidth;
  float v = (-(x - cx) * HeadSin + (y - cy) * HeadCos) / HalfHeight;
  return u * u + v * v <= 1;
}

// Two eighth notes joined by a beam, their heads at the bottom left of the photo.
bool InNotes(float x, float y) {
  constexpr float Stem = 0.035f;
  const float heads[2][2] = {{0.27f, 0.80f}, {0.52f, 0.74f}};
  for (const auto& head : heads) {
    if (InNoteHead(x, y, head[0], head[1])) return true;
    float stemX = head[0] + 0.07f;
    if (x >= stemX - Stem && x <= stemX && y <= head[1] && y >= head[1] - 0.42f) return true;
  }
  // The beam from the first stem's top to the second's, as thick as a stem is wide, twice over.
  float x0 = heads[0][0] + 0.035f, x1 = heads[1][0] + 0.07f;
  if (x < x0 || x > x1) return false;
  float top = heads[0][1] - 0.42f + (x - x0) / (x1 - x0) * (heads[1][1] - heads[0][1]);
  return y >= top && y <= top + 0.09f;
}

Colour Mix(Colour a, Colour b, float t) {
  return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t, a.A + (b.A - a.A) * t};
}

Colour ColourAt(float x, float y) {
  constexpr Colour Clear{0, 0, 0, 0}, Frame{0.96f, 0.94f, 0.89f, 1}, Sun{1.0f, 0.82f, 0.30f, 1},
      Hills{0.24f, 0.60f, 0.29f, 1}, NoteColour{0.10f, 0.09f, 0.16f, 1}, Outline{0.96f, 0.94f, 0.89f, 1};
  constexpr Colour SkyTop{0.23f, 0.44f, 0.85f, 1}, SkyBottom{0.61f, 0.78f, 0.94f, 1};
  bool onNotes = InNotes(x, y);
  // A pale outline around the notes, so that they stand out against the hills.
  bool nearNotes = false;
  for (float d : {-0.025f, 0.025f}) nearNotes = nearNotes || InNotes(x + d, y) || InNotes(x, y + d);
  if (onNotes) return NoteColour;
  if (nearNotes) return Outline;
  if (!InRoundedBox(x, y, 0.03f, 0.12f, 0.97f, 0.88f, 0.07f)) return Clear;
  if (!InRoundedBox(x, y, 0.09f, 0.18f, 0.91f, 0.82f, 0.02f)) return Frame;
  if (y > 0.62f + 0.07f * std::sin(x * 7.0f + 0.8f)) return Hills;
  if ((x - 0.70f) * (x - 0.70f) + (y - 0.36f) * (y - 0.36f) <= 0.085f * 0.085f) return Sun;
  return Mix(SkyTop, SkyBottom, (y - 0.18f) / 0.64f);
}

std::uint32_t Byte(float value) { return std::uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255)); }

}  // namespace

std::vector<std::uint32_t> DrawIcon(int size) {
  constexpr int Samples = 4;  // a side, for smooth edges
  std::vector<std::uint32_t> pixels(std::size_t(size) * std::size_t(size));
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      Colour sum{0, 0, 0, 0};  // premultiplied, so that clear samples add no colour
      for (int i = 0; i < Samples * Samples; ++i) {
        Colour c = ColourAt((column + (i % Samples + 0.5f) / Samples) / size, (row + (i / Samples + 0.5f) / Samples) / size);
        sum = {sum.R + c.R * c.A, sum.G + c.G * c.A, sum.B + c.B * c.A, sum.A + c.A};
      }
      float alpha = sum.A / (Samples * Samples);
      float scale = sum.A > 0 ? 1 / sum.A : 0;
      pixels[std::size_t(row) * std::size_t(size) + std::size_t(column)] =
          Byte(alpha) << 24 | Byte(sum.R * scale) << 16 | Byte(sum.G * scale) << 8 | Byte(sum.B * scale);
    }
  }
  return pixels;
}
