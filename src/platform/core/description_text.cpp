#include "platform/description_text.h"

#include <zlib.h>

#include "platform/core/exif.h"
#include "platform/core/file_kind.h"

namespace {

// ---- the text, made safe ----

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
  if (shown.size() > std::size_t(DescriptionMaxChars)) {
    shown.resize(DescriptionMaxChars - 1);
    if (shown.back() == U' ') shown.pop_back();
    shown += U'\u2026';
  }
  if (!shown.empty() && shown.back() == U' ') shown.pop_back();
  std::string out;
  for (char32_t c : shown) AppendUtf8(c, out);
  return out;
}

namespace {

// ---- where a JPEG keeps it ----

// The Exif blocks (APP1 segments) among the segments before the first scan.
std::string JpegDescription(const unsigned char* head, std::size_t size) {
  constexpr unsigned char App1 = 0xE1, StartOfScan = 0xDA, EndOfImage = 0xD9;
  for (std::size_t at = 2; size - at >= 4 && head[at] == 0xFF;) {
    unsigned char marker = head[at + 1];
    if (marker == 0xFF) {  // a fill byte
      ++at;
      continue;
    }
    if (marker == StartOfScan || marker == EndOfImage) break;
    std::size_t length = std::size_t(head[at + 2]) << 8 | head[at + 3];
    if (length < 2 || length > size - at - 2) break;
    if (marker == App1) {
      std::string description = DescriptionText(ExifDescription(head + at + 4, length - 2));
      if (!description.empty()) return description;
    }
    at += 2 + length;
  }
  return "";
}

// ---- where a PNG keeps it ----

std::uint32_t Big32(const unsigned char* bytes) {
  return std::uint32_t(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
}

// A compressed text's first bytes: no more than a description can show.
constexpr std::size_t MaxInflatedText = 64 * 1024;

std::string Inflated(std::string_view compressed) {
  std::string text(MaxInflatedText, '\0');
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return "";
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = uInt(compressed.size());
  stream.next_out = reinterpret_cast<Bytef*>(text.data());
  stream.avail_out = uInt(text.size());
  inflate(&stream, Z_FINISH);  // a damaged or longer stream still gives what came before
  text.resize(stream.total_out);
  inflateEnd(&stream);
  return text;
}

// The text that a tEXt, zTXt or iTXt chunk's `data` holds under `keyword`; "" when it holds none.
std::string TextUnder(std::string_view type, std::string_view data, std::string_view keyword) {
  std::size_t end = data.find('\0');
  if (end == std::string_view::npos || data.substr(0, end) != keyword) return "";
  std::string_view rest = data.substr(end + 1);
  if (type == "tEXt") return std::string(rest);
  if (type == "zTXt") return rest.size() >= 1 && rest[0] == 0 ? Inflated(rest.substr(1)) : "";
  // iTXt: compressed flag, method, language and translated keyword, each of the two ended by 0.
  if (rest.size() < 2) return "";
  bool compressed = rest[0] == 1;
  std::size_t language = rest.find('\0', 2), translated = rest.find('\0', language + 1);
  if (language == std::string_view::npos || translated == std::string_view::npos) return "";
  std::string_view text = rest.substr(translated + 1);
  return compressed ? Inflated(text) : std::string(text);
}

constexpr std::size_t PngSignatureBytes = 8;

// The text chunks before the image data.
std::string PngDescription(const unsigned char* head, std::size_t size) {
  std::string title;
  for (std::size_t at = PngSignatureBytes; size - at >= 12;) {
    std::size_t length = Big32(head + at);
    std::string_view type(reinterpret_cast<const char*>(head + at + 4), 4);
    if (type == "IDAT" || length > size - at - 12) break;
    std::string_view data(reinterpret_cast<const char*>(head + at + 8), length);
    bool text = type == "tEXt" || type == "zTXt" || type == "iTXt";
    if (text && crc32(0, head + at + 4, uInt(length + 4)) == Big32(head + at + 8 + length)) {
      std::string description = DescriptionText(TextUnder(type, data, "Description"));
      if (!description.empty()) return description;
      if (title.empty()) title = DescriptionText(TextUnder(type, data, "Title"));
    }
    at += 12 + length;
  }
  return title;
}

}  // namespace

std::string PictureDescription(const unsigned char* head, std::size_t size) {
  std::string refusal;
  switch (PictureKindOf(head, size, refusal)) {
    case PictureKind::Jpeg: return JpegDescription(head, size);
    case PictureKind::Png: return PngDescription(head, size);
    default: return "";
  }
}
