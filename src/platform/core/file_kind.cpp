/*
 * Decides from a file's first bytes whether it is JPEG or PNG, the only kinds returned as
 * pictures. For anything else it writes a refusal line: naming the kind when KnownKind recognises
 * it, calling it text when IsText does, or a generic line. IsPictureFileName judges a path by its
 * extension alone. Head wraps the bytes so every prefix test is bounded by the size.
 */
#include "platform/core/file_kind.h"

#include <algorithm>
#include <cstring>
#include <string_view>

using namespace std::literals;

#include "platform/jpeg.h"

namespace {

struct Head {
  const unsigned char* data;
  std::size_t size;

  // The size check comes first, so a head shorter than `at` plus the pattern gives false instead
  // of reading past the end.
  bool StartsWith(std::string_view bytes, std::size_t at = 0) const {
    return size >= at + bytes.size() && std::memcmp(data + at, bytes.data(), bytes.size()) == 0;
  }
  // No bounds check here: callers must make sure four bytes exist at `at`, as IsBmp does by
  // needing 18 bytes for offset 14.
  std::uint32_t Little32(std::size_t at) const {
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | std::uint32_t(data[at + 3]) << 24;
  }
};

// An ISO media file ("....ftyp" and a brand): pictures of the HEIF family, else a video.
const char* IsoMediaKind(const Head& head) {
  // StartsWith only proves 8 bytes; the four-byte brand at offset 8 needs 12.
  if (!head.StartsWith("ftyp", 4) || head.size < 12) return nullptr;
  std::string_view brand(reinterpret_cast<const char*>(head.data + 8), 4);
  if (brand == "avif" || brand == "avis") return "an AVIF picture";
  for (std::string_view heif : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"}) {
    if (brand == heif) return "a HEIC picture";
  }
  // Every other brand is reported as a video.
  return "a video (MP4 or QuickTime)";
}

// A BMP file header is followed by one of the known sizes of the header that describes it.
bool IsBmp(const Head& head) {
  if (!head.StartsWith("BM") || head.size < 18) return false;
  std::uint32_t info = head.Little32(14);
  return info == 12 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 || info == 124;
}

// The first kilobyte is text when it has no zero byte and no control character but the usual
// line and page breaks and tabs.
bool IsText(const Head& head) {
  std::size_t looked = std::min<std::size_t>(head.size, 1024);
  return std::all_of(head.data, head.data + looked, [](unsigned char c) {
    return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' || c == '\f';
  }) && looked > 0;
}

const char* KnownKind(const Head& head) {
  if (head.StartsWith("GIF87a") || head.StartsWith("GIF89a")) return "a GIF picture";
  if (head.StartsWith("RIFF") && head.StartsWith("WEBP", 8)) return "a WebP picture";
  if (const char* kind = IsoMediaKind(head)) return kind;
  if (IsBmp(head)) return "a BMP picture";
  // The sv literals keep their embedded zero bytes. As plain C strings they would end at the first
  // zero and match too much.
  if (head.StartsWith("II*\0"sv) || head.StartsWith("MM\0*"sv)) return "a TIFF picture (or a camera's raw file)";
  if (head.StartsWith("\xFF\x0A") || head.StartsWith("\0\0\0\x0CJXL \r\n\x87\n"sv)) return "a JPEG XL picture";
  if (head.StartsWith("\0\0\0\x0CjP  \r\n\x87\n"sv) || head.StartsWith("\xFF\x4F\xFF\x51")) return "a JPEG 2000 picture";
  if (head.StartsWith("%PDF")) return "a PDF document";
  return nullptr;
}

}  // namespace

PictureKind PictureKindOf(const unsigned char* data, std::size_t size, std::string& refusal) {
  Head head{data, size};
  // For JPEG and PNG, `refusal` is left as it was.
  if (head.StartsWith("\xFF\xD8")) return PictureKind::Jpeg;
  if (head.StartsWith("\x89PNG\r\n\x1A\n")) return PictureKind::Png;
  if (const char* kind = KnownKind(head)) refusal = std::string("is ") + kind + ", which picshow does not read";
  else if (IsText(head)) refusal = "is a text file, not a picture";
  else refusal = "is not a picture that picshow reads (JPEG or PNG)";
  return PictureKind::Other;
}

bool IsPictureFileName(std::string_view path) {
  std::size_t dot = path.rfind('.');
  // The dot must come after the last slash. In "a.d/photo", the dot is followed by a slash, so
  // there is no extension.
  if (dot == std::string_view::npos || path.find_first_of("/\\", dot) != std::string_view::npos) return false;
  std::string extension(path.substr(dot + 1));
  // Only ASCII letters are lowered, so "IMG.JPG" matches "jpg".
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
  for (std::string_view known : {"jpg", "jpeg", "jpe", "jfif", "png"}) {
    if (extension == known) return true;
  }
  return false;
}
