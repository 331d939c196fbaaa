// The file through which a fuzz target hands its input to a loader that reads files.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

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
