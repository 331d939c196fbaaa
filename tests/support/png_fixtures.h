// Test support: PNG files of every kind (written by the PNG writer), and damaged ones made
// from them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "png_writer.h"
#include "support/jpeg_fixtures.h"  // Bytes, ReadBytes, WriteBytes

// Where the chunk of `type` ("IHDR", "IDAT", ...) begins in `png` (its length field); png.size()
// when it has none.
std::size_t PngChunkAt(const Bytes& png, const std::string& type);
// `png` with each chunk's checksum made right again, after its bytes were changed.
Bytes WithPngChecksums(Bytes png);
