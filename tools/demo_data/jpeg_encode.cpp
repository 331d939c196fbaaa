/*
 * Converts a canvas to dithered 8-bit RGB and compresses it with TurboJPEG at 4:4:4 using the
 * accurate DCT. The library's output buffer is copied into a vector and then freed.
 */
#include "jpeg_encode.h"

#include <turbojpeg.h>

namespace demo {

std::vector<std::uint8_t> EncodeJpeg(const Canvas& canvas, int quality) {
  std::vector<std::uint8_t> rgb = QuantiseRgb(canvas);
  tjhandle encoder = tjInitCompress();
  if (encoder == nullptr) return {};
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  int result = tjCompress2(encoder, rgb.data(), canvas.Width, 0, canvas.Height, TJPF_RGB, &jpeg, &size,
                           TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
  std::vector<std::uint8_t> bytes;
  if (result == 0) bytes.assign(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(encoder);
  return bytes;
}

}  // namespace demo
