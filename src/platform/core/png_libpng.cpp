// The PNG decoder on libpng. Every kind of PNG (grey, palette, RGB, with alpha or transparency,
// 1 to 16 bits, interlaced) comes out of libpng as 8-bit RGB or RGBA rows, which are laid over
// black and shrunk by area to the output size as they are read: a large picture never stands
// whole in memory (an interlaced one as the sums of the output's pixels, a few bytes each).
// Every ancillary chunk but transparency is skipped unread: gamma and colour profiles are not
// applied, as the JPEG decoder applies none either, and their warnings cannot arise.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/picture_formats.h"
#include "platform/read_file.h"

namespace {

constexpr std::uint32_t MaxSide = 1'000'000;  // libpng's own default: its rows stay a few MB
constexpr std::uint32_t Passes = 7;           // of an interlaced picture

// One pass of libpng over the file; its errors come to OnError.
struct Session : DecodePass {
  png_structp png;
  png_infop info;
  const std::vector<unsigned char>* file;
  std::size_t at;  // how far libpng has read
  bool fileEnded;  // libpng asked for more than the file holds
};

Session& SessionOf(png_structp png) { return *static_cast<Session*>(png_get_error_ptr(png)); }

constexpr const char* FileEndsEarly = "the file ends early";

// Past the file's end, whatever libpng makes of the zeros read there is the end's fault.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  Session& session = SessionOf(png);
  StopPass(session, "%s", session.fileEnded ? FileEndsEarly : message);
}

// Only image data is read (ancillary chunks are skipped), so a warning tells of damage to it.
void OnWarning(png_structp png, png_const_charp message) {
  Session& session = SessionOf(png);
  if (session.fileEnded) return;  // the error that follows says why
  NoteDamage(session, message);
}

// libpng reads a chunk's data some kilobytes at a time: the bytes of a file cut short are
// handed on, with zeros after them, so that the rows they hold are decoded before it stops.
void ReadFromFile(png_structp png, png_bytep into, std::size_t length) {
  Session& session = SessionOf(png);
  const std::vector<unsigned char>& file = *session.file;
  if (session.fileEnded) StopPass(session, "%s", FileEndsEarly);
  std::size_t available = std::min(length, file.size() - session.at);
  std::memcpy(into, file.data() + session.at, available);
  std::memset(into + available, 0, length - available);
  session.at += available;
  session.fileEnded = available < length;
}

void Open(Session& session, const std::vector<unsigned char>& file) {
  session.file = &file;
  session.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, OnError, OnWarning);
  if (!session.png) StopPass(session, "out of memory");
  session.info = png_create_info_struct(session.png);
  if (!session.info) StopPass(session, "out of memory");
  png_set_read_fn(session.png, &session, ReadFromFile);
  png_set_keep_unknown_chunks(session.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);  // all but PLTE and tRNS
  // A chunk whose checksum is wrong is used all the same, and reported as damage.
  png_set_crc_action(session.png, PNG_CRC_WARN_USE, PNG_CRC_WARN_DISCARD);
  png_set_option(session.png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);  // some writers' streams need it
  png_set_user_limits(session.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);       // checked here, with a clear line
  png_read_info(session.png, session.info);
  std::uint64_t width = png_get_image_width(session.png, session.info);
  std::uint64_t height = png_get_image_height(session.png, session.info);
  if (width * height > MaxPngPixels || width > MaxSide || height > MaxSide) {
    StopPass(session, "too large to decode (%llu x %llu pixels; at most %llu megapixels, %lu a side)",
         static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
         static_cast<unsigned long long>(MaxPngPixels / 1'000'000), static_cast<unsigned long>(MaxSide));
  }
}

std::uint32_t ChannelsOf(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 3;  // RGB, palette
  }
}

// ---- shrinking while reading ----

// The output's pixels as sums of the file's pixels that fall in each, laid over black; the rows
// held are one for a picture read top to bottom, all of them for an interlaced one.
struct Shrink {
  std::uint32_t width, height, outWidth, outHeight, rowsHeld;
  std::vector<std::uint32_t> columnOf;  // the output column of each file column
  std::vector<std::uint16_t> sums;      // blue, green, red: at most 8 x 8 pixels of 255 each
  std::vector<std::uint8_t> counts;
};

