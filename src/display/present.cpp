#include "display/present.h"

#include <cstddef>
#include <cstring>

#include "display/display.h"

namespace {

void DispatchWindowMessages() {
  MSG message;
  while (PeekMessageA(&message, DisplayWindow, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// On a screen larger than the frame: black around the frame's place in the centre, on every
// frame, since the buffers of the flipping chain take turns. Returns the frame's top-left byte.
std::uint8_t* CentreFrame(std::uint8_t* surface, std::ptrdiff_t pitch) {
  int top = (ScreenHeight - DisplayHeight) / 2;
  std::size_t left = std::size_t((ScreenWidth - DisplayWidth) / 2 * ScreenPixelBytes);
  std::size_t frameBytes = std::size_t(DisplayWidth * ScreenPixelBytes);
  std::size_t rowBytes = std::size_t(ScreenWidth * ScreenPixelBytes);
  for (int row = 0; row < ScreenHeight; ++row) {
    std::uint8_t* line = surface + row * pitch;
    if (row < top || row >= top + DisplayHeight) {
      std::memset(line, 0, rowBytes);
    } else {
      std::memset(line, 0, left);
      std::memset(line + left + frameBytes, 0, rowBytes - left - frameBytes);
    }
  }
  return surface + top * pitch + std::ptrdiff_t(left);
}

// Whether every buffer of the chain holds the frame of `changes` already.
bool ChainHolds(std::uint64_t changes) {
  return changes != UncountedFrame && changes == Chain.Frame && Chain.Holding >= Chain.Buffers;
}

// The frame into the back buffer; false when it could not be locked.
bool DrawFrame(const std::uint32_t* source) {
  DDSURFACEDESC description;
  description.dwSize = sizeof description;
  if (BackBuffer->Lock(nullptr, &description, DDLOCK_WAIT, nullptr) < 0) return false;
  const std::uint32_t* sourceRow = source;
  auto* targetRow = static_cast<std::uint8_t*>(description.lpSurface);
  if (ScreenWidth != DisplayWidth || ScreenHeight != DisplayHeight) {
    targetRow = CentreFrame(targetRow, description.lPitch);
  }
  for (int row = 0; row < DisplayHeight; ++row) {
    ActiveRowConverter(sourceRow, targetRow, DisplayWidth);
    sourceRow += DisplayWidth;
    targetRow += description.lPitch;
  }
  BackBuffer->Unlock(description.lpSurface);
  return true;
}

}  // namespace

int PresentFrame(const std::uint32_t* source, std::uint64_t changes) {
  DispatchWindowMessages();
  if (!AppActive) {
    Chain.Holding = 0;  // what the screen shows on return is not known
    Sleep(1);
    return 1;
  }
  // A frame that the chain holds is only flipped; a flip that fails (lost surfaces) draws it again.
  if (!ChainHolds(changes) || PrimarySurface->Flip(nullptr, DDFLIP_WAIT) < 0) {
    PrimarySurface->Restore();
    if (!DrawFrame(source)) return 0;
    Chain.Holding = changes == Chain.Frame ? Chain.Holding + 1 : 1;
    Chain.Frame = changes;
    if (PrimarySurface->Flip(nullptr, DDFLIP_WAIT) < 0) Chain.Holding = 0;
  }
  Sleep(0);
  return 1;
}
