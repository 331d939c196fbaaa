/*
 * Builds and edits JPEG byte strings for tests: whole-file reads and writes, an Exif block spliced
 * in after the start marker, a four-colour RGB picture, and extra copies of the last scan's
 * header. The editors return edited copies and expect a file that begins with its start marker and
 * ends with its two-byte end marker.
 */
#include "support/jpeg_fixtures.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

Bytes ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened gives no bytes rather than an error.
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

Bytes WithExifOrientation(const Bytes& jpeg, std::uint16_t orientation, bool bigEndian,
                          const std::string& description) {
  auto put16 = [&](Bytes& to, unsigned value) {
    if (bigEndian) to.insert(to.end(), {std::uint8_t(value >> 8), std::uint8_t(value)});
    else to.insert(to.end(), {std::uint8_t(value), std::uint8_t(value >> 8)});
  };
  auto put32 = [&](Bytes& to, unsigned value) {
    // Each 32-bit value goes out as two 16-bit halves, high half first when big-endian, so put16
    // alone decides the byte order.
    put16(to, bigEndian ? value >> 16 : value & 0xFFFF);
    put16(to, bigEndian ? value & 0xFFFF : value >> 16);
  };
  // The description's text, zero-ended, lies in its entry when it fits in four bytes, else
  // after the directory.
  unsigned entries = description.empty() ? 2 : 3, textLength = unsigned(description.size() + 1);
  // Offsets count from the TIFF header: 8 header bytes, a 2-byte count, 12 bytes an entry and a
  // 4-byte next-directory link, so three entries put the text at 50.
  unsigned textAt = 8 + 2 + entries * 12 + 4;
  Bytes text(description.begin(), description.end());
  text.resize(std::max<std::size_t>(text.size() + 1, 4), 0);
  Bytes tiff = bigEndian ? Bytes{'M', 'M'} : Bytes{'I', 'I'};
  put16(tiff, 42);
  put32(tiff, 8);  // the first directory
  put16(tiff, entries);  // a maker's name, the description, the orientation
  put16(tiff, 0x010F), put16(tiff, 2), put32(tiff, 4), put32(tiff, 0x58595A00);
  if (!description.empty()) {
    put16(tiff, 0x010E), put16(tiff, 2), put32(tiff, textLength);
    // Text of up to three characters plus its zero, such as "abc", fills the entry's four-byte
    // value field itself.
    if (textLength <= 4) tiff.insert(tiff.end(), text.begin(), text.begin() + 4);
    else put32(tiff, textAt);
  }
  // The SHORT value sits in the first two bytes of its four-byte field, padded with zeros.
  put16(tiff, 0x0112), put16(tiff, 3), put32(tiff, 1), put16(tiff, orientation), put16(tiff, 0);
  put32(tiff, 0);  // no next directory
  if (textLength > 4) tiff.insert(tiff.end(), text.begin(), text.end());
  Bytes segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  // The JPEG length counts its own two bytes and the payload, not the FF E1 marker.
  std::size_t length = segment.size() - 2;
  segment[2] = std::uint8_t(length >> 8);
  segment[3] = std::uint8_t(length);
  Bytes out = jpeg;
  // Offset 2 is just after the FF D8 start marker.
  out.insert(out.begin() + 2, segment.begin(), segment.end());
  return out;
}

std::vector<std::uint8_t> QuarteredPicture(int width, int height) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // With an odd size the middle column or row goes to the right or bottom half: width 5 gives
      // columns 2 to 4.
      bool right = x >= width / 2, bottom = y >= height / 2;
      if (!bottom) rgb.insert(rgb.end(), {std::uint8_t(right ? 0 : 255), std::uint8_t(right ? 255 : 0), 0});
      else rgb.insert(rgb.end(), {std::uint8_t(right ? 255 : 0), std::uint8_t(right ? 255 : 0), 255});
    }
  }
  return rgb;
}

std::size_t FrameHeaderAt(const Bytes& jpeg) {
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i;
  }
  return jpeg.size();
}

Bytes WithEmptyScans(const Bytes& jpeg, int count) {
  std::size_t scan = 0;
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i) {
    // The loop keeps overwriting `scan`, so it ends on the last FF DA.
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) scan = i;
  }
  // The marker's 2 bytes plus a length that counts itself: a stored length of 12 copies 14 bytes.
  std::size_t headerLength = 2 + (std::size_t(jpeg[scan + 2]) << 8 | jpeg[scan + 3]);
  Bytes out(jpeg.begin(), jpeg.end() - 2);
  for (int i = 0; i < count; ++i) out.insert(out.end(), jpeg.begin() + long(scan), jpeg.begin() + long(scan + headerLength));
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}
