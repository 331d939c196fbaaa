// The yardstick of picshow.exe's CPU under Wine: the show's own display, set up and presented as
// the show presents, with the frames that the default show has to present and nothing else: a
// frame that is new at each refresh while a picture fades (in from row FadeInRow, out from row
// FadeOutRow of each order, FadeDuration each) and stands still in between; no pictures, music or
// keys. An order lasts PICSHOW_ORDER_MS milliseconds (bench/measure gives the default music's).
// It ends as the show does: Escape or a close.
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "display/present.h"
#include "picture/frame_buffer.h"
#include "show/show.h"

namespace {

// The brightness `ms` into an order of `orderMs`, as the picture's fades make it.
std::uint32_t LevelAt(std::uint32_t ms, std::uint32_t orderMs) {
  std::uint32_t fadeIn = orderMs * FadeInRow / CuedPatternRows;
  std::uint32_t fadeOut = orderMs * FadeOutRow / CuedPatternRows;
  if (ms < fadeIn) return 0;
  if (ms < fadeIn + FadeDuration) return (ms - fadeIn) * FullLevel / FadeDuration;
  if (ms < fadeOut) return FullLevel;
  if (ms < fadeOut + FadeDuration) return FullLevel - (ms - fadeOut) * FullLevel / FadeDuration;
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, char*, int) {
  const char* orderText = std::getenv("PICSHOW_ORDER_MS");
  std::uint32_t orderMs = orderText ? std::uint32_t(std::strtoul(orderText, nullptr, 10)) : 0;
  if (orderMs <= FadeDuration || !InitDisplay("picshow-show-frames", FrameWidth, FrameHeight)) return 1;
  std::uint32_t start = GetTickCount(), shown = FullLevel + 1;
  for (;;) {
    std::uint32_t level = LevelAt((GetTickCount() - start) % orderMs, orderMs);
    if (level != shown) {  // every byte of a grey frame changes with its level
      std::memset(FrameBuffer, int(level * 255 / FullLevel), std::size_t(FramePixelCount()) * sizeof *FrameBuffer);
      ++FrameBufferChanges;
      shown = level;
    }
    PresentFrame(FrameBuffer, FrameBufferChanges);
  }
}
