/*
 * Writes the capture's output files through stdio and tracks two things: the errno of the first
 * failed write, and, for files opened at a path, the device and inode seen at open. After a failed
 * write, later writes are skipped. Flush reports either the stored error or that the path no
 * longer names the opened file. Close flushes only a file that is to be kept, then closes it and
 * removes it when it is not kept. Adopted pipes skip the path checks and are never removed.
 */
#include "capture_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// "" while the file opened is still the one at its path; else what became of it.
std::string WhatBecameOf(const CaptureFile& file) {
  struct stat status {};
  // stat follows the path as it is now, while the stream still refers to the file that was opened,
  // so a different device or inode means the path now names another file.
  if (stat(file.Path.c_str(), &status) != 0) return file.Path + " was removed while the capture wrote it";
  if (status.st_dev != file.Device || status.st_ino != file.Inode) {
    return file.Path + " was replaced by another file while the capture wrote it";
  }
  return "";
}

}  // namespace

bool CaptureFileOpen(CaptureFile& file, const std::string& path, std::string& error) {
  // The 'e' in the mode is the glibc close-on-exec flag, so processes this program starts do not
  // inherit the file. Assigning a new struct also clears any earlier error and identity.
  file = CaptureFile{.Path = path, .Stream = std::fopen(path.c_str(), "wbe")};
  struct stat status {};
  if (!file.Stream || fstat(fileno(file.Stream), &status) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    if (file.Stream) std::fclose(file.Stream);
    file.Stream = nullptr;
    return false;
  }
  file.AtPath = true;
  file.Device = status.st_dev;
  file.Inode = status.st_ino;
  return true;
}

void CaptureFileAdopt(CaptureFile& file, std::FILE* stream, const std::string& name) {
  file = CaptureFile{.Path = name, .Stream = stream};
}

void CaptureFileWrite(CaptureFile& file, const void* bytes, std::size_t count) {
  // Once an error is stored, every later write is skipped, so the stored errno stays that of the
  // first failure.
  if (count > 0 && file.WriteError == 0 && std::fwrite(bytes, 1, count, file.Stream) != count) file.WriteError = errno;
}

bool CaptureFileFlush(CaptureFile& file, std::string& error) {
  if (file.WriteError == 0 && std::fflush(file.Stream) != 0) file.WriteError = errno;
  if (file.WriteError != 0) {
    error = "cannot write " + file.Path + ": " + std::strerror(file.WriteError);
    return false;
  }
  // Only files at a path are checked against their identity; an adopted pipe passes once its
  // buffer is flushed.
  std::string gone = file.AtPath ? WhatBecameOf(file) : "";
  if (!gone.empty()) error = gone;
  return gone.empty();
}

bool CaptureFileClose(CaptureFile& file, bool keep, std::string& error) {
  if (!file.Stream) return false;
  // A file that is not to be kept is never flushed, and error is set only by the flush or close of
  // a file that was to be kept.
  bool kept = keep && CaptureFileFlush(file, error);
  if (std::fclose(file.Stream) != 0 && kept) {
    error = "cannot write " + file.Path + ": " + std::strerror(errno);
    kept = false;
  }
  file.Stream = nullptr;
  if (!kept) CaptureFileRemove(file);
  return kept;
}

void CaptureFileRemove(const CaptureFile& file) {
  // A path that now names another file is left alone, so a file put there since the open is not
  // deleted.
  if (file.AtPath && WhatBecameOf(file).empty()) unlink(file.Path.c_str());
}
