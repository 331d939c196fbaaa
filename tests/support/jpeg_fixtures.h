// Test support: JPEG files of the kinds that photos and damaged files come in, made by the tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

// An RGB picture (3 bytes a pixel) encoded by libjpeg with the luma sampling factors given
// (2x2 is 4:2:0, 1x4 gives 4:4:1, 3x1 gives 3x1) and one sample a pixel of chroma; progressive
// when asked.
Bytes EncodeJpeg(int width, int height, const std::vector<std::uint8_t>& rgb, int lumaH = 2, int lumaV = 2,
                 bool progressive = false, int quality = 90);
// `jpeg` with an Exif block after its start marker whose orientation tag is `orientation`,
// written in big- or little-endian TIFF order.
Bytes WithExifOrientation(const Bytes& jpeg, std::uint16_t orientation, bool bigEndian);
// An RGB picture of four flat quarters: red top left, green top right, blue bottom left, white
// bottom right.
std::vector<std::uint8_t> QuarteredPicture(int width, int height);
// Where the baseline frame header (marker FF C0) begins in `jpeg`; jpeg.size() when it has none.
std::size_t FrameHeaderAt(const Bytes& jpeg);
// `jpeg` with `count` more copies of its last scan's header, each with no data, before its end.
Bytes WithEmptyScans(const Bytes& jpeg, int count);
