// Fuzz target: loading a PNG picture, as the show does at start-up. Each chunk's checksum is made
// right before the file is read, so that mutations reach what the chunks hold; the picture
// target meets wrong checksums.
#include <cstddef>
#include <cstdint>

#include "fuzz_file.h"
#include "support/png_fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzFile file;
  Bytes png = WithPngChecksums(Bytes(data, data + size));
  file.Write(png.data(), png.size());
  LoadPicture(file);
  return 0;
}
