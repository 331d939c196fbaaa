// jpeg.h's calls: the file is read whole, its first bytes say which format's reader decodes it
// (picture_formats.h), and what all formats share is done here: the output checks, the damaged
// picture's black rest, the error and warning texts.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/core/picture_formats.h"
#include "platform/read_file.h"

namespace {

int Fail(JpegParams* params, std::string reason) {
  params->Decoder->error = std::move(reason);
  return -1;
}

// The eighths at which the output size is the file's scaled size; 0 when at none. A picture
// under eight pixels a side has one size at several scales: the largest keeps its pixels.
std::uint32_t RequestedEighths(const JpegParams* params) {
  for (std::uint32_t eighths = 8; eighths >= 1; --eighths) {
    if (params->OutputWidth == JpegScaledSize(params->JpegWidth, eighths) &&
        params->OutputHeight == JpegScaledSize(params->JpegHeight, eighths)) {
      return eighths;
    }
  }
  return 0;
}

int ReadParams(JpegParams* params) {
  JpegDecoder& decoder = *params->Decoder;
  if (!params->FileName) return Fail(params, "no file name");
  std::string error;
  if (!ReadWholeFile(params->FileName, MaxPictureFileBytes, decoder.file, error)) return Fail(params, error);
  decoder.kind = PictureKindOf(decoder.file.data(), decoder.file.size(), error);
  bool ok = false;
  if (decoder.kind == PictureKind::Jpeg) ok = JpegFileReadHeader(params);
  else if (decoder.kind == PictureKind::Png) ok = PngFileReadHeader(params);
  else decoder.error = error;
  decoder.warning.clear();  // only the image read tells of damage
  return ok ? 0 : -1;
}

int ReadImage(JpegParams* params) {
  if (params->Decoder->file.empty() && ReadParams(params) != 0) return -1;
  std::uint32_t eighths = RequestedEighths(params);
  if (!params->OutputBuffer || (params->OutputChannels != 3 && params->OutputChannels != 4) || eighths == 0) {
    return Fail(params, "output does not match the picture");
  }
  JpegDecoder& decoder = *params->Decoder;
  std::uint32_t rowsDecoded = 0;
  bool ok = decoder.kind == PictureKind::Jpeg ? JpegFileDecode(params, eighths, rowsDecoded)
                                              : PngFileDecode(params, rowsDecoded);
  if (!ok && rowsDecoded == params->OutputHeight) {
    // Only what follows the picture's data was at fault: keep the whole picture, say it is damaged.
    if (decoder.warning.empty()) decoder.warning = decoder.error;
    decoder.error.clear();
    ok = true;
  }
  // Rows that the damaged file's data did not reach stay black.
  for (std::uint32_t row = rowsDecoded; row < params->OutputHeight; ++row) {
    std::fill_n(OutputRow(params, row), std::size_t(params->OutputWidth) * params->OutputChannels, 0);
  }
  return ok ? 0 : -1;
}

}  // namespace

void StopPass(DecodePass& pass, const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  std::vsnprintf(pass.failure, sizeof pass.failure, format, values);
  va_end(values);
  std::longjmp(pass.failed, 1);
}

void NoteDamage(DecodePass& pass, const char* message) {
  if (!pass.damaged) std::snprintf(pass.firstWarning, sizeof pass.firstWarning, "%s", message);
  pass.damaged = true;
}

bool KeepOutcome(JpegParams* params, const DecodePass& pass, bool ok) {
  if (!ok) params->Decoder->error = pass.failure;
  if (pass.damaged) params->Decoder->warning = pass.firstWarning;
  return ok;
}

int JpegInit(JpegParams* params) {
  params->Decoder = new JpegDecoder;
  params->OutputColour = JpegColourBgr;
  params->OutputChannels = 3;
  return 0;
}

int JpegRead(JpegParams* params, int mode) {
  if (!params->Decoder) return -1;
  params->Decoder->error.clear();
  params->Decoder->warning.clear();
  if (mode == JpegReadParams) return ReadParams(params);
  if (mode == JpegReadImage) return ReadImage(params);
  return Fail(params, "unknown read mode");
}

int JpegFree(JpegParams* params) {
  if (!params->Decoder) return -1;
  delete params->Decoder;
  params->Decoder = nullptr;
  return 0;
}

const char* JpegErrorText(const JpegParams* params) {
  return params->Decoder ? params->Decoder->error.c_str() : "";
}

const char* JpegWarningText(const JpegParams* params) {
  return params->Decoder ? params->Decoder->warning.c_str() : "";
}
