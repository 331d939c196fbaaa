// Full-screen surface API: a display object, bound at run time from the module "ddraw.dll"
// through its entry "DirectDrawCreate", and the surfaces of its flipping chain. Implemented once,
// in core/surfaces.cpp, over the driver's screen (driver.h). On Windows it is the system's own,
// and this header gives the show the system's declarations instead.
//
// Conventions for this header: every operation returns an HRESULT, negative on failure and
// 0 or more on success; Release returns the remaining reference count.
#pragma once
#include <cstdint>

#include "platform/window.h"

#ifdef _WIN32
#include <ddraw.h>

using DirectDrawCreateFunction = HRESULT(WINAPI*)(GUID* driver, IDirectDraw** object, IUnknown* outer);
static_assert(sizeof(DDSURFACEDESC) == 108 || sizeof(void*) != 4);
#else

using HRESULT = std::int32_t;

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = HRESULT(0x80004005);
constexpr HRESULT DDERR_INVALIDPARAMS = HRESULT(0x80070057);
constexpr HRESULT DDERR_INVALIDMODE = HRESULT(0x8876005A);
constexpr HRESULT DDERR_NOEXCLUSIVEMODE = HRESULT(0x887600E1);
constexpr HRESULT DDERR_NOTFOUND = HRESULT(0x887600FF);
constexpr HRESULT DDERR_SURFACEBUSY = HRESULT(0x887601AE);
constexpr HRESULT DDERR_SURFACELOST = HRESULT(0x887601C2);
constexpr HRESULT DDERR_NOTLOCKED = HRESULT(0x88760248);

constexpr std::uint32_t DDSCL_FULLSCREEN = 0x1;
constexpr std::uint32_t DDSCL_NORMAL = 0x8;
constexpr std::uint32_t DDSCL_EXCLUSIVE = 0x10;

constexpr std::uint32_t DDSD_CAPS = 0x1;
constexpr std::uint32_t DDSD_HEIGHT = 0x2;
constexpr std::uint32_t DDSD_WIDTH = 0x4;
constexpr std::uint32_t DDSD_BACKBUFFERCOUNT = 0x20;
constexpr std::uint32_t DDSD_PIXELFORMAT = 0x1000;

constexpr std::uint32_t DDSCAPS_BACKBUFFER = 0x4;
constexpr std::uint32_t DDSCAPS_COMPLEX = 0x8;
constexpr std::uint32_t DDSCAPS_FLIP = 0x10;
constexpr std::uint32_t DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr std::uint32_t DDSCAPS_VIDEOMEMORY = 0x4000;

constexpr std::uint32_t DDPF_ALPHAPIXELS = 0x1;
constexpr std::uint32_t DDPF_RGB = 0x40;
constexpr std::uint32_t DDLOCK_WAIT = 0x1;
constexpr std::uint32_t DDFLIP_WAIT = 0x1;
constexpr std::uint32_t DDWAITVB_BLOCKBEGIN = 0x1;

struct DDSCAPS {
  std::uint32_t dwCaps;
};

struct DDPIXELFORMAT {  // 32 bytes: dwSize is set to 32 before asking for a format
  std::uint32_t dwSize;
  std::uint32_t dwFlags;
  std::uint32_t dwFourCC;
  std::uint32_t dwRGBBitCount;
  std::uint32_t dwRBitMask;
  std::uint32_t dwGBitMask;
  std::uint32_t dwBBitMask;
  std::uint32_t dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

// Surface description: dwSize must be sizeof(DDSURFACEDESC); dwFlags says which of the
// request fields are valid. A lock fills in lpSurface and lPitch.
struct DDSURFACEDESC {
  std::uint32_t dwSize;
  std::uint32_t dwFlags;
  std::uint32_t dwHeight;
  std::uint32_t dwWidth;
  std::int32_t lPitch;  // bytes from the start of one row to the start of the next
  std::uint32_t dwBackBufferCount;
  void* lpSurface;  // first byte of the top row
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};

struct RECT;

struct IDirectDrawSurface {
  // Presentation brings back the memory of the whole chain after it was lost; front only.
  virtual HRESULT Restore() = 0;
  // Presentation locks the back buffer (rect null: all of it) to write one frame.
  virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* description, std::uint32_t flags,
                       void* event) = 0;
  // Presentation unlocks the back buffer with the address the lock returned.
  virtual HRESULT Unlock(void* surface) = 0;
  // Presentation flips the chain: the back buffer's contents become visible.
  virtual HRESULT Flip(IDirectDrawSurface* overrideSurface, std::uint32_t flags) = 0;
  // Presentation asks the primary, before it leaves a frame on show, whether the chain's memory
  // was lost: DDERR_SURFACELOST until it is restored, else DD_OK.
  virtual HRESULT IsLost() = 0;
  // Display set-up asks the primary for its back buffer.
  virtual HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface) = 0;
  // Display set-up asks the primary for its pixel format (dwSize 32 on the way in).
  virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
  // Display shutdown releases the primary, and with it the chain.
  virtual std::uint32_t Release() = 0;

 protected:
  ~IDirectDrawSurface() = default;
};

struct IDirectDraw {
  // Display set-up asks for exclusive full-screen control; shutdown goes back to normal.
  virtual HRESULT SetCooperativeLevel(HWND window, std::uint32_t flags) = 0;
  // Display set-up asks for a mode; a refusal is negative.
  virtual HRESULT SetDisplayMode(std::uint32_t width, std::uint32_t height,
                                 std::uint32_t bitsPerPixel) = 0;
  // Display set-up asks for the mode in force where the frame's own cannot be set: the size
  // and the pixel format, in a description whose dwSize is sizeof(DDSURFACEDESC).
  virtual HRESULT GetDisplayMode(DDSURFACEDESC* description) = 0;
  // Display set-up creates the primary surface with its flipping chain, in the mode in force.
  virtual HRESULT CreateSurface(DDSURFACEDESC* description, IDirectDrawSurface** surface,
                                void* outer) = 0;
  // Display shutdown gives back the mode that was in force before set-up.
  virtual HRESULT RestoreDisplayMode() = 0;
  // Presentation waits for the screen's next refresh (flags DDWAITVB_BLOCKBEGIN, no event) in
  // place of a flip, where the frame on show stays.
  virtual HRESULT WaitForVerticalBlank(std::uint32_t flags, void* event) = 0;
  // Display shutdown releases the object.
  virtual std::uint32_t Release() = 0;

 protected:
  ~IDirectDraw() = default;
};

// The type of the entry "DirectDrawCreate": driver null for the default display.
using DirectDrawCreateFunction = HRESULT (*)(void* driver, IDirectDraw** object, void* outer);

#endif  // _WIN32
