// The JPEG decoder on libjpeg-turbo's libjpeg API, which decodes every sampling and colour
// space that libjpeg knows, at scaled sizes, and lets the decode be bounded: a limit on scans
// and on the decoder's memory, and a stop where a truncated file's data ends.
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE declared

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/exif_orientation.h"
#include "platform/core/read_file.h"
#include "platform/jpeg.h"

struct JpegDecoder {
  std::vector<unsigned char> file;
  std::string error;
  std::string warning;
};

namespace {

// A progressive photo has about ten scans; a hostile file may hold a million empty ones, each
// of which makes the decoder pass over the whole picture again.
constexpr int MaxScans = 1000;
// The decoder's own memory (a progressive picture keeps all its coefficients, two bytes each).
constexpr long MaxDecoderMemory = 1L << 30;
constexpr int RowsPerRead = 16;

// One pass of libjpeg over the file. libjpeg reports errors by calling OnError, which jumps back
// to the setjmp in RunUntilError: the functions that call libjpeg hold nothing with a destructor.
struct Session {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  jpeg_progress_mgr progress;
  std::jmp_buf failed;
  char failure[JMSG_LENGTH_MAX];
  char firstWarning[JMSG_LENGTH_MAX];
  bool damaged;
  bool dataEnded;  // the file, or the scan's data, ended before the picture did
};

Session& SessionOf(j_common_ptr info) { return *static_cast<Session*>(info->client_data); }

[[noreturn]] void OnError(j_common_ptr info) {
  Session& session = SessionOf(info);
  info->err->format_message(info, session.failure);
  std::longjmp(session.failed, 1);
}

// Notes about the file's header that do not mean damage.
bool IsHarmlessNote(int code) { return code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC; }

void OnMessage(j_common_ptr info, int level) {
  Session& session = SessionOf(info);
  int code = info->err->msg_code;
  if (level >= 0 || IsHarmlessNote(code)) return;  // trace messages and notes
  if (!session.damaged) info->err->format_message(info, session.firstWarning);
  session.damaged = true;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) session.dataEnded = true;
}

void OnProgress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number <= MaxScans) return;
  Session& session = SessionOf(info);
  std::snprintf(session.failure, sizeof session.failure, "more than %d scans, not decoded", MaxScans);
  std::longjmp(session.failed, 1);
}

void Open(Session& session, const std::vector<unsigned char>& file) {
  session.info.err = jpeg_std_error(&session.errors);
  session.errors.error_exit = OnError;
  session.errors.emit_message = OnMessage;
  jpeg_create_decompress(&session.info);
  session.info.client_data = &session;
  session.progress.progress_monitor = OnProgress;
  session.info.progress = &session.progress;
  session.info.mem->max_memory_to_use = MaxDecoderMemory;
  jpeg_mem_src(&session.info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_save_markers(&session.info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&session.info, TRUE);
}

std::uint32_t OrientationOf(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
    std::uint32_t orientation = ExifOrientation(marker->data, marker->data_length);
    if (orientation != JpegUpright) return orientation;
  }
  return JpegUpright;
}

bool IsInk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

void ReadHeader(Session& session, JpegParams* params) {
  Open(session, params->Decoder->file);
  const jpeg_decompress_struct& info = session.info;
  params->JpegWidth = info.image_width;
  params->JpegHeight = info.image_height;
  params->JpegChannels = std::uint32_t(info.num_components);
  params->JpegColour = params->JpegChannels == 1   ? JpegColourGrey
                       : params->JpegChannels == 3 ? JpegColourYCbCr
                                                   : JpegColourOther;
  params->JpegOrientation = OrientationOf(info);
}