void Prepare(Shrink& shrink, const JpegParams* params, bool interlaced) {
  shrink.width = params->JpegWidth;
  shrink.height = params->JpegHeight;
  shrink.outWidth = params->OutputWidth;
  shrink.outHeight = params->OutputHeight;
  shrink.rowsHeld = interlaced ? shrink.outHeight : 1;
  shrink.columnOf.resize(shrink.width);
  for (std::uint32_t x = 0; x < shrink.width; ++x) {
    shrink.columnOf[x] = std::uint32_t(std::uint64_t(x) * shrink.outWidth / shrink.width);
  }
  shrink.sums.assign(std::size_t(shrink.rowsHeld) * shrink.outWidth * 3, 0);
  shrink.counts.assign(std::size_t(shrink.rowsHeld) * shrink.outWidth, 0);
}

std::uint32_t OutputRowOf(const Shrink& shrink, std::uint32_t y) {
  return std::uint32_t(std::uint64_t(y) * shrink.outHeight / shrink.height);
}

// Adds `count` pixels of `row` (RGB, or RGBA with `Channels` 4), which lie in the file's row `y`
// from column `x` on, `step` columns apart.
template <std::uint32_t Channels>
void AddPixels(Shrink& shrink, const png_byte* row, std::uint32_t y, std::uint32_t x, std::uint32_t step,
               std::uint32_t count) {
  std::size_t first = std::size_t(OutputRowOf(shrink, y) % shrink.rowsHeld) * shrink.outWidth;
  std::uint16_t* sums = shrink.sums.data() + first * 3;
  std::uint8_t* counts = shrink.counts.data() + first;
  auto overBlack = [](unsigned colour, unsigned alpha) { return Channels == 4 ? (colour * alpha + 127) / 255 : colour; };
  for (std::uint32_t i = 0; i < count; ++i, x += step, row += Channels) {
    std::uint32_t column = shrink.columnOf[x];
    unsigned alpha = Channels == 4 ? row[3] : 255;
    sums[column * 3] += std::uint16_t(overBlack(row[2], alpha));
    sums[column * 3 + 1] += std::uint16_t(overBlack(row[1], alpha));
    sums[column * 3 + 2] += std::uint16_t(overBlack(row[0], alpha));
    ++counts[column];
  }
}

void AddPixels(Shrink& shrink, const png_byte* row, std::uint32_t channels, std::uint32_t y, std::uint32_t x,
               std::uint32_t step, std::uint32_t count) {
  if (channels == 4) AddPixels<4>(shrink, row, y, x, step, count);
  else AddPixels<3>(shrink, row, y, x, step, count);
}

// Output row `outRow` from its sums, which start again from nothing; a pixel that no file pixel
// reached (an interlaced file cut short) is black.
void FinishRow(Shrink& shrink, const JpegParams* params, std::uint32_t outRow) {
  std::size_t first = std::size_t(outRow % shrink.rowsHeld) * shrink.outWidth;
  std::uint16_t* sums = shrink.sums.data() + first * 3;
  std::uint8_t* counts = shrink.counts.data() + first;
  std::uint8_t* out = OutputRow(params, outRow);
  for (std::uint32_t x = 0; x < shrink.outWidth; ++x, out += params->OutputChannels) {
    unsigned count = counts[x];
    for (std::uint32_t c = 0; c < 3; ++c) {
      std::uint16_t& sum = sums[3 * x + c];
      out[c] = count ? std::uint8_t((sum + count / 2) / count) : 0;
      sum = 0;
    }
    if (params->OutputChannels == 4) out[3] = 0;
  }
  std::memset(counts, 0, shrink.outWidth);
}

// ---- decoding ----

struct Progress {
  std::uint32_t rowsDecoded;  // output rows finished
  std::uint32_t passesRead;   // of an interlaced file
};

