#include "picture/picture.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/jpeg.h"

std::uint32_t ShowTime;

// The pixel loops are compiled for several x86-64 levels and the loader picks one per CPU;
// other processors get the one plain build.
#if defined(__x86_64__)
#define CLONED_FOR_WIDE_VECTORS __attribute__((target_clones("default", "arch=x86-64-v3", "arch=x86-64-v4")))
#else
#define CLONED_FOR_WIDE_VECTORS
#endif

namespace {

const Picture* LastRendered = nullptr;

// Larger pictures count as undecodable: the show is made for 640x480.
constexpr std::uint64_t MaxDecodedBytes = 128u << 20;

std::uint32_t RowPadding(std::uint32_t width) {
  std::uint32_t rowBytes = width * 3;
  return ((rowBytes + 3) & ~3u) - rowBytes;
}

std::uint32_t ColourCodeFor(std::uint32_t channels) {
  if (channels == 1) return JpegColourGrey;
  if (channels == 3) return JpegColourYCbCr;
  return JpegColourOther;
}

// Reads the file's parameters and prepares the record for decoding; the reason when the
// file cannot be read or its size is not acceptable, else null.
const char* ReadParams(JpegParams& params, const char* path, std::uint64_t& totalBytes) {
  params.FileName = path;
  if (JpegRead(&params, JpegReadParams) != 0) return JpegErrorText(&params);
  params.JpegColour = ColourCodeFor(params.JpegChannels);
  if (params.JpegColour == JpegColourOther) params.OutputColour = JpegColourOther;
  params.OutputWidth = params.JpegWidth;
  params.OutputHeight = params.JpegHeight;
  params.OutputChannels = 3;
  params.OutputRowPadding = RowPadding(params.JpegWidth);
  totalBytes = (std::uint64_t(params.JpegWidth) * 3 + params.OutputRowPadding) * params.JpegHeight;
  if (totalBytes == 0) return "empty picture";
  if (totalBytes > MaxDecodedBytes) return "picture too large";
  return nullptr;
}

// The part of a line of `source` pixels shown in a line of `target` pixels, centred.
struct Span {
  std::uint32_t sourceStart, targetStart, length;
};

Span CentredSpan(std::uint32_t source, std::uint32_t target) {
  if (source >= target) return {(source - target) / 2, 0, target};
  return {0, (target - source) / 2, source};
}

// Blue-green-red bytes into FrameBuffer pixels; byte shuffles make the wider clones pay.
CLONED_FOR_WIDE_VECTORS
void ExpandRow(const std::uint8_t* source, std::uint32_t* target, std::uint32_t count) {
  for (std::uint32_t x = 0; x < count; ++x) {
    target[x] = source[3 * x] | source[3 * x + 1] << 8 | source[3 * x + 2] << 16;
  }
}

void CopyDecoded(const JpegParams& params, std::uint32_t* pixels) {
  Span columns = CentredSpan(params.OutputWidth, FrameWidth);
  Span rows = CentredSpan(params.OutputHeight, FrameHeight);
  if (columns.length < FrameWidth || rows.length < FrameHeight) {
    std::memset(pixels, 0, FramePixelCount * sizeof *pixels);
  }
  std::size_t stride = std::size_t(params.OutputWidth) * 3 + params.OutputRowPadding;
  for (std::uint32_t y = 0; y < rows.length; ++y) {
    const std::uint8_t* source = params.OutputBuffer + (rows.sourceStart + y) * stride +
                                 columns.sourceStart * 3;
    std::uint32_t* target = pixels + (rows.targetStart + y) * FrameWidth + columns.targetStart;
    ExpandRow(source, target, columns.length);
  }
}

// The level that a fade begun at `start` has reached by now, in 64 bits so that a fade seen
// hours after its start does not wrap; more than FullLevel once its time has run out.
std::uint64_t FadeLevelSince(std::uint32_t start) {
  return std::uint64_t(ShowTime - start) * FullLevel / FadeDuration;
}

// Level reached by a fade that began at `start`; past its end the fade stops at full level.
std::uint32_t FadeProgress(std::uint32_t start, std::uint32_t& active) {
  std::uint64_t level = FadeLevelSince(start);
  if (level <= FullLevel) return std::uint32_t(level);
  active = 0;
  return FullLevel;
}

// A fade is asked for again: one still marked running whose time has run out (no render saw
// it end) counts as ended, so the new one starts now.
void StartFade(std::uint32_t& start, std::uint32_t& active) {
  if (!active || FadeLevelSince(start) > FullLevel) start = ShowTime;
  active = 1;
}

// Red and blue, then green, are scaled in place within the 32-bit word: a level of at most
// 256 keeps each 16-bit product clear of its neighbour. Wider vectors pay here: the loop reads
// the frame as well as the picture, and AVX-512 keeps it near the speed of a copy.
CLONED_FOR_WIDE_VECTORS
void ScaleEachPixel(const std::uint32_t* pixels, std::uint32_t* frame, int count, std::uint32_t level) {
  for (int i = 0; i < count; ++i) {
    std::uint32_t p = pixels[i];
    std::uint32_t redBlue = ((p & 0x00FF00FFu) * level >> 8) & 0x00FF00FFu;
    std::uint32_t green = ((p & 0x0000FF00u) * level >> 8) & 0x0000FF00u;
    frame[i] = (frame[i] & 0xFF000000u) | redBlue | green;
  }
}

}  // namespace

Picture::Picture(const char* path) {
  JpegParams params{};
  JpegInit(&params);
  std::uint64_t totalBytes = 0;
  const char* failure = ReadParams(params, path, totalBytes);
  if (!failure) {
    DecodedBytes = new (std::nothrow) std::uint8_t[totalBytes];
    params.OutputBuffer = DecodedBytes;
    if (!DecodedBytes) failure = "out of memory";
    else if (JpegRead(&params, JpegReadImage) != 0) failure = JpegErrorText(&params);
  }
  if (failure) {
    std::fprintf(stderr, "picshow: %s: %s\n", path, failure);
    std::memset(Pixels, 0, sizeof Pixels);
  } else {
    CopyDecoded(params, Pixels);
  }
  JpegFree(&params);
}

Picture::Picture() { std::memset(Pixels, 0, sizeof Pixels); }

void Picture::FadeIn() { StartFade(FadeInStart, FadeInActive); }
void Picture::FadeOut() { StartFade(FadeOutStart, FadeOutActive); }

void Picture::Render() {
  if (FadeInActive) Level = FadeProgress(FadeInStart, FadeInActive);
  if (FadeOutActive) Level = FullLevel - FadeProgress(FadeOutStart, FadeOutActive);
  ScalePixels(Pixels, FrameBuffer, FramePixelCount, Level);
  LastRendered = this;
}

const Picture* LastRenderedPicture() { return LastRendered; }
void ForgetLastRenderedPicture() { LastRendered = nullptr; }

// The clones stay in this file: clang links no multiversioned function from another.
void ScalePixels(const std::uint32_t* pixels, std::uint32_t* frame, int count,
                 std::uint32_t level) {
  ScaleEachPixel(pixels, frame, count, level);
}
