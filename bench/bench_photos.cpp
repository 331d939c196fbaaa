// The shows of bench/measure's start-up figures, of camera photos of 24 megapixels from our JPEG
// writer: FOLDER/default/ the default layout's fourteen pictures; FOLDER/own-N/ a show of one's
// own of N photos (13, 40 and 200), each a link to one of the fourteen in turn; FOLDER/fast.mo3 a
// module of short patterns at the fastest pace, 0.31 s a pattern, so that a show of 200 photos
// plays through in about a minute.
//
// Usage: picshow-bench-photos FOLDER
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jpeg_writer.h"
#include "mo3_writer.h"
#include "photo_pixels.h"
#include "show/show_data.h"

namespace {

namespace fs = std::filesystem;

constexpr int OwnShowSizes[] = {13, 40, 200};

void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::string> DefaultLayoutNames() {
  std::vector<std::string> names;
  for (const char* path : ShowPicturePaths) names.emplace_back(DataFileName(path));
  names.emplace_back(DataFileName(MenuPicturePath));
  return names;
}

std::vector<std::uint8_t> FastModule() {
  mo3::Song song = mo3::PulseSong(1, 255, {0}, {32}, 8000);
  song.Name = "fast";
  return mo3::WriteMo3(song);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: picshow-bench-photos FOLDER\n");
    return 2;
  }
  fs::path folder = argv[1];
  std::vector<std::string> names = DefaultLayoutNames();
  std::vector<fs::path> photos;
  fs::create_directories(folder / "default");
  for (std::size_t index = 0; index < names.size(); ++index) {
    photos.push_back(folder / "default" / names[index]);
    Write(photos.back(), EncodeJpeg(CameraPhotoWidth, CameraPhotoHeight,
                                    PhotoLikePixels(CameraPhotoWidth, CameraPhotoHeight, unsigned(index) + 7)));
  }
  for (int size : OwnShowSizes) {
    fs::path show = folder / ("own-" + std::to_string(size));
    fs::create_directories(show);
    for (int photo = 1; photo <= size; ++photo) {
      char name[32];
      std::snprintf(name, sizeof name, "photo %03d.jpg", photo);
      fs::create_hard_link(photos[std::size_t(photo - 1) % photos.size()], show / name);
    }
  }
  Write(folder / "fast.mo3", FastModule());
  return 0;
}
