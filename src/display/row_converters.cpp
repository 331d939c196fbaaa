// Conversion of frame-buffer rows into the pixel formats of the display's surfaces.
#include "display/row_converters.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cpu_clones.h"

static_assert(std::endian::native == std::endian::little,
              "pixels are stored in host byte order, which surfaces expect to be little-endian");

namespace {

// Stores FormPixel of each source pixel at consecutive Pixel-sized slots; inlined so that each
// CPU-specific clone of the caller vectorises it for its own instruction set.
template <typename Pixel, Pixel (*FormPixel)(std::uint32_t)>
[[gnu::always_inline]] inline void ConvertEachPixel(const std::uint32_t* source, void* destination,
                                                    std::uint32_t count) {
  auto* out = static_cast<unsigned char*>(destination);
  for (std::size_t i = 0; i < count; ++i) {
    const Pixel pixel = FormPixel(source[i]);
    std::memcpy(out + i * sizeof(Pixel), &pixel, sizeof(Pixel));
  }
}

typedef unsigned char Bytes16 __attribute__((vector_size(16)));

// The byte of a group of source pixels that byte `outputByte` of the packed group comes from.
template <int FirstByte, int SecondByte, int ThirdByte>
constexpr int SourceByteOf(int outputByte) {
  constexpr int colourBytes[] = {FirstByte, SecondByte, ThirdByte};
  return 4 * (outputByte / 3) + colourBytes[outputByte % 3];
}

// Stores output bytes 16 Block to 16 Block + 15 of a 16-pixel group, which all lie in that
// group's source vectors Block and Block + 1 (`low` and `high`). Vectors go by reference so that
// no function passes one in registers (32-bit x86 without SSE has no such convention).
template <int FirstByte, int SecondByte, int ThirdByte, int Block, std::size_t... Byte>
[[gnu::always_inline]] inline void StorePackedBlock(unsigned char* to, const Bytes16& low, const Bytes16& high,
                                                    std::index_sequence<Byte...>) {
  const Bytes16 packed = __builtin_shufflevector(
      low, high, (SourceByteOf<FirstByte, SecondByte, ThirdByte>(16 * Block + int(Byte)) - 16 * Block)...);
  std::memcpy(to + 16 * Block, &packed, sizeof packed);
}

// Copies three of each source pixel's bytes (0 blue, 1 green, 2 red) into packed 3-byte pixels.
// Sixteen pixels at a time as three byte shuffles of 16-byte pairs (what GCC makes of a
// byte-by-byte loop takes about a tenth longer); the rest of the row one pixel at a time.
template <int FirstByte, int SecondByte, int ThirdByte>
[[gnu::always_inline]] inline void PackColourBytes(const std::uint32_t* source, void* destination,
                                                   std::uint32_t count) {
  const auto* in = reinterpret_cast<const unsigned char*>(source);
  auto* out = static_cast<unsigned char*>(destination);
  constexpr auto bytes = std::make_index_sequence<16>();
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    // Separate variables, not an array: GCC keeps arrays of vectors in memory as well.
    Bytes16 in0, in1, in2, in3;
    std::memcpy(&in0, in + 4 * i, sizeof in0);
    std::memcpy(&in1, in + 4 * i + 16, sizeof in1);
    std::memcpy(&in2, in + 4 * i + 32, sizeof in2);
    std::memcpy(&in3, in + 4 * i + 48, sizeof in3);
    StorePackedBlock<FirstByte, SecondByte, ThirdByte, 0>(out + 3 * i, in0, in1, bytes);
    StorePackedBlock<FirstByte, SecondByte, ThirdByte, 1>(out + 3 * i, in1, in2, bytes);
    StorePackedBlock<FirstByte, SecondByte, ThirdByte, 2>(out + 3 * i, in2, in3, bytes);
  }
  for (; i < count; ++i) {
    out[3 * i] = in[4 * i + FirstByte];
    out[3 * i + 1] = in[4 * i + SecondByte];
    out[3 * i + 2] = in[4 * i + ThirdByte];
  }
}

// Byte-reversed, the pixel's blue, green and red stand in its top three bytes in reverse order:
// one byte shuffle and a shift a vector (SSSE3 and up), where masks and shifts took seven
// instructions, and the more instructions a loop bound by memory has to issue, the fewer of
// its loads the processor has under way (that loop was 0.2x a memcpy slower off the caches).
std::uint32_t SwapRedAndBlue(std::uint32_t pixel) { return __builtin_bswap32(pixel) >> 8; }

// Where the top byte is alpha (a web page's canvas takes its bytes as red, green, blue, alpha),
// every pixel is opaque.
std::uint32_t SwapRedAndBlueOpaque(std::uint32_t pixel) { return SwapRedAndBlue(pixel) | 0xFF000000u; }

// The 16-bit packers work on 16-bit halves of the source pixel, which vectorises into
// half-width lanes: the low half holds green and blue, the high half red (and the top byte).
std::uint16_t GreenBlueHalf(std::uint32_t pixel) { return static_cast<std::uint16_t>(pixel); }
std::uint16_t RedHalf(std::uint32_t pixel) { return static_cast<std::uint16_t>(pixel >> 16); }

