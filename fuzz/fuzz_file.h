// The file through which a fuzz target hands its input to a loader that reads files: a file in
// memory (memfd), named by its path in /proc, so that nothing is left on a disk however the run
// ends (a signal, a crash, libFuzzer's timeout or time limit, which end the process without its
// static destructors).
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "picture/picture.h"

class FuzzFile {
 public:
  FuzzFile() : descriptor_(memfd_create("picshow-fuzz", MFD_CLOEXEC)) {
    if (descriptor_ < 0) Fail("memfd_create");
    path_ = "/proc/self/fd/" + std::to_string(descriptor_);
  }

  // The file holds `size` bytes of `data`, and nothing else.
  void Write(const std::uint8_t* data, std::size_t size) const {
    if (::ftruncate(descriptor_, 0) != 0) Fail("ftruncate");
    std::size_t done = 0;
    while (done < size) {
      ssize_t wrote = ::pwrite(descriptor_, data + done, size - done, off_t(done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) Fail("pwrite");
      done += std::size_t(wrote);
    }
  }
  const std::string& Path() const { return path_; }

 private:
  [[noreturn]] static void Fail(const char* call) {
    std::fprintf(stderr, "picshow-fuzz: %s: %s\n", call, std::strerror(errno));
    std::abort();
  }

  int descriptor_;
  std::string path_;
};

// Loads the file as the show loads a picture at start-up. The picture of the input before is
// destroyed first, so that only one input's pixels are held at a time.
inline void LoadPicture(const FuzzFile& file) {
  static std::optional<Picture> picture;
  picture.reset();
  picture.emplace(file.Path().c_str());
}
