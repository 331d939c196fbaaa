// picshow's own: reading a whole file into memory, as the platform's decoders read the show's
// files: regular files only, a limit checked before a byte is read, nothing that can block.
// Tools and tests read files the same way.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/additions.h"

// The limits on what one file may cost, so that none can stall the start or swallow the memory.
// The longest files read, generous for any photo or module: a longer file is refused before a
// byte of it is read.
constexpr std::uint64_t MaxPictureFileBytes = 100'000'000;
constexpr std::uint64_t MaxModuleFileBytes = 256'000'000;
// A progressive JPEG photo has about ten scans; a hostile file may hold a million empty ones,
// each of which makes the decoder pass over the whole picture again.
constexpr int MaxJpegScans = 1000;
// The JPEG decoder's own memory (a progressive picture keeps all its coefficients, two bytes
// each: one of about 18,000 x 18,000 pixels in 4:2:0 fills it).
constexpr std::uint64_t MaxJpegDecoderMemory = 1u << 30;
// A PNG has no smaller scale to decode at: every pixel is inflated and filtered, some 15 ms of
// one core a megapixel. A file that declares more is refused unread (a photo this large is over
// the file limit as a PNG anyway).
constexpr std::uint64_t MaxPngPixels = 150'000'000;

// Opened without blocking, so that a FIFO in a file's place answers at once; binary on Windows.
constexpr int ReadFileOpenFlags = O_RDONLY
#ifdef O_NONBLOCK
                                  | O_NONBLOCK
#endif
#ifdef O_BINARY
                                  | O_BINARY
#endif
#ifdef O_CLOEXEC
                                  | O_CLOEXEC
#endif
    ;

// What a path names when it is not a regular file, for a person: "a folder", "a FIFO", ...
inline const char* KindOfNonFile(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return "a folder";
#ifdef S_ISFIFO
  if (S_ISFIFO(status.st_mode)) return "a FIFO (named pipe)";
#endif
#ifdef S_ISSOCK
  if (S_ISSOCK(status.st_mode)) return "a socket";
#endif
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device";
  return "something other than a file";
}

inline std::string NotAFileReason(const struct stat& status) {
  return std::string("is ") + KindOfNonFile(status) + ", not a file";
}

inline std::string MegabytesText(std::uint64_t bytes) {
  return std::to_string((bytes + 999999) / 1000000) + " MB";
}

// Fills `bytes` from the open file, through short reads and interruptions.
inline bool ReadAllOf(int descriptor, std::vector<unsigned char>& bytes, std::string& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    auto got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = std::strerror(errno);
    if (got == 0) error = "the file got shorter while it was read";
    if (got <= 0) return false;
    done += std::size_t(got);
  }
  return true;
}

// The file's bytes in `bytes`, sized once from the file's length; false with a line for a
// person in `error` when the path is not a regular file, is empty, is longer than `limit`
// bytes or cannot be read. Nothing is read from anything but a regular file.
inline bool ReadRegularFile(const char* path, std::uint64_t limit, std::vector<unsigned char>& bytes,
                            std::string& error) {
  // Looked at before opening too: a socket cannot be opened, and its kind says more than ENXIO.
  struct stat status {};
  if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
    error = NotAFileReason(status);
    return false;
  }
  int descriptor = ::open(path, ReadFileOpenFlags);
  if (descriptor < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::string reason;
  if (::fstat(descriptor, &status) != 0) reason = std::strerror(errno);
  else if (!S_ISREG(status.st_mode)) reason = NotAFileReason(status);
  else if (status.st_size == 0) reason = "empty file";
  else if (std::uint64_t(status.st_size) > limit) {
    reason = "too large (" + MegabytesText(std::uint64_t(status.st_size)) + "; at most " + MegabytesText(limit) +
             " are read)";
  } else {
    bytes.resize(std::size_t(status.st_size));
    ReadAllOf(descriptor, bytes, reason);
  }
  ::close(descriptor);
  if (!reason.empty()) error = reason;
  return reason.empty();
}

// The first `limit` bytes of a regular file (all of a shorter one) in `bytes`; false when the path
// is not a regular file or cannot be read.
inline bool ReadFileHead(const char* path, std::size_t limit, std::vector<unsigned char>& bytes) {
  int descriptor = ::open(path, ReadFileOpenFlags);
  if (descriptor < 0) return false;
  struct stat status {};
  std::string error;
  bool ok = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
  if (ok) {
    bytes.resize(std::min<std::uint64_t>(std::uint64_t(status.st_size), limit));
    ok = ReadAllOf(descriptor, bytes, error);
  }
  ::close(descriptor);
  return ok;
}

// ReadRegularFile for the program's file names: a "data/" path is read from the data folder.
inline bool ReadWholeFile(const char* name, std::uint64_t limit, std::vector<unsigned char>& bytes,
                          std::string& error) {
  return ReadRegularFile(DataFilePath(name).c_str(), limit, bytes, error);
}