// Packs the top 5 bits of `upper`'s low byte into the highest field, the top GreenBits bits of
// green into bits 5 up, and the top 5 bits of `lower`'s low byte into bits 0-4.
template <int GreenBits>
std::uint16_t Pack16(std::uint16_t upper, std::uint16_t greenBlue, std::uint16_t lower) {
  constexpr int greenMask = ((1 << GreenBits) - 1) << 5;
  return static_cast<std::uint16_t>(((upper & 0xF8) << (GreenBits + 2)) |
                                    ((greenBlue >> (11 - GreenBits)) & greenMask) |
                                    ((lower >> 3) & 0x1F));
}

std::uint16_t ToRgb565(std::uint32_t pixel) {
  return Pack16<6>(RedHalf(pixel), GreenBlueHalf(pixel), GreenBlueHalf(pixel));
}
std::uint16_t ToBgr565(std::uint32_t pixel) {
  return Pack16<6>(GreenBlueHalf(pixel), GreenBlueHalf(pixel), RedHalf(pixel));
}
std::uint16_t ToRgb555(std::uint32_t pixel) {
  return Pack16<5>(RedHalf(pixel), GreenBlueHalf(pixel), GreenBlueHalf(pixel));
}
std::uint16_t ToBgr555(std::uint32_t pixel) {
  return Pack16<5>(GreenBlueHalf(pixel), GreenBlueHalf(pixel), RedHalf(pixel));
}

// Per CPU: AVX-512 pays only for the 16-bit packing; the 32-bit loops are bound by memory and
// the 24-bit byte shuffles get slower.
// The frame's own layout: its bytes as they stand. The C library's copy is chosen per CPU and
// moves a long row with the processor's string moves, which do not read in the lines they
// overwrite, as a loop of vector stores does off the caches: a frame of any size costs a memcpy.
void Rgb32Row(const std::uint32_t* source, void* destination, std::uint32_t count) {
  if (count == 0) return;  // memcpy takes no null pointer, even for no bytes
  std::memcpy(destination, source, std::size_t(count) * sizeof(std::uint32_t));
}

CLONED_UP_TO_AVX2
void Bgr32Row(const std::uint32_t* source, void* destination, std::uint32_t count) {
  ConvertEachPixel<std::uint32_t, SwapRedAndBlue>(source, destination, count);
}

CLONED_UP_TO_AVX2
void Bgra32Row(const std::uint32_t* source, void* destination, std::uint32_t count) {
  ConvertEachPixel<std::uint32_t, SwapRedAndBlueOpaque>(source, destination, count);
}

CLONED_UP_TO_AVX2
void Rgb24Row(const std::uint32_t* source, void* destination, std::uint32_t count) {
  PackColourBytes<0, 1, 2>(source, destination, count);
}

CLONED_UP_TO_AVX2
void Bgr24Row(const std::uint32_t* source, void* destination, std::uint32_t count) {
  PackColourBytes<2, 1, 0>(source, destination, count);
}

CLONED_FOR_WIDE_VECTORS
void Rgb565Row(const std::uint32_t* source, void* destination, std::uint32_t count) {
  ConvertEachPixel<std::uint16_t, ToRgb565>(source, destination, count);
}

CLONED_FOR_WIDE_VECTORS
void Bgr565Row(const std::uint32_t* source, void* destination, std::uint32_t count) {
  ConvertEachPixel<std::uint16_t, ToBgr565>(source, destination, count);
}

CLONED_FOR_WIDE_VECTORS
void Rgb555Row(const std::uint32_t* source, void* destination, std::uint32_t count) {
  ConvertEachPixel<std::uint16_t, ToRgb555>(source, destination, count);
}

CLONED_FOR_WIDE_VECTORS
void Bgr555Row(const std::uint32_t* source, void* destination, std::uint32_t count) {
  ConvertEachPixel<std::uint16_t, ToBgr555>(source, destination, count);
}

// A 32-bit frame with red and blue swapped, larger than this, is stored past the caches: it is larger than the last-level
// cache of most machines, so a plain store would first read in each line that it overwrites
// (12 bytes moved a pixel where a memcpy moves 8). A 1920x1080 frame (8 MB) stays in the caches
// here and was slower streamed; 24- and 16-bit rows, whose stores are 3/4 and 1/2 of the read,
// were no faster.
constexpr std::size_t StreamedFrameBytes = std::size_t(16) << 20;

