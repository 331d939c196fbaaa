#include "display/present.h"

#include "display/display.h"

namespace {

void DispatchWindowMessages() {
  MSG message;
  while (PeekMessageA(&message, DisplayWindow, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

}  // namespace

int PresentFrame(const std::uint32_t* source) {
  DispatchWindowMessages();
  if (!AppActive) {
    Sleep(1);
    return 1;
  }
  PrimarySurface->Restore();
  DDSURFACEDESC description;
  description.dwSize = sizeof description;
  if (BackBuffer->Lock(nullptr, &description, DDLOCK_WAIT, nullptr) < 0) return 0;
  const std::uint32_t* sourceRow = source;
  auto* targetRow = static_cast<std::uint8_t*>(description.lpSurface);
  for (int row = 0; row < DisplayHeight; ++row) {
    ActiveRowConverter(sourceRow, targetRow, DisplayWidth);
    sourceRow += DisplayWidth;
    targetRow += description.lPitch;
  }
  BackBuffer->Unlock(description.lpSurface);
  PrimarySurface->Flip(nullptr, DDFLIP_WAIT);
  Sleep(0);
  return 1;
}