// Every kind of PNG as 8-bit RGB, with alpha where the file has any; the channels per pixel.
std::uint32_t AskForRgb(Session& session) {
  png_structp png = session.png;
  int colourType = png_get_color_type(png, session.info);
  png_set_expand(png);  // palette to RGB, grey of 1, 2 or 4 bits to 8, transparency to alpha
  png_set_scale_16(png);
  if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_read_update_info(png, session.info);
  return png_get_channels(png, session.info);
}

void ReadTopToBottom(Session& session, Shrink& shrink, const JpegParams* params, std::uint32_t channels,
                     png_byte* row, Progress& progress) {
  for (std::uint32_t y = 0; y < shrink.height; ++y) {
    png_read_row(session.png, row, nullptr);
    AddPixels(shrink, row, channels, y, 0, 1, shrink.width);
    std::uint32_t outRow = OutputRowOf(shrink, y);
    if (y + 1 == shrink.height || OutputRowOf(shrink, y + 1) != outRow) {
      FinishRow(shrink, params, outRow);
      progress.rowsDecoded = outRow + 1;
    }
  }
}

// Adam7's seven passes, each a smaller picture of every so many pixels, as libpng gives them.
void ReadInterlaced(Session& session, Shrink& shrink, std::uint32_t channels, png_byte* row, Progress& progress) {
  for (int pass = 0; pass < int(Passes); ++pass) {
    std::uint32_t columns = PNG_PASS_COLS(shrink.width, pass), rows = PNG_PASS_ROWS(shrink.height, pass);
    for (std::uint32_t r = 0; columns > 0 && r < rows; ++r) {
      png_read_row(session.png, row, nullptr);
      AddPixels(shrink, row, channels, PNG_ROW_FROM_PASS_ROW(r, pass), PNG_COL_FROM_PASS_COL(0, pass),
                1u << PNG_PASS_COL_SHIFT(pass), columns);
    }
    progress.passesRead = pass + 1;
  }
}

void DecodeImage(Session& session, Shrink& shrink, std::vector<png_byte>& row, const JpegParams* params,
                 Progress& progress) {
  Open(session, params->Decoder->file);
  bool interlaced = png_get_interlace_type(session.png, session.info) != PNG_INTERLACE_NONE;
  std::uint32_t channels = AskForRgb(session);
  Prepare(shrink, params, interlaced);
  row.resize(png_get_rowbytes(session.png, session.info));
  if (interlaced) ReadInterlaced(session, shrink, channels, row.data(), progress);
  else ReadTopToBottom(session, shrink, params, channels, row.data(), progress);
}

template <typename Step>
bool Guarded(JpegParams* params, Step step) {
  Session session{};
  bool ok = RunUntilError(session, step);
  png_destroy_read_struct(&session.png, &session.info, nullptr);
  return KeepOutcome(params, session, ok);
}

}  // namespace

bool PngFileReadHeader(JpegParams* params) {
  return Guarded(params, [params](Session& session) {
    Open(session, params->Decoder->file);
    params->JpegWidth = png_get_image_width(session.png, session.info);
    params->JpegHeight = png_get_image_height(session.png, session.info);
    params->JpegChannels = ChannelsOf(png_get_color_type(session.png, session.info));
    params->JpegColour = JpegColourOf(params->JpegChannels);
    params->JpegOrientation = JpegUpright;
  });
}

// A file whose data fails part way is shown as far as it went, with the reason as damage: the
// rows finished, or every pass read of an interlaced one (a coarser picture).
bool PngFileDecode(JpegParams* params, std::uint32_t& rowsDecoded) {
  Shrink shrink{};
  std::vector<png_byte> row;
  Progress progress{};
  bool ok = Guarded(params, [&](Session& session) { DecodeImage(session, shrink, row, params, progress); });
  if (progress.passesRead > 0) {
    for (std::uint32_t outRow = 0; outRow < shrink.outHeight; ++outRow) FinishRow(shrink, params, outRow);
    progress.rowsDecoded = shrink.outHeight;
  }
  rowsDecoded = progress.rowsDecoded;
  JpegDecoder& decoder = *params->Decoder;
  if (!ok && rowsDecoded > 0) {
    if (decoder.warning.empty()) decoder.warning = decoder.error;
    decoder.error.clear();
    ok = true;
  }
  return ok;
}
