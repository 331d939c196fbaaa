// Test support: JPEG files of the kinds that photos and damaged files come in, made by the tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "jpeg_writer.h"

using Bytes = std::vector<unsigned char>;

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

// `jpeg` with an Exif block after its start marker whose orientation tag is `orientation`,
// written in big- or little-endian TIFF order, and with an ImageDescription when one is given.
Bytes WithExifOrientation(const Bytes& jpeg, std::uint16_t orientation, bool bigEndian,
                          const std::string& description = "");
// An RGB picture of four flat quarters: red top left, green top right, blue bottom left, white
// bottom right.
std::vector<std::uint8_t> QuarteredPicture(int width, int height);
// Where the baseline frame header (marker FF C0) begins in `jpeg`; jpeg.size() when it has none.
std::size_t FrameHeaderAt(const Bytes& jpeg);
// `jpeg` with `count` more copies of its last scan's header, each with no data, before its end.
Bytes WithEmptyScans(const Bytes& jpeg, int count);
