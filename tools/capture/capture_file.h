// A file that picshow-capture writes: the video, its sound, the trace. The first write that
// fails is kept with its reason; and since a file removed or replaced under a running capture
// takes every later write without a failure, the file is checked to be still the one at its path.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

struct CaptureFile {
  std::string Path;
  std::FILE* Stream = nullptr;
  int WriteError = 0;   // errno of the first write that failed
  bool AtPath = false;  // opened at Path, not a pipe: checked there, and removed when not kept
  dev_t Device = 0;
  ino_t Inode = 0;
};

// Creates the file at `path`, or empties the one there.
bool CaptureFileOpen(CaptureFile& file, const std::string& path, std::string& error);
// Takes `stream` (a pipe) under the name `name`.
void CaptureFileAdopt(CaptureFile& file, std::FILE* stream, const std::string& name);
// Buffers `count` bytes; a failure shows at the next flush.
void CaptureFileWrite(CaptureFile& file, const void* bytes, std::size_t count);
// Hands what was written to the system: false with the reason when a write failed or the file
// is no longer at its path.
bool CaptureFileFlush(CaptureFile& file, std::string& error);
// Closes the file: flushed and kept when `keep` (false with the reason when that fails), else
// (or when it fails) removed. False whenever the file is not kept.
bool CaptureFileClose(CaptureFile& file, bool keep, std::string& error);
// Removes a closed file that was kept, when it is still the one written.
void CaptureFileRemove(const CaptureFile& file);