// Stored CMYK is inverted (255 means no ink), as image editors write it.
void CmykRowToBgr(const unsigned char* cmyk, unsigned char* bgr, std::uint32_t width) {
  for (std::uint32_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    unsigned k = cmyk[3];
    bgr[0] = (cmyk[2] * k + 127) / 255;
    bgr[1] = (cmyk[1] * k + 127) / 255;
    bgr[2] = (cmyk[0] * k + 127) / 255;
  }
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

// Decodes rows into the output until the picture or the file's data ends; the rows decoded. A
// picture of several scans is read whole before its first row comes out: it decodes to the end.
std::uint32_t ReadRows(Session& session, JpegParams* params, std::size_t pitch) {
  jpeg_decompress_struct& info = session.info;
  bool ink = IsInk(info.out_color_space);
  bool stopWhereDataEnds = !jpeg_has_multiple_scans(&info);
  JSAMPARRAY inkRows = ink ? info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                     info.output_width * 4, RowsPerRead)
                           : nullptr;
  while (info.output_scanline < info.output_height && !(stopWhereDataEnds && session.dataEnded)) {
    std::uint32_t first = info.output_scanline;
    std::uint32_t wanted = std::min<std::uint32_t>(RowsPerRead, info.output_height - first);
    JSAMPROW rows[RowsPerRead];
    for (std::uint32_t i = 0; i < wanted; ++i) {
      rows[i] = ink ? inkRows[i] : params->OutputBuffer + (first + i) * pitch;
    }
    std::uint32_t count = jpeg_read_scanlines(&info, rows, wanted);
    for (std::uint32_t i = 0; ink && i < count; ++i) {
      CmykRowToBgr(inkRows[i], params->OutputBuffer + (first + i) * pitch, info.output_width);
    }
  }
  return info.output_scanline;
}

void DecodeImage(Session& session, JpegParams* params, std::uint32_t eighths, std::uint32_t& rowsDecoded) {
  Open(session, params->Decoder->file);
  jpeg_decompress_struct& info = session.info;
  info.scale_num = eighths;
  info.scale_denom = 8;
  info.out_color_space = IsInk(info.jpeg_color_space) ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  if (info.output_width != params->OutputWidth || info.output_height != params->OutputHeight) {
    std::snprintf(session.failure, sizeof session.failure, "decoded at an unexpected size");
    std::longjmp(session.failed, 1);
  }
  rowsDecoded = ReadRows(session, params, params->OutputWidth * 3 + params->OutputRowPadding);
  if (rowsDecoded == info.output_height) jpeg_finish_decompress(&info);
}

// setjmp in a function of its own: there it may stand only in a comparison that is an if's whole
// condition, and the session is none of the locals whose values a longjmp leaves unspecified.
template <typename Step>
bool RunUntilError(Session& session, const Step& step) {
  if (setjmp(session.failed) != 0) return false;
  step(session);
  return true;
}

// Runs `step` on a fresh session; false with the decoder's reason when libjpeg gave up.
template <typename Step>
bool Guarded(JpegParams* params, Step step) {
  Session session{};
  bool ok = RunUntilError(session, step);
  jpeg_destroy_decompress(&session.info);
  if (!ok) params->Decoder->error = session.failure;
  if (session.damaged) params->Decoder->warning = session.firstWarning;
  return ok;
}

int Fail(JpegParams* params, std::string reason) {
  params->Decoder->error = std::move(reason);
  return -1;
}

int ReadParams(JpegParams* params) {
  JpegDecoder& decoder = *params->Decoder;
  if (!params->FileName) return Fail(params, "no file name");
  std::string error;
  if (!ReadWholeFile(params->FileName, MaxPictureFileBytes, decoder.file, error)) return Fail(params, error);
  bool ok = Guarded(params, [params](Session& session) { ReadHeader(session, params); });
  decoder.warning.clear();  // only the image read tells of damage
  return ok ? 0 : -1;
}

int ReadImage(JpegParams* params) {
  if (params->Decoder->file.empty() && ReadParams(params) != 0) return -1;
  std::uint32_t eighths = RequestedEighths(params);
  if (!params->OutputBuffer || params->OutputChannels != 3 || eighths == 0) {
    return Fail(params, "output does not match the picture");
  }
  std::uint32_t rowsDecoded = 0;
  bool ok = Guarded(params, [&](Session& session) { DecodeImage(session, params, eighths, rowsDecoded); });
  if (!ok && rowsDecoded == params->OutputHeight) {
    // Only what follows the picture's data was at fault: keep the whole picture, say it is damaged.
    JpegDecoder& decoder = *params->Decoder;
    if (decoder.warning.empty()) decoder.warning = decoder.error;
    decoder.error.clear();
    ok = true;
  }
  // Rows that the damaged file's data did not reach stay black.
  std::size_t pitch = std::size_t(params->OutputWidth) * 3 + params->OutputRowPadding;
  std::fill(params->OutputBuffer + rowsDecoded * pitch, params->OutputBuffer + params->OutputHeight * pitch, 0);
  return ok ? 0 : -1;
}

}  // namespace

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
