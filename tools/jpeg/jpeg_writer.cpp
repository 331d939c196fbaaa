/*
 * Compresses an interleaved 8-bit pixel buffer into an in-memory JPEG with libjpeg. EncodeJpeg
 * points a compressor at an output buffer that libjpeg allocates and picks the input colour space
 * from the channel count. It then applies the defaults, the quality and, for three channels, the
 * luma sampling factors, feeds the pixels one scanline at a time, and copies the finished bytes
 * into a vector.
 */
#include "jpeg_writer.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// Any count other than 1 or 4 is taken as RGB.
J_COLOR_SPACE ColourSpaceOf(int channels) {
  if (channels == 1) return JCS_GRAYSCALE;
  if (channels == 4) return JCS_CMYK;
  return JCS_RGB;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(int width, int height, const std::vector<std::uint8_t>& pixels,
                                     const JpegLayout& layout) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = layout.Channels;
  info.in_color_space = ColourSpaceOf(layout.Channels);
  // jpeg_set_defaults reads in_color_space to choose the file's components, so it must follow the
  // fields above, and the sampling factors must be set after it because it resets them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, layout.Quality, TRUE);
  if (layout.Channels == 3) {
    // Only component 0, the luma of the YCbCr that the defaults choose for RGB, gets the layout's
    // factors; the chroma components keep 1 x 1.
    info.comp_info[0].h_samp_factor = layout.LumaH;
    info.comp_info[0].v_samp_factor = layout.LumaV;
  }
  if (layout.Progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  const std::size_t rowBytes = std::size_t(width) * layout.Channels;
  while (info.next_scanline < info.image_height) {
    // JSAMPROW is non-const, hence the cast; pixels must hold height rows of width * Channels
    // bytes.
    auto* row = const_cast<JSAMPROW>(&pixels[info.next_scanline * rowBytes]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // The memory destination's buffer is complete only after jpeg_finish_compress; it is copied out
  // and then released with free.
  std::vector<std::uint8_t> jpeg(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return jpeg;
}
