/*
 * Draws text onto a Canvas from a built-in table of glyph bitmaps, filling each set cell of a
 * glyph as a square `scale` pixels wide. DrawText makes up to two passes over the string through
 * DrawLayer. The first is a shadow pass, made only when ShadowOffset is positive, in the flat
 * shadow colour shifted right and down. The second is the text pass over it, shaded row by row
 * from the top colour to the bottom one. Each character is looked up in the table, its bits are
 * read out of the row string, and its blocks are clipped to the canvas pixel by pixel.
 */
#include "bitmap_font.h"

#include <array>

namespace demo {
namespace {

struct Glyph {
  char Character;
  std::string_view Rows;  // nine rows of five, '#' set, separated by spaces; missing rows blank
};

// A character with no entry here, the space included, draws as nothing but still takes its
// advance; lookup is by exact character, so upper and lower case are separate entries.
constexpr std::array Glyphs = {
    Glyph{'A', ".###. #...# #...# ##### #...# #...# #...#"},
    Glyph{'B', "####. #...# #...# ####. #...# #...# ####."},
    Glyph{'C', ".###. #...# #.... #.... #.... #...# .###."},
    Glyph{'D', "####. #...# #...# #...# #...# #...# ####."},
    Glyph{'E', "##### #.... #.... ####. #.... #.... #####"},
    Glyph{'F', "##### #.... #.... ####. #.... #.... #...."},
    Glyph{'G', ".###. #...# #.... #.### #...# #...# .####"},
    Glyph{'H', "#...# #...# #...# ##### #...# #...# #...#"},
    Glyph{'I', ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###."},
    Glyph{'J', "..### ...#. ...#. ...#. ...#. #..#. .##.."},
    Glyph{'K', "#...# #..#. #.#.. ##... #.#.. #..#. #...#"},
    Glyph{'L', "#.... #.... #.... #.... #.... #.... #####"},
    Glyph{'M', "#...# ##.## #.#.# #.#.# #...# #...# #...#"},
    Glyph{'N', "#...# #...# ##..# #.#.# #..## #...# #...#"},
    Glyph{'O', ".###. #...# #...# #...# #...# #...# .###."},
    Glyph{'P', "####. #...# #...# ####. #.... #.... #...."},
    Glyph{'Q', ".###. #...# #...# #...# #.#.# #..#. .##.#"},
    Glyph{'R', "####. #...# #...# ####. #.#.. #..#. #...#"},
    Glyph{'S', ".#### #.... #.... .###. ....# ....# ####."},
    Glyph{'T', "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#.."},
    Glyph{'U', "#...# #...# #...# #...# #...# #...# .###."},
    Glyph{'V', "#...# #...# #...# #...# #...# .#.#. ..#.."},
    Glyph{'W', "#...# #...# #...# #.#.# #.#.# #.#.# .#.#."},
    Glyph{'X', "#...# #...# .#.#. ..#.. .#.#. #...# #...#"},
    Glyph{'Y', "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#.."},
    Glyph{'Z', "##### ....# ...#. ..#.. .#... #.... #####"},
    Glyph{'a', "..... ..... .###. ....# .#### #...# .####"},
    Glyph{'b', "#.... #.... ####. #...# #...# #...# ####."},
    Glyph{'c', "..... ..... .###. #.... #.... #...# .###."},
    Glyph{'d', "....# ....# .#### #...# #...# #...# .####"},
    Glyph{'e', "..... ..... .###. #...# ##### #.... .###."},
    Glyph{'f', "..##. .#..# .#... ###.. .#... .#... .#..."},
    Glyph{'g', "..... ..... .#### #...# #...# #...# .#### ....# .###."},
    Glyph{'h', "#.... #.... #.##. ##..# #...# #...# #...#"},
    Glyph{'i', "..#.. ..... .##.. ..#.. ..#.. ..#.. .###."},
    Glyph{'j', "...#. ..... ..##. ...#. ...#. ...#. ...#. #..#. .##.."},
    Glyph{'k', "#.... #.... #..#. #.#.. ##... #.#.. #..#."},
    Glyph{'l', ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###."},
    Glyph{'m', "..... ..... ##.#. #.#.# #.#.# #.#.# #.#.#"},
    Glyph{'n', "..... ..... #.##. ##..# #...# #...# #...#"},
    Glyph{'o', "..... ..... .###. #...# #...# #...# .###."},
    Glyph{'p', "..... ..... ####. #...# #...# #...# ####. #.... #...."},
    Glyph{'q', "..... ..... .#### #...# #...# #...# .#### ....# ....#"},
    Glyph{'r', "..... ..... #.##. ##..# #.... #.... #...."},
    Glyph{'s', "..... ..... .#### #.... .###. ....# ####."},
    Glyph{'t', ".#... .#... ###.. .#... .#... .#..# ..##."},
    Glyph{'u', "..... ..... #...# #...# #...# #..## .##.#"},
    Glyph{'v', "..... ..... #...# #...# #...# .#.#. ..#.."},
    Glyph{'w', "..... ..... #...# #...# #.#.# #.#.# .#.#."},
    Glyph{'x', "..... ..... #...# .#.#. ..#.. .#.#. #...#"},
    Glyph{'y', "..... ..... #...# #...# #...# #...# .#### ....# .###."},
    Glyph{'z', "..... ..... ##### ...#. ..#.. .#... #####"},
    Glyph{'0', ".###. #...# #..## #.#.# ##..# #...# .###."},
    Glyph{'1', "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###."},
    Glyph{'2', ".###. #...# ....# ...#. ..#.. .#... #####"},
    Glyph{'3', "##### ...#. ..#.. ...#. ....# #...# .###."},
    Glyph{'4', "...#. ..##. .#.#. #..#. ##### ...#. ...#."},
    Glyph{'5', "##### #.... ####. ....# ....# #...# .###."},
    Glyph{'6', "..##. .#... #.... ####. #...# #...# .###."},
    Glyph{'7', "##### ....# ...#. ..#.. .#... .#... .#..."},
    Glyph{'8', ".###. #...# #...# .###. #...# #...# .###."},
    Glyph{'9', ".###. #...# #...# .#### ....# ...#. .##.."},
    Glyph{'.', "..... ..... ..... ..... ..... .##.. .##.."},
    Glyph{',', "..... ..... ..... ..... ..... .##.. .##.. .#..."},
    Glyph{':', "..... .##.. .##.. ..... .##.. .##.. ....."},
    Glyph{'-', "..... ..... ..... .###. ..... ..... ....."},
    Glyph{'\'', "..#.. ..#.. .#... ..... ..... ..... ....."},
    Glyph{'"', ".#.#. .#.#. ..... ..... ..... ..... ....."},
    Glyph{'!', "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#.."},
    Glyph{'?', ".###. #...# ....# ...#. ..#.. ..... ..#.."},
    Glyph{'/', "....# ....# ...#. ..#.. .#... #.... #...."},
    Glyph{'&', ".##.. #..#. #.#.. .#... #.#.# #..#. .##.#"},
    Glyph{'(', "...#. ..#.. .#... .#... .#... ..#.. ...#."},
    Glyph{')', ".#... ..#.. ...#. ...#. ...#. ..#.. .#..."},
    Glyph{'+', "..... ..#.. ..#.. ##### ..#.. ..#.. ....."},
};

// Linear search of the table: if a character were listed twice the first entry would win, and null
// makes the character draw blank.
const Glyph* FindGlyph(char character) {
  for (const Glyph& glyph : Glyphs) {
    if (glyph.Character == character) return &glyph;
  }
  return nullptr;
}

bool GlyphBit(std::string_view rows, int row, int column) {
  // Each row takes six characters, five cells and a space, so row r starts at r * 6; column is
  // 0..4, so a read never lands on a separating space. A seven-row string is 41 characters long,
  // so row 7 starts at index 42 and every read from the descender rows fails the size test and
  // comes out unset.
  std::size_t index = static_cast<std::size_t>(row * (GlyphWidth + 1) + column);
  return index < rows.size() && rows[index] == '#';
}

// Fills a size x size square with its top-left corner at (x, y), skipping each pixel outside the
// canvas, so glyphs and shadows may run off any edge.
void FillBlock(Canvas& canvas, int x, int y, int size, Colour colour) {
  for (int row = y; row < y + size; row++) {
    for (int column = x; column < x + size; column++) {
      if (row >= 0 && row < canvas.Height && column >= 0 && column < canvas.Width) {
        PixelAt(canvas, column, row) = colour;
      }
    }
  }
}

void DrawGlyphLayer(Canvas& canvas, int left, int top, std::string_view rows, int scale, const TextStyle& style,
                    bool shadow) {
  for (int row = 0; row < GlyphHeight; row++) {
    // Shading spans the capital height: row 0 gets Top and row 6 (CapHeight - 1) gets Bottom. On
    // descender rows 7 and 8 depth would exceed 1, so it is held at 1 and they keep the Bottom
    // colour.
    double depth = row / static_cast<double>(CapHeight - 1);
    Colour colour = shadow ? style.Shadow : Mix(style.Top, style.Bottom, depth > 1 ? 1 : depth);
    // The shadow is the same block pattern moved ShadowOffset pixels both right and down, whatever
    // the scale.
    int offset = shadow ? style.ShadowOffset : 0;
    for (int column = 0; column < GlyphWidth; column++) {
      if (GlyphBit(rows, row, column)) {
        FillBlock(canvas, left + column * scale + offset, top + row * scale + offset, scale, colour);
      }
    }
  }
}

void DrawLayer(Canvas& canvas, int left, int top, std::string_view text, const TextStyle& style, bool shadow) {
  for (std::size_t i = 0; i < text.size(); i++) {
    const Glyph* glyph = FindGlyph(text[i]);
    // The pen moves GlyphAdvance * Scale pixels per character whether or not the character has a
    // glyph, so an unknown character leaves a gap as wide as a letter.
    int x = left + static_cast<int>(i) * GlyphAdvance * style.Scale;
    if (glyph != nullptr) DrawGlyphLayer(canvas, x, top, glyph->Rows, style.Scale, style, shadow);
  }
}

}  // namespace

int TextWidth(std::string_view text, int scale) {
  if (text.empty()) return 0;
  // Each character advances 6 cells, but the blank sixth column after the last one is not counted:
  // "ab" at scale 2 is (2 * 6 - 1) * 2 = 22 pixels.
  return (static_cast<int>(text.size()) * GlyphAdvance - (GlyphAdvance - GlyphWidth)) * scale;
}

void DrawText(Canvas& canvas, int left, int top, std::string_view text, const TextStyle& style) {
  // The shadow pass goes first so that the text pass overwrites it wherever they overlap. With an
  // offset of 0 it is skipped, since it would sit exactly under the text.
  if (style.ShadowOffset > 0) DrawLayer(canvas, left, top, text, style, true);
  DrawLayer(canvas, left, top, text, style, false);
}

void DrawTextCentred(Canvas& canvas, int centre, int top, std::string_view text, const TextStyle& style) {
  // The halving is integer division: a width of 55 puts the left edge 27 pixels left of centre.
  DrawText(canvas, centre - TextWidth(text, style.Scale) / 2, top, text, style);
}

}  // namespace demo
