// The JPEG decoder on libjpeg-turbo's libjpeg API, which decodes every sampling and colour
// space that libjpeg knows, at scaled sizes, and lets the decode be bounded: a limit on scans
// and on the decoder's memory, and a stop where a truncated file's data ends.
#include <cstdio>  // jpeglib.h needs FILE declared

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/exif.h"
#include "platform/core/picture_formats.h"
#include "platform/read_file.h"

namespace {

constexpr int RowsPerRead = 16;

// One pass of libjpeg over the file; its errors come to OnError.
struct Session : DecodePass {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  jpeg_progress_mgr progress;
  bool dataEnded;  // the file, or the scan's data, ended before the picture did
};
static_assert(sizeof Session::failure >= JMSG_LENGTH_MAX && sizeof Session::firstWarning >= JMSG_LENGTH_MAX);

Session& SessionOf(j_common_ptr info) { return *static_cast<Session*>(info->client_data); }

unsigned long long Megabytes(std::uint64_t bytes) { return (bytes + 999999) / 1000000; }

// A picture that needs more memory than the decoder may take (`needed`, or 0 where the
// machine's memory ran out first).
[[noreturn]] void StopTooLarge(Session& session, std::uint64_t needed) {
  if (needed) {
    StopPass(session, "too large to decode (it needs %llu MB of memory; at most %llu MB are used)", Megabytes(needed),
         Megabytes(MaxJpegDecoderMemory));
  }
  StopPass(session, "too large to decode (not enough memory)");
}

[[noreturn]] void OnError(j_common_ptr info) {
  Session& session = SessionOf(info);
  int code = info->err->msg_code;
  if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE) StopTooLarge(session, 0);
  info->err->format_message(info, session.failure);
  std::longjmp(session.failed, 1);
}

// Notes about the file's header that do not mean damage.
bool IsHarmlessNote(int code) { return code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM || code == JWRN_BOGUS_ICC; }

void OnMessage(j_common_ptr info, int level) {
  Session& session = SessionOf(info);
  int code = info->err->msg_code;
  if (level >= 0 || IsHarmlessNote(code)) return;  // trace messages and notes
  char message[JMSG_LENGTH_MAX];
  info->err->format_message(info, message);
  NoteDamage(session, message);
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) session.dataEnded = true;
}

void OnProgress(j_common_ptr info) {
  auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number <= MaxJpegScans) return;
  StopPass(SessionOf(info), "more than %d scans, not decoded", MaxJpegScans);
}

