// Reading a whole file into memory, for the platform's decoders.
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "core headers belong to the platform layer"
#endif
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The file's bytes in `bytes`, sized once from the file's length; false with the system's
// reason in `error` when it cannot be read.
inline bool ReadWholeFile(const char* path, std::vector<unsigned char>& bytes, std::string& error) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  long length = ok ? std::ftell(file) : -1;
  ok = length >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(std::size_t(length));
    ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  if (!ok) error = std::ferror(file) ? std::strerror(errno) : "cannot read the whole file";
  std::fclose(file);
  return ok;
}
