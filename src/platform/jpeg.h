// JPEG decoder: reads a JPEG file named in a parameter record, first its parameters, then
// the image into a buffer that the caller allocates. picshow's decoder also reads PNG files
// through the same calls: what a file is, its content decides, not its name (a PNG named .jpg
// decodes; a GIF, WebP, HEIC, ... is refused with a line that says what it is).
//
// Conventions for this header: the caller zero-fills a JpegParams and calls JpegInit on it
// before anything else, and JpegFree when done; every call returns 0 on success and a
// negative value on failure, and JpegErrorText tells the reason of the last failure until
// JpegFree.
#pragma once
#include <cstdint>
#include <string_view>

struct JpegDecoder;

constexpr std::uint32_t JpegColourBgr = 2;    // output: blue, green, red bytes per pixel
constexpr std::uint32_t JpegColourYCbCr = 3;  // file: three channels
constexpr std::uint32_t JpegColourGrey = 4;   // file: one channel
constexpr std::uint32_t JpegColourOther = 255;

constexpr std::uint32_t JpegUpright = 1;  // picshow's: Exif orientation 1, shown as stored

constexpr int JpegReadParams = 0;  // fills in JpegWidth, JpegHeight, JpegChannels, JpegColour
constexpr int JpegReadImage = 2;   // decodes the whole image into OutputBuffer

// picshow's addition: the sizes a picture can be decoded at, for OutputWidth and OutputHeight:
// the file's width and height scaled by eighths/8 (1 to 8), rounded up. Picture loading asks
// for the smallest that still covers what it shows, so a large photo costs little to decode.
constexpr std::uint32_t JpegScaledSize(std::uint32_t size, std::uint32_t eighths) {
  return std::uint32_t((std::uint64_t(size) * eighths + 7) / 8);
}

struct JpegParams {
  // Output, set by the caller before JpegReadImage. Rows are written top first, each
  // followed by OutputRowPadding bytes (left as they were); pixels are blue, green, red whatever
  // the file holds (grey repeated three times, CMYK and YCCK converted), and with
  // OutputChannels 4 a zero byte after each, 32-bit 0x00RRGGBB pixels.
  // A PNG's alpha is laid over black; its gamma and colour profile are not applied.
  std::uint8_t* OutputBuffer;
  std::uint32_t OutputWidth;   // the file's width or one of its JpegScaledSize, the same eighths
  std::uint32_t OutputHeight;  // as the height
  std::uint32_t OutputRowPadding;
  std::uint32_t OutputChannels;  // 3 (JpegInit sets it), or 4: picshow's addition
  std::uint32_t OutputColour;    // JpegInit sets JpegColourBgr
  const char* FileName;          // zero-terminated path, set by the caller
  // The file's parameters, filled in by JpegReadParams.
  std::uint32_t JpegWidth;
  std::uint32_t JpegHeight;
  std::uint32_t JpegChannels;
  std::uint32_t JpegColour;
  // picshow's addition, filled in by JpegReadParams for picture loading: how the picture is to
  // be turned to stand upright, as the file's Exif orientation tag says (1 to 8; 1 without it,
  // and always 1 for a PNG).
  std::uint32_t JpegOrientation;  // JpegUpright or another of the eight
  JpegDecoder* Decoder;  // the decoder's own state, from JpegInit to JpegFree
};

// Picture loading prepares the record for one file.
int JpegInit(JpegParams* params);
// Picture loading reads the file named in the record, in one of the modes above.
int JpegRead(JpegParams* params, int mode);
// Picture loading releases what the decoder holds; the output buffer stays the caller's.
int JpegFree(JpegParams* params);
// The reason of the last failed call on this record, or "" when none failed.
const char* JpegErrorText(const JpegParams* params);
// picshow's addition, asked by picture loading after a JpegReadImage that succeeded: what was
// wrong with a damaged file that still decoded (shown as far as its data went, the rest
// black), or "" when nothing was.
const char* JpegWarningText(const JpegParams* params);
// picshow's addition, for listing a folder's pictures: whether a file's name has the extension
// of a picture kind that this decoder reads (.jpg, .jpeg, .jpe, .jfif, .png, in any case). A
// listed file is still read by its content, so a mis-named one decodes or says what it is.
bool IsPictureFileName(std::string_view name);
