// picshow-icon: writes picshow's icon as PNG files in the sizes of the desktop's icon theme,
// FOLDER/<N>x<N>/apps/picshow.png. A build step: the icons are installed, this tool is not.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/icon.h"

namespace {

constexpr int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

void PutBigEndian(std::vector<unsigned char>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

void PutChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  PutBigEndian(out, std::uint32_t(data.size()));
  std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, std::uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// An 8-bit RGBA PNG of the icon at `size`; empty if zlib fails.
std::vector<unsigned char> IconPng(int size) {
  std::vector<std::uint32_t> pixels = DrawIcon(size);
  std::vector<unsigned char> rows;  // each row: filter type 0, then R, G, B, A per pixel
  for (int row = 0; row < size; ++row) {
    rows.push_back(0);
    for (int column = 0; column < size; ++column) {
      std::uint32_t p = pixels[std::size_t(row) * std::size_t(size) + std::size_t(column)];
      for (int shift : {16, 8, 0, 24}) rows.push_back(static_cast<unsigned char>(p >> shift));
    }
  }
  uLongf packedSize = compressBound(uLong(rows.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), uLong(rows.size()), Z_BEST_COMPRESSION) != Z_OK) return {};
  packed.resize(packedSize);
  std::vector<unsigned char> header;
  PutBigEndian(header, std::uint32_t(size));
  PutBigEndian(header, std::uint32_t(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter choice, no interlace
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: picshow-icon FOLDER\n");
    return 2;
  }
  for (int size : IconSizes) {
    std::filesystem::path folder = std::filesystem::path(argv[1]) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::vector<unsigned char> png = IconPng(size);
    std::ofstream file(folder / "picshow.png", std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    if (png.empty() || !file.flush()) {
      std::fprintf(stderr, "picshow-icon: cannot write %s\n", (folder / "picshow.png").c_str());
      return 1;
    }
  }
  return 0;
}
