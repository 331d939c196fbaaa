#include "picture/picture.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "platform/cpu_clones.h"
#include "picture/resample.h"
#include "platform/additions.h"
#include "platform/jpeg.h"

#define PICTURE_GLOBAL(type, name, value) type name = value;
#include "globals.def"

namespace {

// The decoded size that counts as more than a picture can be, in its blue, green and red bytes:
// a picture is decoded at most eight times smaller, so only one of gigapixels comes near it.
constexpr std::uint64_t MaxDecodedBytes = 128u << 20;

std::uint32_t ColourCodeFor(std::uint32_t channels) {
  if (channels == 1) return JpegColourGrey;
  if (channels == 3) return JpegColourYCbCr;
  return JpegColourOther;
}

// Exif orientations 5 to 8 turn the picture a quarter: the file's rows become its columns.
bool IsTurned(std::uint32_t orientation) { return orientation >= 5 && orientation <= 8; }

struct Size {
  std::uint32_t width, height;
};

Size Turned(Size size, bool turned) { return turned ? Size{size.height, size.width} : size; }

// The size at which a picture of `size` is shown: as it is when it fits the frame, else scaled
// down to fit with its aspect kept.
Size FittedSize(Size size) {
  Size frame{std::uint32_t(FrameWidth), std::uint32_t(FrameHeight)};
  if (size.width <= frame.width && size.height <= frame.height) return size;
  auto scaled = [](std::uint32_t side, std::uint32_t to, std::uint32_t from) {
    return std::max<std::uint32_t>(1, std::uint32_t((std::uint64_t(side) * to + from / 2) / from));
  };
  if (std::uint64_t(size.width) * frame.height >= std::uint64_t(size.height) * frame.width) {
    return {frame.width, scaled(size.height, frame.width, size.width)};
  }
  return {scaled(size.width, frame.height, size.height), frame.height};
}

// How a file's picture is decoded and laid into the frame, all in the file's own orientation.
struct Plan {
  Size decoded;  // at the smallest of the decoder's scales that still covers the fitted size
  Size fitted;
};

Plan PlanFor(const JpegParams& params) {
  bool turned = IsTurned(params.JpegOrientation);
  Size file{params.JpegWidth, params.JpegHeight};
  Size fitted = Turned(FittedSize(Turned(file, turned)), turned);
  for (std::uint32_t eighths = 1; eighths < 8; ++eighths) {
    Size decoded{JpegScaledSize(file.width, eighths), JpegScaledSize(file.height, eighths)};
    if (decoded.width >= fitted.width && decoded.height >= fitted.height) return {decoded, fitted};
  }
  return {file, fitted};
}

// Reads the file's parameters and prepares the record to decode it as `plan` says, into
// 0x00RRGGBB pixels; the reason when the file cannot be read or its size is not acceptable,
// else null.
const char* PrepareDecode(JpegParams& params, const char* path, Plan& plan) {
  params.FileName = path;
  if (JpegRead(&params, JpegReadParams) != 0) return JpegErrorText(&params);
  params.JpegColour = ColourCodeFor(params.JpegChannels);
  if (params.JpegColour == JpegColourOther) params.OutputColour = JpegColourOther;
  if (params.JpegWidth == 0 || params.JpegHeight == 0) return "empty picture";
  plan = PlanFor(params);
  params.OutputWidth = plan.decoded.width;
  params.OutputHeight = plan.decoded.height;
  params.OutputChannels = 4;
  if (std::uint64_t(plan.decoded.width) * plan.decoded.height * 3 > MaxDecodedBytes) return "picture too large";
  return nullptr;
}

// Whether the picture is shown as decoded, upright at its decoded size: then it is decoded
// straight into the frame's pixels, with no pass of its own to lay it out.
bool ShownAsDecoded(const JpegParams& params, const Plan& plan) {
  return params.JpegOrientation == JpegUpright && plan.decoded.width == plan.fitted.width &&
         plan.decoded.height == plan.fitted.height;
}

// Where each shown pixel comes from in the fitted picture (rows `width` apart), for the Exif
// orientations 1 to 8: the index of the top-left one, and the steps right and down.
struct Walk {
  std::ptrdiff_t origin, right, down;
};

Walk WalkFor(std::uint32_t orientation, Size fitted) {
  std::ptrdiff_t w = fitted.width, h = fitted.height;
  switch (orientation) {
    case 2: return {w - 1, -1, w};                // mirrored left to right
    case 3: return {w * h - 1, -1, -w};           // upside down
    case 4: return {(h - 1) * w, 1, -w};          // mirrored top to bottom
    case 5: return {0, w, 1};                     // mirrored along the diagonal
    case 6: return {(h - 1) * w, -w, 1};          // to be turned a quarter clockwise
    case 7: return {h * w - 1, -w, -1};           // mirrored along the other diagonal
    case 8: return {w - 1, w, -1};                // to be turned a quarter anticlockwise
    default: return {0, 1, w};
  }
}

// The fitted picture, turned upright, into the frame's pixels at `shown`'s place.
void PlaceUpright(const std::uint32_t* fitted, Size fittedSize, std::uint32_t orientation, std::uint32_t* shown) {
  Walk walk = WalkFor(orientation, fittedSize);
  Size size = Turned(fittedSize, IsTurned(orientation));
  for (std::uint32_t y = 0; y < size.height; ++y) {
    const std::uint32_t* source = fitted + walk.origin + walk.down * std::ptrdiff_t(y);
    std::uint32_t* target = shown + std::size_t(y) * std::size_t(FrameWidth);
    for (std::uint32_t x = 0; x < size.width; ++x, source += walk.right) target[x] = *source;
  }
}

// Where the picture's top-left pixel lies in `pixels` when centred in them; the rest black.
std::uint32_t* Centre(const JpegParams& params, const Plan& plan, std::uint32_t* pixels) {
  Size shown = Turned(plan.fitted, IsTurned(params.JpegOrientation));
  std::size_t width = std::size_t(FrameWidth), height = std::size_t(FrameHeight);
  if (shown.width < width || shown.height < height) std::memset(pixels, 0, width * height * sizeof *pixels);
  return pixels + (height - shown.height) / 2 * width + (width - shown.width) / 2;
}

// The decoded picture (not shown as decoded), fitted and upright, from `corner` on.
void LayOut(const JpegParams& params, const Plan& plan, const std::uint32_t* decoded, std::uint32_t* corner) {
  DecodedImage image{decoded, plan.decoded.width, plan.decoded.height, plan.decoded.width};
  if (params.JpegOrientation == JpegUpright) {
    ShrinkDecoded(image, corner, std::size_t(FrameWidth), plan.fitted.width, plan.fitted.height);
    return;
  }
  std::vector<std::uint32_t> fitted;
  if (plan.fitted.width < plan.decoded.width || plan.fitted.height < plan.decoded.height) {
    fitted.resize(std::size_t(plan.fitted.width) * plan.fitted.height);
    ShrinkDecoded(image, fitted.data(), plan.fitted.width, plan.fitted.width, plan.fitted.height);
    decoded = fitted.data();
  }
  PlaceUpright(decoded, plan.fitted, params.JpegOrientation, corner);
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

// A fade still marked running whose time has run out (no render saw it end) counts as ended
// once a fade is asked for.
void EndIfRunOut(std::uint32_t start, std::uint32_t& active) {
  if (active && FadeLevelSince(start) > FullLevel) active = 0;
}

// A fade is asked for: it starts now unless one of its kind is still running.
void StartFade(std::uint32_t& start, std::uint32_t& active) {
  EndIfRunOut(start, active);
  if (!active) start = ShowTime;
  active = 1;
}

// Red and blue, then green, are scaled in place within the 32-bit word: a level of at most
// 256 keeps each 16-bit product clear of its neighbour.
CLONED_FOR_WIDE_VECTORS
void ScaleEachPixel(const std::uint32_t* pixels, std::uint32_t* frame, int count, std::uint32_t level) {
  for (int i = 0; i < count; ++i) {
    std::uint32_t p = pixels[i];
    std::uint32_t redBlue = ((p & 0x00FF00FFu) * level >> 8) & 0x00FF00FFu;
    std::uint32_t green = ((p & 0x0000FF00u) * level >> 8) & 0x0000FF00u;
    frame[i] = (frame[i] & 0xFF000000u) | redBlue | green;
  }
}

#if defined(__wasm_simd128__)
// The same products in WebAssembly's 16-bit lanes, four pixels at a time: blue and red each
// alone in a 16-bit half of its pixel, then green and the top byte shifted down into the same
// halves. The browser makes one x86 multiply of eight 16-bit lanes where the loop above, which
// the compiler vectorises in 32-bit lanes, takes two multiplies of four that are slower each.
void ScaleFourPixelsAtATime(const std::uint32_t* pixels, std::uint32_t* frame, int count, std::uint32_t level) {
  const v128_t factor = wasm_i16x8_splat(std::int16_t(level));
  const v128_t redBlue = wasm_i32x4_splat(0x00FF00FF);
  const v128_t green = wasm_i32x4_splat(0x0000FF00);
  const v128_t top = wasm_i32x4_splat(std::int32_t(0xFF000000u));
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    v128_t p = wasm_v128_load(pixels + i);
    v128_t scaledRedBlue = wasm_u16x8_shr(wasm_i16x8_mul(wasm_v128_and(p, redBlue), factor), 8);
    v128_t scaledGreen = wasm_v128_and(wasm_i16x8_mul(wasm_u16x8_shr(p, 8), factor), green);
    v128_t kept = wasm_v128_and(wasm_v128_load(frame + i), top);
    wasm_v128_store(frame + i, wasm_v128_or(wasm_v128_or(scaledRedBlue, scaledGreen), kept));
  }
  ScaleEachPixel(pixels + i, frame + i, count - i, level);
}
#endif

// A picture made where an earlier one lived is not the one the FrameBuffer holds.
void ForgetIfLastRendered(const Picture* picture) {
  if (LastRendered.Shown == picture) LastRendered = {};
}

// Decodes the file at `path` into `pixels`, fitted, upright and centred on black; a file that
// cannot be decoded gives black. Either says on stderr what was wrong.
void DecodeFile(const char* path, std::uint32_t* pixels) {
  JpegParams params{};
  JpegInit(&params);
  Plan plan{};
  const char* failure = PrepareDecode(params, path, plan);
  std::unique_ptr<std::uint32_t[]> decoded;
  std::uint32_t* corner = nullptr;
  if (!failure) {
    corner = Centre(params, plan, pixels);
    if (ShownAsDecoded(params, plan)) {
      params.OutputBuffer = reinterpret_cast<std::uint8_t*>(corner);
      params.OutputRowPadding = (std::uint32_t(FrameWidth) - plan.decoded.width) * sizeof *corner;
    } else {
      decoded.reset(new (std::nothrow) std::uint32_t[std::size_t(plan.decoded.width) * plan.decoded.height]);
      params.OutputBuffer = reinterpret_cast<std::uint8_t*>(decoded.get());
      if (!decoded) failure = "out of memory";
    }
    if (!failure && JpegRead(&params, JpegReadImage) != 0) failure = JpegErrorText(&params);
  }
  if (failure) {
    std::fprintf(UserLines(), "picshow: %s: %s\n", DataFilePath(path).c_str(), failure);
    std::memset(pixels, 0, std::size_t(FramePixelCount()) * sizeof *pixels);
  } else {
    if (*JpegWarningText(&params)) {
      std::fprintf(UserLines(), "picshow: %s: damaged, shown as far as it decodes (%s)\n", DataFilePath(path).c_str(),
                   JpegWarningText(&params));
    }
    if (decoded) LayOut(params, plan, decoded.get(), corner);
  }
  JpegFree(&params);
}

constexpr std::align_val_t PixelAlignment{64};

std::uint32_t* NewPixels() {
  return static_cast<std::uint32_t*>(
      ::operator new[](std::size_t(FramePixelCount()) * sizeof(std::uint32_t), PixelAlignment, std::nothrow));
}

}  // namespace

