// Our own 5x7 bitmap font with descenders, drawn block-scaled with a drop shadow.
#pragma once
#include <string_view>

#include "canvas.h"

namespace demo {

constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 9;  // 7 rows above the baseline, 2 below
constexpr int GlyphAdvance = 6;
constexpr int CapHeight = 7;

struct TextStyle {
  int Scale = 1;
  Colour Top;     // colour at the top of the capitals
  Colour Bottom;  // colour at the baseline
  Colour Shadow;
  int ShadowOffset = 1;  // in pixels; 0 for none
};

// The width in pixels of `text` at `scale`.
int TextWidth(std::string_view text, int scale);
// Draws `text` with the top of its capitals at row `top`; unknown characters draw as blanks.
void DrawText(Canvas& canvas, int left, int top, std::string_view text, const TextStyle& style);
// As DrawText, centred on column `centre`.
void DrawTextCentred(Canvas& canvas, int centre, int top, std::string_view text, const TextStyle& style);

}  // namespace demo
