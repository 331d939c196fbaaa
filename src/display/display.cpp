/*
 * Takes the screen for the show exclusively through DirectDraw, loaded at run time, and gives it
 * back. InitDisplay runs the steps in a fixed order, each using what the one before set up: the
 * library, its object, a visible popup window, exclusive full-screen control, a display mode, a
 * flipping chain, its back buffer and a row converter for the surface's pixel format. The globals
 * come from globals.def and are shared with present.cpp, which draws and flips each frame.
 * WindowProc ends the process through ShutdownDisplay on close or Escape.
 */
#include "display/display.h"

#include <cstdio>
#include <string>

#include "display/present.h"
#include "platform/additions.h"
#include "platform/sound.h"

// Each entry of globals.def becomes a definition with its initial value; display.h declares the
// same names extern.
#define DISPLAY_GLOBAL(type, name, value) type name = value;
#include "globals.def"

namespace {

// One attempt at the primary surface; CreateFlippingChain copies these fields into a
// DDSURFACEDESC.
struct ChainRequest {
  std::uint32_t flags, backBufferCount, caps;
};

// Two back buffers, else one, else a lone primary (which then has no back buffer to give).
constexpr ChainRequest ChainRequests[] = {
    {DDSD_CAPS | DDSD_BACKBUFFERCOUNT, 2,
     DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY},
    {DDSD_CAPS | DDSD_BACKBUFFERCOUNT, 1,
     DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY},
    {DDSD_CAPS, 0, DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY},
};

constexpr std::uint32_t Depths[] = {32, 24, 16};

// Adds the last system error text in parentheses only when it is non-empty, and returns 0 so
// InitDisplay can return Fail(...) directly.
int Fail(const std::string& reason) {
  const char* detail = GetLastErrorText();
  std::fprintf(UserLines(), "picshow: cannot set up the display: %s%s%s%s\n", reason.c_str(), *detail ? " (" : "",
               detail, *detail ? ")" : "");
  return 0;
}

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// The module is kept in DirectDrawModule so that ShutdownDisplay can free it. Returns nullptr when
// the library or its DirectDrawCreate export is missing.
DirectDrawCreateFunction LoadDirectDraw() {
  DirectDrawModule = LoadLibraryA("ddraw.dll");
  if (!DirectDrawModule) return nullptr;
  return reinterpret_cast<DirectDrawCreateFunction>(GetProcAddress(DirectDrawModule, "DirectDrawCreate"));
}

void CreateDisplayWindow(const char* name) {
  DisplayWindowClass = {};
  DisplayWindowClass.lpfnWndProc = WindowProc;
  DisplayWindowClass.lpszClassName = name;
  RegisterClassA(&DisplayWindowClass);
  // Visible from the start: some window systems show a full-screen surface, and send keys, only
  // through a visible window.
  DisplayWindow = CreateWindowExA(0, name, name, WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, nullptr, nullptr,
                                  nullptr, nullptr);
}

// Tries 32, 24 and then 16 bits and stops at the first mode SetDisplayMode accepts (a non-negative
// result).
bool SetFirstDepth(int width, int height) {
  for (std::uint32_t depth : Depths) {
    if (DirectDrawObject->SetDisplayMode(width, height, depth) >= 0) return true;
  }
  return false;
}

// Where the display has no mode of the frame's size (a screen that cannot switch modes, a monitor
// without that mode), the screen's own larger size at the first depth it takes: the frame is
// then shown centred on black (PresentFrame). False when there is no such mode, with the reason
// in `why`.
bool SetScreensOwnMode(int width, int height, std::string& why) {
  DDSURFACEDESC mode{};
  mode.dwSize = sizeof mode;
  if (DirectDrawObject->GetDisplayMode(&mode) < 0) {
    why = ", and the screen's own size is not known";
    return false;
  }
  int ownWidth = int(mode.dwWidth), ownHeight = int(mode.dwHeight);
  std::string own = SizeText(ownWidth, ownHeight);
  if (ownWidth < width || ownHeight < height) {
    why = ", and the screen's own, " + own + ", is smaller";
    return false;
  }
  // SetFirstDepth has just failed at this very size, so retrying would fail again. `why` stays
  // empty, and the message only names the frame's size. A 640x480 frame on a 1920x1080 screen
  // instead gets 1920x1080 here.
  if (ownWidth == width && ownHeight == height) return false;  // the size tried already
  if (!SetFirstDepth(ownWidth, ownHeight)) {
    why = ", nor of the screen's own size, " + own;
    return false;
  }
  ScreenWidth = ownWidth;
  ScreenHeight = ownHeight;
  return true;
}

// ShownFrame is reset so that the first PresentFrame draws and flips.
bool CreateFlippingChain() {
  for (const ChainRequest& request : ChainRequests) {
    DDSURFACEDESC description{};
    description.dwSize = sizeof description;
    description.dwFlags = request.flags;
    description.dwBackBufferCount = request.backBufferCount;
    description.ddsCaps.dwCaps = request.caps;
    if (DirectDrawObject->CreateSurface(&description, &PrimarySurface, nullptr) >= 0) {
      ShownFrame = UncountedFrame;
      return true;
    }
  }
  return false;
}

bool GetBackBuffer() {
  DDSCAPS caps{DDSCAPS_BACKBUFFER};
  return PrimarySurface->GetAttachedSurface(&caps, &BackBuffer) >= 0;
}

// Non-RGB formats are refused. The alpha mask counts only when DDPF_ALPHAPIXELS is set. The
// frame's byte count picks the streamed converter past 16 MB: a 1920x1080 frame at 4 bytes is
// 8,294,400 bytes and keeps the plain one.
bool ChooseRowConverter() {
  DDPIXELFORMAT format{};
  format.dwSize = sizeof format;
  if (PrimarySurface->GetPixelFormat(&format) < 0 || !(format.dwFlags & DDPF_RGB)) return false;
  std::uint32_t alphaMask = format.dwFlags & DDPF_ALPHAPIXELS ? format.dwRGBAlphaBitMask : 0;
  ScreenPixelBytes = int(format.dwRGBBitCount / 8);
  ActiveRowConverter = RowConverterForFrame(
      SelectRowConverter(format.dwRGBBitCount, format.dwRBitMask, format.dwGBitMask, format.dwBBitMask, alphaMask),
      std::size_t(DisplayWidth) * std::size_t(DisplayHeight) * std::size_t(ScreenPixelBytes));
  return ActiveRowConverter != nullptr;
}

// Never returns, so the WM_CLOSE case cannot fall into the next one.
[[noreturn]] void EndProgram() {
  ShutdownDisplay();
  ExitProcess(0);
}

}  // namespace

