// picshow-icon: writes picshow's icon as PNG files in the sizes of the desktop's icon theme,
// FOLDER/<N>x<N>/apps/picshow.png. A build step: the icons are installed, this tool is not.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/icon.h"
#include "png_writer.h"

namespace {

constexpr int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// An 8-bit RGBA PNG of the icon at `size`.
std::vector<std::uint8_t> IconPng(int size) {
  std::vector<std::uint16_t> samples;  // R, G, B, A per pixel
  for (std::uint32_t pixel : DrawIcon(size)) {
    for (int shift : {16, 8, 0, 24}) samples.push_back(std::uint16_t(pixel >> shift & 0xFF));
  }
  return EncodePng(size, size, MakePngKind(PNG_COLOR_TYPE_RGB_ALPHA, 8), samples);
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
    if (!file.flush()) {
      std::fprintf(stderr, "picshow-icon: cannot write %s\n", (folder / "picshow.png").c_str());
      return 1;
    }
  }
  return 0;
}
