/*
 * Finds and re-checksums PNG chunks in test byte strings, walking from offset 8, past the
 * signature. Each chunk takes 12 bytes of length, type and CRC, plus its data.
 */
#include "support/png_fixtures.h"

#include <zlib.h>

#include <cstring>

namespace {

std::uint32_t Big32(const Bytes& bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

}  // namespace

std::size_t PngChunkAt(const Bytes& png, const std::string& type) {
  for (std::size_t at = 8; at + 12 <= png.size(); at += 12 + Big32(png, at)) {
    if (std::memcmp(&png[at + 4], type.data(), 4) == 0) return at;
  }
  return png.size();
}

Bytes WithPngChecksums(Bytes png) {
  for (std::size_t at = 8; at + 12 <= png.size();) {
    std::size_t length = Big32(png, at);
    // Stops at a length that would run past the end, so the checksums of later chunks are left as
    // they are.
    if (length > png.size() - at - 12) break;
    std::uint32_t crc = crc32(0, &png[at + 4], uInt(length + 4));
    for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = std::uint8_t(crc >> (24 - 8 * i));
    at += 12 + length;
  }
  return png;
}
