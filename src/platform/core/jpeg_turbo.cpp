// The JPEG decoder on libjpeg-turbo's TurboJPEG API.
#include <turbojpeg.h>

#include <string>
#include <vector>

#include "platform/jpeg.h"
#include "platform/core/read_file.h"

struct JpegDecoder {
  tjhandle handle = nullptr;
  std::vector<unsigned char> file;
  int colourspace = TJCS_YCbCr;
  std::string error;
};

namespace {

int Fail(JpegParams* params, std::string reason) {
  params->Decoder->error = std::move(reason);
  return -1;
}

int FailFromLibrary(JpegParams* params) {
  return Fail(params, tjGetErrorStr2(params->Decoder->handle));
}

std::uint32_t ChannelsOf(int colourspace) {
  if (colourspace == TJCS_GRAY) return 1;
  if (colourspace == TJCS_CMYK || colourspace == TJCS_YCCK) return 4;
  return 3;
}

int ReadParams(JpegParams* params) {
  JpegDecoder& decoder = *params->Decoder;
  if (!params->FileName) return Fail(params, "no file name");
  std::string error;
  if (!ReadWholeFile(params->FileName, MaxPictureFileBytes, decoder.file, error)) return Fail(params, error);
  int width, height, subsampling;
  if (tjDecompressHeader3(decoder.handle, decoder.file.data(), decoder.file.size(), &width,
                          &height, &subsampling, &decoder.colourspace) != 0) {
    return FailFromLibrary(params);
  }
  params->JpegWidth = width;
  params->JpegHeight = height;
  params->JpegChannels = ChannelsOf(decoder.colourspace);
  params->JpegColour = params->JpegChannels == 1   ? JpegColourGrey
                       : params->JpegChannels == 3 ? JpegColourYCbCr
                                                   : JpegColourOther;
  return 0;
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

int DecodeCmyk(JpegParams* params, int pitch) {
  JpegDecoder& decoder = *params->Decoder;
  std::uint32_t width = params->OutputWidth;
  std::vector<unsigned char> cmyk(std::size_t(width) * 4 * params->OutputHeight);
  if (tjDecompress2(decoder.handle, decoder.file.data(), decoder.file.size(), cmyk.data(),
                    width, 0, params->OutputHeight, TJPF_CMYK, 0) != 0) {
    return FailFromLibrary(params);
  }
  for (std::uint32_t y = 0; y < params->OutputHeight; ++y) {
    CmykRowToBgr(&cmyk[std::size_t(y) * width * 4], params->OutputBuffer + std::size_t(y) * pitch, width);
  }
  return 0;
}

int ReadImage(JpegParams* params) {
  JpegDecoder& decoder = *params->Decoder;
  if (decoder.file.empty() && ReadParams(params) != 0) return -1;
  if (!params->OutputBuffer || params->OutputChannels != 3 ||
      params->OutputWidth != params->JpegWidth || params->OutputHeight != params->JpegHeight) {
    return Fail(params, "output does not match the picture");
  }
  int pitch = int(params->OutputWidth * 3 + params->OutputRowPadding);
  if (ChannelsOf(decoder.colourspace) == 4) return DecodeCmyk(params, pitch);
  int result = tjDecompress2(decoder.handle, decoder.file.data(), decoder.file.size(),
                             params->OutputBuffer, params->OutputWidth, pitch,
                             params->OutputHeight, TJPF_BGR, 0);
  // A damaged file that still decodes in part is shown as far as it goes.
  if (result != 0 && tjGetErrorCode(decoder.handle) != TJERR_WARNING) return FailFromLibrary(params);
  return 0;
}

}  // namespace

int JpegInit(JpegParams* params) {
  params->Decoder = new JpegDecoder;
  params->Decoder->handle = tjInitDecompress();
  params->OutputColour = JpegColourBgr;
  params->OutputChannels = 3;
  return params->Decoder->handle ? 0 : Fail(params, "decoder unavailable");
}

int JpegRead(JpegParams* params, int mode) {
  if (!params->Decoder) return -1;
  params->Decoder->error.clear();
  if (!params->Decoder->handle) return Fail(params, "decoder unavailable");
  if (mode == JpegReadParams) return ReadParams(params);
  if (mode == JpegReadImage) return ReadImage(params);
  return Fail(params, "unknown read mode");
}

int JpegFree(JpegParams* params) {
  if (!params->Decoder) return -1;
  if (params->Decoder->handle) tjDestroy(params->Decoder->handle);
  delete params->Decoder;
  params->Decoder = nullptr;
  return 0;
}

const char* JpegErrorText(const JpegParams* params) {
  return params->Decoder ? params->Decoder->error.c_str() : "";
}
