#include "platform/core/exif.h"

#include <cstring>
#include <optional>

namespace {

constexpr std::uint16_t OrientationTag = 0x0112;
constexpr std::uint16_t DescriptionTag = 0x010E;
constexpr std::uint16_t ShortType = 3;
constexpr std::size_t ExifHeaderSize = 6;  // "Exif\0\0"
constexpr std::size_t EntrySize = 12;

// The TIFF structure after the Exif header, in its own byte order.
struct Tiff {
  const unsigned char* data;
  std::size_t size;
  bool bigEndian;

  bool Has(std::size_t offset, std::size_t length) const { return offset <= size && length <= size - offset; }
  std::uint32_t Read16(std::size_t offset) const {
    return bigEndian ? data[offset] << 8 | data[offset + 1] : data[offset + 1] << 8 | data[offset];
  }
  std::uint32_t Read32(std::size_t offset) const {
    return bigEndian ? Read16(offset) << 16 | Read16(offset + 2) : Read16(offset + 2) << 16 | Read16(offset);
  }
};

std::optional<Tiff> TiffOf(const unsigned char* data, std::size_t size) {
  if (size < ExifHeaderSize + 8 || std::memcmp(data, "Exif\0\0", ExifHeaderSize) != 0) return std::nullopt;
  Tiff tiff{data + ExifHeaderSize, size - ExifHeaderSize, data[ExifHeaderSize] == 'M'};
  bool knownOrder = std::memcmp(tiff.data, "II", 2) == 0 || std::memcmp(tiff.data, "MM", 2) == 0;
  if (!knownOrder || tiff.Read16(2) != 42) return std::nullopt;
  return tiff;
}

// Where the first image directory's entry for `tag` begins in the TIFF structure.
std::optional<std::size_t> EntryOf(const Tiff& tiff, std::uint16_t tag) {
  std::size_t directory = tiff.Read32(4);
  if (!tiff.Has(directory, 2)) return std::nullopt;
  std::size_t entries = tiff.Read16(directory);
  for (std::size_t i = 0; i < entries && tiff.Has(directory + 2 + i * EntrySize, EntrySize); ++i) {
    std::size_t entry = directory + 2 + i * EntrySize;
    if (tiff.Read16(entry) == tag) return entry;
  }
  return std::nullopt;
}

}  // namespace

std::uint32_t ExifOrientation(const unsigned char* data, std::size_t size) {
  std::optional<Tiff> tiff = TiffOf(data, size);
  std::optional<std::size_t> entry = tiff ? EntryOf(*tiff, OrientationTag) : std::nullopt;
  if (!entry) return JpegUpright;
  std::uint32_t value = tiff->Read16(*entry + 8);
  bool valid = tiff->Read16(*entry + 2) == ShortType && tiff->Read32(*entry + 4) == 1 && value >= 1 && value <= 8;
  return valid ? value : JpegUpright;
}

// The value's bytes lie in the entry itself when they fit in four, else at the offset it holds.
// Whatever the entry's type says: writers put text in ASCII, byte, undefined or UTF-8 entries.
std::string ExifDescription(const unsigned char* data, std::size_t size) {
  std::optional<Tiff> tiff = TiffOf(data, size);
  std::optional<std::size_t> entry = tiff ? EntryOf(*tiff, DescriptionTag) : std::nullopt;
  if (!entry) return "";
  std::size_t count = tiff->Read32(*entry + 4);
  std::size_t at = count <= 4 ? *entry + 8 : tiff->Read32(*entry + 8);
  if (!tiff->Has(at, count)) return "";
  const char* text = reinterpret_cast<const char*>(tiff->data + at);
  return std::string(text, strnlen(text, count));
}
