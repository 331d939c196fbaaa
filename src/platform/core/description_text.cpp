#include "platform/core/description_text.h"


#include "platform/jpeg.h"

namespace {

// The code points of `bytes` when they are well-formed UTF-8 (no overlong forms, no surrogates).
bool DecodeUtf8(std::string_view bytes, std::u32string& text) {
  for (std::size_t i = 0; i < bytes.size();) {
    unsigned char lead = bytes[i];
    int length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || bytes.size() - i < std::size_t(length)) return false;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      unsigned char next = bytes[i + k];
      if ((next & 0xC0) != 0x80) return false;
      c = c << 6 | (next & 0x3F);
    }
    static constexpr char32_t Shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < Shortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    text += c;
    i += std::size_t(length);
  }
  return true;
}

// Control characters, line and paragraph separators, the byte-order mark and the marks that
// reorder text: shown as a space.
bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x200E && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | c >> 6), out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 0x3F)), out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | c >> 18), out += char(0x80 | (c >> 12 & 0x3F)), out += char(0x80 | (c >> 6 & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string DescriptionText(std::string_view stored) {
  std::u32string text;
  if (!DecodeUtf8(stored, text)) {
    text.clear();
    for (unsigned char byte : stored) text += char32_t(byte);  // Latin-1: each byte its code point
  }
  std::u32string shown;
  for (char32_t c : text) {
    if (IsControl(c)) c = U' ';
    if (c == U' ' && (shown.empty() || shown.back() == U' ')) continue;
    shown += c;
  }
  if (shown.size() > std::size_t(JpegDescriptionMaxChars)) {
    shown.resize(JpegDescriptionMaxChars - 1);
    if (shown.back() == U' ') shown.pop_back();
    shown += U'\u2026';
  }
  if (!shown.empty() && shown.back() == U' ') shown.pop_back();
  std::string out;
  for (char32_t c : shown) AppendUtf8(c, out);
  return out;
}