void Open(Session& session, const std::vector<unsigned char>& file) {
  session.info.err = jpeg_std_error(&session.errors);
  session.errors.error_exit = OnError;
  session.errors.emit_message = OnMessage;
  jpeg_create_decompress(&session.info);
  session.info.client_data = &session;
  session.progress.progress_monitor = OnProgress;
  session.info.progress = &session.progress;
  session.info.mem->max_memory_to_use = long(MaxJpegDecoderMemory);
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

// A picture of several scans keeps all its coefficients, two bytes each, in the decoder's
// memory until its last scan: one over the limit is refused before decoding starts.
std::uint64_t CoefficientBytes(const jpeg_decompress_struct& info) {
  std::uint64_t bytes = 0;
  for (int i = 0; i < info.num_components; ++i) {
    const jpeg_component_info& component = info.comp_info[i];
    auto roundUp = [](std::uint64_t value, std::uint64_t step) { return (value + step - 1) / step * step; };
    bytes += roundUp(component.width_in_blocks, component.h_samp_factor) *
             roundUp(component.height_in_blocks, component.v_samp_factor) * DCTSIZE2 * sizeof(JCOEF);
  }
  return bytes;
}

bool IsInk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

void ReadHeader(Session& session, JpegParams* params) {
  Open(session, params->Decoder->file);
  jpeg_decompress_struct& info = session.info;
  if (jpeg_has_multiple_scans(&info) && CoefficientBytes(info) > MaxJpegDecoderMemory) {
    StopTooLarge(session, CoefficientBytes(info));
  }
  params->JpegWidth = info.image_width;
  params->JpegHeight = info.image_height;
  params->JpegChannels = std::uint32_t(info.num_components);
  params->JpegColour = JpegColourOf(params->JpegChannels);
  params->JpegOrientation = OrientationOf(info);
}

// Stored CMYK is inverted (255 means no ink), as image editors write it. Pixels of `channels`
// bytes, the fourth zero.
void CmykRowToBgr(const unsigned char* cmyk, unsigned char* bgr, std::uint32_t width, std::uint32_t channels) {
  for (std::uint32_t x = 0; x < width; ++x, cmyk += 4, bgr += channels) {
    unsigned k = cmyk[3];
    bgr[0] = (cmyk[2] * k + 127) / 255;
    bgr[1] = (cmyk[1] * k + 127) / 255;
    bgr[2] = (cmyk[0] * k + 127) / 255;
    if (channels == 4) bgr[3] = 0;
  }
}

// libjpeg fills the fourth byte of its 4-byte pixels with 255; the output's is zero.
void CopyClearingFourthBytes(const unsigned char* from, unsigned char* to, std::uint32_t width) {
  for (std::size_t x = 0; x < width; ++x) {  // whole pixels, which vectorises
    std::uint32_t pixel;
    std::memcpy(&pixel, from + 4 * x, sizeof pixel);
    pixel &= 0x00FFFFFFu;
    std::memcpy(to + 4 * x, &pixel, sizeof pixel);
  }
}

// libjpeg-turbo's colour conversion writes a row that starts on a vector boundary past the
// caches (non-temporal stores). CMYK rows and 4-byte pixels are decoded a few rows at a time
// into rows of the decoder's memory that start this many bytes past one, where they stay in the
// cache for the pass that converts or copies them into the output.
constexpr std::uint32_t HeldRowSkew = 4;

// Decodes rows into the output until the picture or the file's data ends; the rows decoded. A
// picture of several scans is read whole before its first row comes out: it decodes to the end.
std::uint32_t ReadRows(Session& session, JpegParams* params) {
  jpeg_decompress_struct& info = session.info;
  bool ink = IsInk(info.out_color_space);
  bool held = ink || params->OutputChannels == 4;
  bool stopWhereDataEnds = !jpeg_has_multiple_scans(&info);
  JSAMPARRAY heldRows = held ? info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                       info.output_width * 4 + HeldRowSkew, RowsPerRead)
                             : nullptr;
  while (info.output_scanline < info.output_height && !(stopWhereDataEnds && session.dataEnded)) {
    std::uint32_t first = info.output_scanline;
    std::uint32_t wanted = std::min<std::uint32_t>(RowsPerRead, info.output_height - first);
    JSAMPROW rows[RowsPerRead];
    for (std::uint32_t i = 0; i < wanted; ++i) rows[i] = held ? heldRows[i] + HeldRowSkew : OutputRow(params, first + i);
    std::uint32_t count = jpeg_read_scanlines(&info, rows, wanted);
    for (std::uint32_t i = 0; held && i < count; ++i) {
      unsigned char* out = OutputRow(params, first + i);
      if (ink) CmykRowToBgr(rows[i], out, info.output_width, params->OutputChannels);
      else CopyClearingFourthBytes(rows[i], out, info.output_width);
    }
  }
  return info.output_scanline;
}

void DecodeImage(Session& session, JpegParams* params, std::uint32_t eighths, std::uint32_t& rowsDecoded) {
  Open(session, params->Decoder->file);
  jpeg_decompress_struct& info = session.info;
  info.scale_num = eighths;
  info.scale_denom = 8;
  J_COLOR_SPACE bgr = params->OutputChannels == 4 ? JCS_EXT_BGRX : JCS_EXT_BGR;
  info.out_color_space = IsInk(info.jpeg_color_space) ? JCS_CMYK : bgr;
  jpeg_start_decompress(&info);
  if (info.output_width != params->OutputWidth || info.output_height != params->OutputHeight) {
    StopPass(session, "decoded at an unexpected size");
  }
  rowsDecoded = ReadRows(session, params);
  if (rowsDecoded == info.output_height) jpeg_finish_decompress(&info);
}

// Runs `step` on a fresh session; false with the decoder's reason when libjpeg gave up.
template <typename Step>
bool Guarded(JpegParams* params, Step step) {
  Session session{};
  bool ok = RunUntilError(session, step);
  jpeg_destroy_decompress(&session.info);
  return KeepOutcome(params, session, ok);
}

}  // namespace

bool JpegFileReadHeader(JpegParams* params) {
  return Guarded(params, [params](Session& session) { ReadHeader(session, params); });
}

bool JpegFileDecode(JpegParams* params, std::uint32_t eighths, std::uint32_t& rowsDecoded) {
  return Guarded(params, [&](Session& session) { DecodeImage(session, params, eighths, rowsDecoded); });
}
