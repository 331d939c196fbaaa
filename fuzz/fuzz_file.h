// The file through which a fuzz target hands its input to a loader that reads files.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "picture/picture.h"

class FuzzFile {
 public:
  explicit FuzzFile(const char* extension)
      : path_((std::filesystem::temp_directory_path() /
               ("picshow-fuzz-" + std::to_string(getpid()) + "." + extension)).string()) {}
  ~FuzzFile() { std::remove(path_.c_str()); }

  void Write(const std::uint8_t* data, std::size_t size) const {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Loads the file as the show loads a picture at start-up. The picture of the input before is
// destroyed first, so that only one input's pixels are held at a time.
inline void LoadPicture(const FuzzFile& file) {
  static std::optional<Picture> picture;
  picture.reset();
  picture.emplace(file.Path().c_str());
}
