// The decoder behind jpeg.h: picture_decoder.cpp reads the file and tells its kind, then one of
// the formats' readers does the rest (jpeg_turbo.cpp with libjpeg, png_libpng.cpp with libpng).
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "core headers belong to the platform layer"
#endif
#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/file_kind.h"
#include "platform/jpeg.h"

struct JpegDecoder {
  std::vector<unsigned char> file;  // the whole file, from JpegReadParams on
  PictureKind kind = PictureKind::Other;
  std::string error;
  std::string warning;
};

// Each format's two steps work on the file in params->Decoder. The header read fills in the
// record's file parameters; the decode writes the image into the
// output at `eighths` of the file's size and says how many of its rows it filled. A step that
// fails gives false with the reason in the decoder's error; damage that still lets the picture
// be shown goes into its warning.
bool JpegFileReadHeader(JpegParams* params);
bool JpegFileDecode(JpegParams* params, std::uint32_t eighths, std::uint32_t& rowsDecoded);
bool PngFileReadHeader(JpegParams* params);
bool PngFileDecode(JpegParams* params, std::uint32_t& rowsDecoded);

// Where row `y` of the output starts.
inline std::uint8_t* OutputRow(const JpegParams* params, std::uint32_t y) {
  return params->OutputBuffer +
         std::size_t(y) * (std::size_t(params->OutputWidth) * params->OutputChannels + params->OutputRowPadding);
}

// The record's colour code for a file of `channels` channels.
inline std::uint32_t JpegColourOf(std::uint32_t channels) {
  return channels == 1 ? JpegColourGrey : channels == 3 ? JpegColourYCbCr : JpegColourOther;
}

// One pass of a format's library over the file. The libraries report errors by calling back,
// and the callback jumps back to the setjmp in RunUntilError: the functions that call a library
// hold nothing with a destructor.
struct DecodePass {
  std::jmp_buf failed;
  char failure[200];
  char firstWarning[200];
  bool damaged;
};

// Ends the pass with the reason given as printf's format and values.
[[noreturn]] __attribute__((format(printf, 2, 3))) void StopPass(DecodePass& pass, const char* format, ...);
// Keeps the first of the pass's reports of damage.
void NoteDamage(DecodePass& pass, const char* message);

// setjmp in a function of its own: there it may stand only in a comparison that is an if's whole
// condition, and the pass is none of the locals whose values a longjmp leaves unspecified.
template <typename Pass, typename Step>
bool RunUntilError(Pass& pass, const Step& step) {
  if (setjmp(pass.failed) != 0) return false;
  step(pass);
  return true;
}

// `ok` for a pass that ran to its end; the decoder gets the reason of one that failed and the
// damage that one reported.
bool KeepOutcome(JpegParams* params, const DecodePass& pass, bool ok);