void PicturePixels::FreePixels::operator()(std::uint32_t* pixels) const { ::operator delete[](pixels, PixelAlignment); }

PicturePixels::~PicturePixels() { Release(); }

void PicturePixels::DecodeWork(void* pixels) {
  auto& self = *static_cast<PicturePixels*>(pixels);
  if (self.Store) DecodeFile(self.Path.c_str(), self.Store.get());
}

void PicturePixels::DecodeOnAWorker() const {
  if (Store || Path.empty()) return;
  Store.reset(NewPixels());
  if (!Store) {
    std::fprintf(UserLines(), "picshow: %s: out of memory\n", Path.c_str());
    return;
  }
  Work = StartWork(DecodeWork, const_cast<PicturePixels*>(this));
}

void PicturePixels::Decode() const {
  DecodeOnAWorker();
  if (Work) FinishWork(Work);
  Work = 0;
}

std::uint32_t* PicturePixels::Ready() const {
  if (Work) FinishWork(Work);
  Work = 0;
  if (!Store) Decode();
  if (!Store) return const_cast<std::uint32_t*>(BlackFrame);  // no memory for them; never written
  return Store.get();
}

void PicturePixels::Release() {
  if (Work) DropWork(Work);
  Work = 0;
  Store.reset();
}

// Nothing keeps the decoded buffer once the picture is in its pixels.
Picture::Picture(const char* path, PictureDecode decode) {
  ForgetIfLastRendered(this);
  Pixels.Path = path;
  if (decode == PictureDecode::Now) Pixels.Decode();
  else if (decode == PictureDecode::OnAWorker) Pixels.DecodeOnAWorker();
}

