// JPEG decoder: reads a JPEG file named in a parameter record, first its parameters, then
// the image into a buffer that the caller allocates.
//
// Conventions for this header: the caller zero-fills a JpegParams and calls JpegInit on it
// before anything else, and JpegFree when done; every call returns 0 on success and a
// negative value on failure, and JpegErrorText tells the reason of the last failure until
// JpegFree.
#pragma once
#include <cstdint>

struct JpegDecoder;

constexpr std::uint32_t JpegColourBgr = 2;    // output: blue, green, red bytes per pixel
constexpr std::uint32_t JpegColourYCbCr = 3;  // file: three channels
constexpr std::uint32_t JpegColourGrey = 4;   // file: one channel
constexpr std::uint32_t JpegColourOther = 255;

constexpr int JpegReadParams = 0;  // fills in JpegWidth, JpegHeight, JpegChannels, JpegColour
constexpr int JpegReadImage = 2;   // decodes the whole image into OutputBuffer

struct JpegParams {
  // Output, set by the caller before JpegReadImage. Rows are written top first, each
  // followed by OutputRowPadding bytes; pixels are blue, green, red whatever the file holds
  // (grey repeated three times, CMYK and YCCK converted).
  std::uint8_t* OutputBuffer;
  std::uint32_t OutputWidth;
  std::uint32_t OutputHeight;
  std::uint32_t OutputRowPadding;
  std::uint32_t OutputChannels;  // 3
  std::uint32_t OutputColour;    // JpegInit sets JpegColourBgr
  const char* FileName;          // zero-terminated path, set by the caller
  // The file's parameters, filled in by JpegReadParams.
  std::uint32_t JpegWidth;
  std::uint32_t JpegHeight;
  std::uint32_t JpegChannels;
  std::uint32_t JpegColour;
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
