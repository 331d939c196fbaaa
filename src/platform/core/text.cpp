// Lines of text in the built-in typeface (DejaVu Sans, turned into data at build time), set with
// stb_truetype: anti-aliased, kerned, at fractional pixel positions.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

#include "platform/additions.h"
#include "platform/core/font_data.h"

namespace {

constexpr char32_t Replacement = 0xFFFD;  // for bytes that are not UTF-8
// Kept as UTF-8 and decoded by CodePoints like any text, so it reaches its glyph through the same
// lookup.
constexpr std::string_view Ellipsis = "\xE2\x80\xA6";

const stbtt_fontinfo& Font() {
  // The font is parsed on first use only, taking the first font in BuiltInFont.
  static stbtt_fontinfo font = [] {
    stbtt_fontinfo info{};
    stbtt_InitFont(&info, BuiltInFont, stbtt_GetFontOffsetForIndex(BuiltInFont, 0));
    return info;
  }();
  return font;
}

// The code points of `text`; each byte of a malformed sequence becomes U+FFFD.
std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t at = 0; at < text.size();) {
    auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte decides the length: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. A
    // continuation byte such as 0x80, or 0xF8 and above, gives 0, which marks it invalid.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool valid = length > 0 && at + length <= text.size();
    for (int i = 1; valid && i < length; ++i) {
      auto next = static_cast<unsigned char>(text[at + i]);
      valid = (next & 0xC0) == 0x80;
      point = point << 6 | (next & 0x3F);
    }
    constexpr char32_t Shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    // This rejects overlong forms (0xC0 0xAF builds 0x2F, below the shortest two-byte value 0x80),
    // values above 0x10FFFF, and surrogates.
    valid = valid && point >= Shortest[length] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
    points.push_back(valid ? point : Replacement);
    // An invalid sequence moves on one byte only, so the bytes after it are read again: 0xE2 0x41
    // gives U+FFFD, then 'A'.
    at += valid ? length : 1;
  }
  return points;
}

// Where each glyph's origin falls, in pixels from the line's start, and the line's width.
struct SetLine {
  std::vector<int> Glyphs;
  std::vector<float> Origins;
  float Width = 0;
};

// Each origin is the pen position after the previous glyph's scaled advance, plus the scaled
// kerning between the two glyphs. A code point the font lacks is set with the replacement glyph.
// Width is the pen position after the last advance.
SetLine Set(const std::vector<char32_t>& points, float scale) {
  const stbtt_fontinfo& font = Font();
  SetLine line;
  float x = 0;
  int previous = 0;
  for (char32_t point : points) {
    int glyph = stbtt_FindGlyphIndex(&font, int(point));
    if (!glyph) glyph = stbtt_FindGlyphIndex(&font, int(Replacement));
    if (previous) x += scale * float(stbtt_GetGlyphKernAdvance(&font, previous, glyph));
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&font, glyph, &advance, &bearing);
    line.Glyphs.push_back(glyph);
    line.Origins.push_back(x);
    x += scale * float(advance);
    previous = glyph;
  }
  line.Width = x;
  return line;
}

float ScaleFor(int size) { return stbtt_ScaleForPixelHeight(&Font(), float(size)); }

// `text` cut so that it and an ellipsis fit in `width`, or as it is when it fits.
std::vector<char32_t> Fitted(std::string_view text, int width, float scale) {
  // If the text does not fit, one code point at a time is dropped from the end until the rest plus
  // the ellipsis fits. If even the ellipsis alone is too wide, the loop runs out and the result is
  // empty.
  std::vector<char32_t> points = CodePoints(text);
  if (Set(points, scale).Width <= float(width)) return points;
  std::vector<char32_t> ellipsis = CodePoints(Ellipsis);
  while (!points.empty()) {
    points.pop_back();
    std::vector<char32_t> cut = points;
    cut.insert(cut.end(), ellipsis.begin(), ellipsis.end());
    if (Set(cut, scale).Width <= float(width)) return cut;
  }
  return points;
}

// Each of the low three bytes is mixed by coverage out of 255, rounded to nearest; the top byte of
// the result is always 0. For example, 0 under 255 at coverage 128 gives (32640 + 127) / 255 =
// 128.
std::uint32_t Blend(std::uint32_t under, std::uint32_t colour, unsigned coverage) {
  std::uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    unsigned below = under >> shift & 0xFF, above = colour >> shift & 0xFF;
    result |= std::uint32_t((below * (255 - coverage) + above * coverage + 127) / 255) << shift;
  }
  return result;
}

}  // namespace

int TextLineWidth(std::string_view text, int size) {
  // Rounds up: a width of 10.2 becomes 11, while 10.0 stays 10.
  return int(Set(CodePoints(text), ScaleFor(size)).Width + 0.999f);
}

int DrawTextLine(const TextCanvas& canvas, int left, int baseline, int width, int size, std::uint32_t colour,
                 std::string_view text) {
  const stbtt_fontinfo& font = Font();
  float scale = ScaleFor(size);
  SetLine line = Set(Fitted(text, width, scale), scale);
  std::vector<unsigned char> coverage;
  for (std::size_t i = 0; i < line.Glyphs.size(); ++i) {
    // The fraction of the origin is rendered as a subpixel shift, and the whole pixels are added
    // to originX below.
    float shift = line.Origins[i] - float(int(line.Origins[i]));
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBoxSubpixel(&font, line.Glyphs[i], scale, scale, shift, 0, &x0, &y0, &x1, &y1);
    int glyphWidth = x1 - x0, glyphHeight = y1 - y0;
    if (glyphWidth <= 0 || glyphHeight <= 0) continue;
    coverage.assign(std::size_t(glyphWidth) * glyphHeight, 0);
    stbtt_MakeGlyphBitmapSubpixel(&font, coverage.data(), glyphWidth, glyphHeight, glyphWidth, scale, scale, shift, 0,
                                  line.Glyphs[i]);
    int originX = left + int(line.Origins[i]) + x0, originY = baseline + y0;
    // Rows and columns start at the first one inside the canvas and stop at its far edge, so
    // glyphs that overhang any side are clipped.
    for (int y = std::max(0, -originY); y < glyphHeight && originY + y < canvas.Height; ++y) {
      for (int x = std::max(0, -originX); x < glyphWidth && originX + x < canvas.Width; ++x) {
        unsigned alpha = coverage[std::size_t(y) * glyphWidth + x];
        if (!alpha) continue;
        // Stride counts pixels, not bytes, since it indexes the 32-bit pixel array.
        std::uint32_t& pixel = canvas.Pixels[std::size_t(originY + y) * canvas.Stride + originX + x];
        pixel = Blend(pixel, colour, alpha);
      }
    }
  }
  // The width returned is that of the fitted text, which may carry the ellipsis, not that of the
  // text passed in.
  return int(line.Width + 0.999f);
}