// `Convert` a chunk at a time into a buffer that stays in the first-level cache, each chunk then
// stored past the caches into the row's 16-byte-aligned middle. The pixels before the row's
// first 16-byte boundary and after its last whole chunk, and a row that is short or whose
// pixels are not 4-byte aligned, are converted in place.
template <RowConverter Convert>
void StreamRow(const std::uint32_t* source, void* destination, std::uint32_t count) {
#if defined(__SSE2__)
  constexpr std::uint32_t ChunkPixels = 256;
  const auto address = reinterpret_cast<std::uintptr_t>(destination);
  const std::uint32_t head = std::uint32_t(-address % 16 / 4);
  if (address % 4 != 0 || count < head + ChunkPixels) {
    Convert(source, destination, count);
    return;
  }
  auto* out = static_cast<std::uint32_t*>(destination);
  Convert(source, out, head);
  alignas(16) std::uint32_t chunk[ChunkPixels];
  std::uint32_t done = head;
  for (; count - done >= ChunkPixels; done += ChunkPixels) {
    Convert(source + done, chunk, ChunkPixels);
    for (std::uint32_t i = 0; i < ChunkPixels; i += 4) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(out + done + i), _mm_load_si128(reinterpret_cast<const __m128i*>(chunk + i)));
    }
  }
  Convert(source + done, out + done, count - done);
  _mm_sfence();  // the row's stores are seen by other cores (the presentation's) before later ones
#else
  Convert(source, destination, count);
#endif
}

struct SurfaceFormat {
  std::uint32_t bitCount;
  std::uint32_t redMask;
  std::uint32_t greenMask;
  std::uint32_t blueMask;
  std::uint32_t alphaMask;
  RowConverter converter;
  RowConverter streamed;  // for a frame larger than StreamedFrameBytes (the swapped 32-bit ones stream)
};

constexpr SurfaceFormat SupportedFormats[] = {
    {32, 0xFF0000, 0xFF00, 0xFF, 0, ConvertRowRgb32, ConvertRowRgb32},
    {32, 0xFF, 0xFF00, 0xFF0000, 0, ConvertRowBgr32, StreamRow<ConvertRowBgr32>},
    {32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, ConvertRowBgra32, StreamRow<ConvertRowBgra32>},
    {24, 0xFF0000, 0xFF00, 0xFF, 0, ConvertRowRgb24, ConvertRowRgb24},
    {24, 0xFF, 0xFF00, 0xFF0000, 0, ConvertRowBgr24, ConvertRowBgr24},
    {16, 0xF800, 0x7E0, 0x1F, 0, ConvertRowRgb565, ConvertRowRgb565},
    {16, 0x1F, 0x7E0, 0xF800, 0, ConvertRowBgr565, ConvertRowBgr565},
    {16, 0x7C00, 0x3E0, 0x1F, 0, ConvertRowRgb555, ConvertRowRgb555},
    {16, 0x1F, 0x3E0, 0x7C00, 0, ConvertRowBgr555, ConvertRowBgr555},
};

const SurfaceFormat* FindFormat(std::uint32_t bitCount, std::uint32_t redMask, std::uint32_t greenMask,
                                std::uint32_t blueMask, std::uint32_t alphaMask) {
  for (const SurfaceFormat& format : SupportedFormats) {
    if (format.bitCount == bitCount && format.redMask == redMask && format.greenMask == greenMask &&
        format.blueMask == blueMask && format.alphaMask == alphaMask) {
      return &format;
    }
  }
  return nullptr;
}

}  // namespace

RowConverter SelectRowConverter(std::uint32_t bitCount, std::uint32_t redMask, std::uint32_t greenMask,
                                std::uint32_t blueMask, std::uint32_t alphaMask) {
  const SurfaceFormat* format = FindFormat(bitCount, redMask, greenMask, blueMask, alphaMask);
  if (!format && alphaMask) format = FindFormat(bitCount, redMask, greenMask, blueMask, 0);
  return format ? format->converter : nullptr;
}

RowConverter RowConverterForFrame(RowConverter converter, std::size_t frameBytes) {
  if (frameBytes <= StreamedFrameBytes) return converter;
  for (const SurfaceFormat& format : SupportedFormats) {
    if (format.converter == converter) return format.streamed;
  }
  return converter;
}

void ConvertRowRgb32(const std::uint32_t* source, void* destination, std::uint32_t count) {
  Rgb32Row(source, destination, count);
}

void ConvertRowBgr32(const std::uint32_t* source, void* destination, std::uint32_t count) {
  Bgr32Row(source, destination, count);
}

void ConvertRowBgra32(const std::uint32_t* source, void* destination, std::uint32_t count) {
  Bgra32Row(source, destination, count);
}

void ConvertRowRgb24(const std::uint32_t* source, void* destination, std::uint32_t count) {
  Rgb24Row(source, destination, count);
}

void ConvertRowBgr24(const std::uint32_t* source, void* destination, std::uint32_t count) {
  Bgr24Row(source, destination, count);
}

void ConvertRowRgb565(const std::uint32_t* source, void* destination, std::uint32_t count) {
  Rgb565Row(source, destination, count);
}

void ConvertRowBgr565(const std::uint32_t* source, void* destination, std::uint32_t count) {
  Bgr565Row(source, destination, count);
}

void ConvertRowRgb555(const std::uint32_t* source, void* destination, std::uint32_t count) {
  Rgb555Row(source, destination, count);
}

void ConvertRowBgr555(const std::uint32_t* source, void* destination, std::uint32_t count) {
  Bgr555Row(source, destination, count);
}