Picture::Picture() {
  ForgetIfLastRendered(this);
  Pixels.Store.reset(NewPixels());
  if (Pixels.Store) std::memset(Pixels.Store.get(), 0, std::size_t(FramePixelCount()) * sizeof(std::uint32_t));
}

void Picture::Prepare() { Pixels.DecodeOnAWorker(); }

void Picture::Release() {
  if (Pixels.Path.empty()) return;
  Pixels.Release();
}

void Picture::Repainted() { ForgetIfLastRendered(this); }

void Picture::FadeIn() {
  // A fade-out that ran out unseen (a transition's last pass 1000 to 1003 ms in) would
  // otherwise black out the fade-in's first frame.
  EndIfRunOut(FadeOutStart, FadeOutActive);
  StartFade(FadeInStart, FadeInActive);
}
void Picture::FadeOut() { StartFade(FadeOutStart, FadeOutActive); }

void Picture::Render() {
  if (FadeInActive) Level = FadeProgress(FadeInStart, FadeInActive);
  if (FadeOutActive) Level = FullLevel - FadeProgress(FadeOutStart, FadeOutActive);
  // Most frames show a picture at a steady level, which the FrameBuffer holds already; at level 0
  // every picture is the same black (between one picture's fade-out and the next one's fade-in).
  bool held = LastRendered.Level == Level && (LastRendered.Shown == this || Level == 0);
  if (held && LastRendered.Intact) return;
  ScalePixels(Pixels.data(), FrameBuffer, FramePixelCount(), Level);
  ++FrameBufferChanges;
  LastRendered = {this, Level, true};
}

void FrameBufferDrawnOn() {
  LastRendered.Intact = false;
  ++FrameBufferChanges;
}

void ScalePixels(const std::uint32_t* pixels, std::uint32_t* frame, int count,
                 std::uint32_t level) {
#if defined(__wasm_simd128__)
  ScaleFourPixelsAtATime(pixels, frame, count, level);
#else
  ScaleEachPixel(pixels, frame, count, level);
#endif
}