int InitDisplay(const char* name, int width, int height) {
  DisplayWidth = width;
  DisplayHeight = height;
  DirectDrawCreateFunction create = LoadDirectDraw();
  if (!create) return Fail("the surface library is not available");
  if (create(nullptr, &DirectDrawObject, nullptr) < 0) return Fail("the display could not be opened");
  CreateDisplayWindow(name);
  if (DirectDrawObject->SetCooperativeLevel(DisplayWindow, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) < 0) {
    return Fail("exclusive full-screen control was refused");
  }
  // These start at the frame's size, and SetScreensOwnMode replaces them only when it succeeds.
  ScreenWidth = width;
  ScreenHeight = height;
  std::string why;
  if (!SetFirstDepth(width, height) && !SetScreensOwnMode(width, height, why)) {
    return Fail("no display mode of " + SizeText(width, height) + " at 32, 24 or 16 bits" + why);
  }
  if (!CreateFlippingChain()) return Fail("no full-screen surface of " + SizeText(ScreenWidth, ScreenHeight));
  if (!GetBackBuffer()) return Fail("the full-screen surface has no back buffer to flip");
  if (!ChooseRowConverter()) return Fail("unsupported pixel format");
  return 1;
}

// PresentFrame skips drawing while AppActive is zero. Escape is matched on the key code in
// wParam's low byte.
LRESULT CALLBACK WindowProc(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      EndProgram();
    case WM_ACTIVATEAPP:
      AppActive = wParam;
      return 0;
    case WM_SETCURSOR:
      SetCursor(nullptr);
      return 0;
    case WM_PAINT:  // the screen lost the picture (a window was over it): the next frame brings it back
      ShownFrame = UncountedFrame;
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_KEYDOWN:
      if ((wParam & 0xFF) == VK_ESCAPE) EndProgram();
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// Each release is guarded by a null check, so this also runs after a partial InitDisplay. The
// display mode and normal cooperation are restored before the object is released.
void ShutdownDisplay() {
  if (PrimarySurface) {
    PrimarySurface->Release();
    PrimarySurface = nullptr;
  }
  if (DirectDrawObject) {
    DirectDrawObject->RestoreDisplayMode();
    DirectDrawObject->SetCooperativeLevel(DisplayWindow, DDSCL_NORMAL);
    DirectDrawObject->Release();
    DirectDrawObject = nullptr;
  }
  DestroyWindow(DisplayWindow);
  if (DirectDrawModule) {
    FreeLibrary(DirectDrawModule);
    DirectDrawModule = nullptr;
  }
  BASS_Free();
}
