#include "display/present.h"

#include <cstddef>
#include <cstring>

#include "display/display.h"
#include "platform/additions.h"

namespace {

void DispatchWindowMessages() {
  MSG message;
  while (PeekMessageA(&message, DisplayWindow, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// The frame's place on the screen: its top-left corner, centred on a screen larger than it.
int FrameLeft() { return (ScreenWidth - DisplayWidth) / 2; }
int FrameTop() { return (ScreenHeight - DisplayHeight) / 2; }

// On a screen larger than the frame: black around the frame's place in the centre, on every
// frame, since the buffers of the flipping chain take turns. Returns the frame's top-left byte.
std::uint8_t* CentreFrame(std::uint8_t* surface, std::ptrdiff_t pitch) {
  int top = FrameTop();
  std::size_t left = std::size_t(FrameLeft() * ScreenPixelBytes);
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

// Whether the screen shows the frame of `changes` already, and still has it.
bool ScreenShows(std::uint64_t changes) {
  return changes != UncountedFrame && changes == ShownFrame && PrimarySurface->IsLost() >= 0;
}

// The frame into the locked back buffer, in its pixel format.
void ConvertFrame(const std::uint32_t* source, const DDSURFACEDESC& description) {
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
}

// The frame into the back buffer; false when it could not be locked.
bool DrawFrame(const std::uint32_t* source) {
  DDSURFACEDESC description;
  description.dwSize = sizeof description;
  if (BackBuffer->Lock(nullptr, &description, DDLOCK_WAIT, nullptr) < 0) return false;
  // Where the screen shows the frame's own memory in place, the back buffer is the frame already.
  if (description.lpSurface != source) ConvertFrame(source, description);
  BackBuffer->Unlock(description.lpSurface);
  return true;
}

}  // namespace

int PresentFrame(const std::uint32_t* source, std::uint64_t changes) {
  DispatchWindowMessages();
  if (!AppActive) {
    ShownFrame = UncountedFrame;  // what the screen shows on return is not known
    Sleep(1);
    return 1;
  }
  if (ScreenShows(changes)) {
    // Presenting the same frame again costs a window system as much as a new one: the refresh
    // alone keeps the pace.
    DirectDrawObject->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
  } else {
    PrimarySurface->Restore();
    if (!DrawFrame(source)) return 0;
    ShownFrame = PrimarySurface->Flip(nullptr, DDFLIP_WAIT) >= 0 ? changes : UncountedFrame;
  }
  Sleep(0);
  return 1;
}

bool FramePointerPress(int& x, int& y) {
  int screenX = 0, screenY = 0;
  if (!GetPointerPress(screenX, screenY)) return false;
  screenX -= FrameLeft(), screenY -= FrameTop();
  if (screenX < 0 || screenY < 0 || screenX >= DisplayWidth || screenY >= DisplayHeight) return false;
  x = screenX, y = screenY;
  return true;
}
