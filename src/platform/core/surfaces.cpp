// The surface API, once for every driver: the display object, cooperative level, display mode,
// the flipping chain's rules, lock tracking and the pixel format of each depth.
#include "platform/core/surfaces.h"

#include "platform/additions.h"

#include <memory>
#include <string>

#include "platform/core/boundary.h"
#include "platform/core/window_system.h"
#include "platform/driver_events.h"
#include "platform/driver_screen.h"

namespace {

// Declared ahead so that SurfaceState can hold both kinds of object before the classes are defined
// below.
class Surface;
class Display;

// The display and its one flipping chain: a visible primary and up to two buffers behind it,
// of which the show sees one, the back buffer.
struct SurfaceState {
  // Set only by CreateDirectDraw, which refuses while it is set, so there is at most one display
  // object; Display::Release clears it.
  std::unique_ptr<Display> DisplayObject;
  // True from a successful TakeScreen until LeaveScreen; SetDisplayMode refuses while it is false,
  // so a mode is only ever set under exclusive control.
  bool Exclusive = false;
  int Width = 0, Height = 0, Depth = 0;  // the display mode; depth 0 while none is set
  // Primary is made by CreateSurface, and Back only when one or two back buffers were asked for;
  // with two, the show still gets this single Back object. CloseChain resets both.
  std::unique_ptr<Surface> Primary, Back;
  // Zero means the primary stands alone, and Flip refuses it.
  int BackBuffers = 0;
  // Filled from FormatForDepth only after the driver opens the screen; Lock and GetPixelFormat
  // hand this copy out.
  DDPIXELFORMAT Format{};
  void* LockedAddress = nullptr;  // non-null while the back buffer is locked
  // Set by MarkScreenLost only while a primary exists; cleared by Restore once the driver restores
  // the screen, and by CloseChain. Lock and Flip refuse while it is set.
  bool Lost = false;
};

// A function-local static, made on first use; ResetSurfaces overwrites it as a whole.
SurfaceState& State() {
  static SurfaceState state;
  return state;
}

// The reason goes to NoteFailure, where GetLastErrorText can read it, and the given code is passed
// back unchanged.
HRESULT Refuse(HRESULT result, const std::string& reason) {
  NoteFailure(reason);
  return result;
}

// Every driver failure becomes DDERR_GENERIC; NoteDriverFailure appends the driver's own error
// text to `what`.
HRESULT RefuseFromDriver(const std::string& what) {
  NoteDriverFailure(what);
  return DDERR_GENERIC;
}

// The format each depth is shown in: 0x00RRGGBB words, packed blue-green-red bytes, or 5-6-5.
bool FormatForDepth(int depth, DDPIXELFORMAT& format) {
  switch (depth) {
    case 32: format = {32, DDPF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0}; return true;
    case 24: format = {32, DDPF_RGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0}; return true;
    case 16: format = {32, DDPF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0}; return true;
    default: return false;
  }
}

// Does nothing when there is no primary, so a second call, or a call with no chain, never reaches
// the driver.
void CloseChain() {
  SurfaceState& state = State();
  if (!state.Primary) return;
  // An open lock is undone before the screen closes, and LockedAddress is cleared with it, so no
  // later Unlock or Flip sees a stale lock.
  if (state.LockedAddress) DriverUnlockScreen();
  DriverCloseScreen();
  state.LockedAddress = nullptr;
  state.Lost = false;
  state.Back.reset();
  state.Primary.reset();  // may delete the caller: nothing may follow
}

// A chain request: the primary surface, flipping with one or two back buffers, or alone.
HRESULT CheckChainRequest(const DDSURFACEDESC& description, int& backBuffers) {
  std::uint32_t caps = description.ddsCaps.dwCaps;
  // The count is read only when DDSD_BACKBUFFERCOUNT is set: a request that leaves the flag off
  // reads as 0 back buffers even if dwBackBufferCount holds 2. backBuffers is written before any
  // check, and callers ignore it on refusal.
  backBuffers = (description.dwFlags & DDSD_BACKBUFFERCOUNT) ? int(description.dwBackBufferCount) : 0;
  bool flipping = caps & DDSCAPS_FLIP;
  if (description.dwSize != sizeof(DDSURFACEDESC) || !(description.dwFlags & DDSD_CAPS)) {
    return Refuse(DDERR_INVALIDPARAMS, "a surface description needs its size and its capabilities");
  }
  if (!(caps & DDSCAPS_PRIMARYSURFACE)) return Refuse(DDERR_INVALIDPARAMS, "only the primary surface is made here");
  // FLIP|COMPLEX with a count of 1 or 2 passes, and so does no FLIP with a count of 0, which gives
  // a lone primary. FLIP with a count of 0, a count of 1 without FLIP, FLIP without COMPLEX, or a
  // count of 3 is refused.
  if (flipping != (backBuffers > 0) || (flipping && !(caps & DDSCAPS_COMPLEX)) || backBuffers > 2) {
    return Refuse(DDERR_INVALIDPARAMS, "a flipping chain is complex, with one or two back buffers");
  }
  return DD_OK;
}

// CreateSurface at the boundary, with the request's size, flags, back-buffer count ("-" when
// not given) and capabilities.
CallVerdict EnterCreateSurface(const DDSURFACEDESC* description, void* outer) {
  // A null description is recorded as nullptr in place of the fields; CreateSurface refuses it
  // after this.
  if (!description) return Enter(PlatformCall::CreateSurface, nullptr, outer);
  bool counted = description->dwFlags & DDSD_BACKBUFFERCOUNT;
  return Enter(PlatformCall::CreateSurface, description->dwSize, Hex{description->dwFlags},
               counted ? std::to_string(description->dwBackBufferCount) : "-", Hex{description->ddsCaps.dwCaps}, outer);
}

class Surface final : public IDirectDrawSurface {
 public:
  // primary_ picks the role: one class serves as both the chain's primary and its back buffer, and
  // each method checks the role itself.
  explicit Surface(bool primary) : primary_(primary) {}

  // Any surface of the chain may restore it. The driver is asked only while the chain is lost, so
  // restoring an intact chain just succeeds.
  HRESULT Restore() override {
    if (CallVerdict verdict = Enter(PlatformCall::Restore); verdict.Decided()) return verdict.Or(DDERR_GENERIC);
    if (State().Lost && !DriverRestoreScreen()) return RefuseFromDriver("the screen could not be restored");
    State().Lost = false;
    return DD_OK;
  }

  // Only the back buffer locks, only once at a time, and always over the whole surface. The
  // caller's description gets the driver's address and pitch, the mode's size and the chain's
  // format, and the address is kept in LockedAddress, which Unlock, Flip and CloseChain test as
  // the lock flag.
  HRESULT Lock(RECT* rect, DDSURFACEDESC* description, std::uint32_t flags, void* event) override {
    if (CallVerdict verdict = Enter(PlatformCall::Lock, rect, description ? description->dwSize : 0, Hex{flags}, event);
        verdict.Decided()) {
      return verdict.Or(DDERR_GENERIC);
    }
    SurfaceState& state = State();
    if (primary_) return Refuse(DDERR_GENERIC, "only the back buffer is drawn into");
    if (rect || !description || description->dwSize != sizeof(DDSURFACEDESC)) {
      return Refuse(DDERR_INVALIDPARAMS, "a lock takes the whole surface and a sized description");
    }
    if (state.LockedAddress) return Refuse(DDERR_SURFACEBUSY, "the back buffer is already locked");
    if (state.Lost) return Refuse(DDERR_SURFACELOST, "the surfaces are lost until the primary is restored");
    void* pixels = nullptr;
    int pitch = 0;
    if (!DriverLockScreen(pixels, pitch)) return RefuseFromDriver("the back buffer could not be locked");
    state.LockedAddress = pixels;
    description->lpSurface = pixels;
    description->lPitch = pitch;
    description->dwWidth = std::uint32_t(state.Width);
    description->dwHeight = std::uint32_t(state.Height);
    description->ddpfPixelFormat = state.Format;
    return DD_OK;
  }

  HRESULT Unlock(void* surface) override {
    SurfaceState& state = State();
    // The boundary sees only whether the pointer matches the locked address, never the address
    // itself. The unlock below tests only the role and LockedAddress, so the pointer given does
    // not decide it.
    const char* which = surface && surface == state.LockedAddress ? "locked" : "other";
    if (CallVerdict verdict = Enter(PlatformCall::Unlock, which); verdict.Decided()) return verdict.Or(DDERR_GENERIC);
    if (primary_ || !state.LockedAddress) return Refuse(DDERR_NOTLOCKED, "the surface is not locked");
    DriverUnlockScreen();
    state.LockedAddress = nullptr;
    return DD_OK;
  }

  // The override surface and flags are recorded but not used. A flip is refused while the back
  // buffer is locked or the chain is lost, so the driver presents only an unlocked frame.
  HRESULT Flip(IDirectDrawSurface* overrideSurface, std::uint32_t flags) override {
    if (CallVerdict verdict = Enter(PlatformCall::Flip, overrideSurface, Hex{flags}); verdict.Decided()) {
      return verdict.Or(DDERR_GENERIC);
    }
    SurfaceState& state = State();
    if (!primary_ || state.BackBuffers == 0) return Refuse(DDERR_GENERIC, "only a flipping chain's primary flips");
    if (state.LockedAddress) return Refuse(DDERR_SURFACEBUSY, "the back buffer is still locked");
    if (state.Lost) return Refuse(DDERR_SURFACELOST, "the surfaces are lost until the primary is restored");
    DriverPresentScreen();
    return DD_OK;
  }

  HRESULT IsLost() override {
    if (CallVerdict verdict = Enter(PlatformCall::IsLost); verdict.Decided()) return verdict.Or(DDERR_GENERIC);
    return State().Lost ? DDERR_SURFACELOST : DD_OK;
  }

  HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface) override {
    std::uint32_t wanted = caps ? caps->dwCaps : 0;
    if (CallVerdict verdict = Enter(PlatformCall::GetAttachedSurface, Hex{wanted}); verdict.Decided()) {
      return verdict.Or(DDERR_GENERIC);
    }
    SurfaceState& state = State();
    // Only a caps value of exactly DDSCAPS_BACKBUFFER is answered, and a null caps reads as 0.
    // Every answer is the same Back object.
    if (!primary_ || wanted != DDSCAPS_BACKBUFFER || !state.Back) {
      return Refuse(DDERR_NOTFOUND, "no back buffer is attached");
    }
    *surface = state.Back.get();
    return DD_OK;
  }

  HRESULT GetPixelFormat(DDPIXELFORMAT* format) override {
    std::uint32_t size = format ? format->dwSize : 0;
    if (CallVerdict verdict = Enter(PlatformCall::GetPixelFormat, size); verdict.Decided()) {
      return verdict.Or(DDERR_GENERIC);
    }
    // A null record reads as size 0 and is refused here, before anything is written through it.
    if (size != sizeof(DDPIXELFORMAT)) return Refuse(DDERR_INVALIDPARAMS, "a pixel format record is 32 bytes");
    *format = State().Format;
    return DD_OK;
  }

  // Releasing the primary releases the chain; the back buffer goes only with it.
  std::uint32_t Release() override {
    // There is no reference count, and 0 is returned in every case. Releasing the back buffer
    // changes nothing; releasing the primary closes the whole chain.
    if (Enter(PlatformCall::ReleaseSurface, primary_ ? "primary" : "back").Decided()) return 0;
    if (primary_) CloseChain();  // deletes this
    return 0;
  }

 private:
  bool primary_;
};

class Display final : public IDirectDraw {
 public:
  // DDSCL_EXCLUSIVE goes to TakeScreen. Otherwise only DDSCL_NORMAL without DDSCL_FULLSCREEN is
  // accepted, and it ends any exclusive control.
  HRESULT SetCooperativeLevel(HWND window, std::uint32_t flags) override {
    if (CallVerdict verdict = Enter(PlatformCall::SetCooperativeLevel, window, Hex{flags}); verdict.Decided()) {
      return verdict.Or(DDERR_GENERIC);
    }
    if (flags & DDSCL_EXCLUSIVE) return TakeScreen(window, flags);
    if (!(flags & DDSCL_NORMAL) || (flags & DDSCL_FULLSCREEN)) {
      return Refuse(DDERR_INVALIDPARAMS, "the cooperative level is exclusive full screen, or normal");
    }
    LeaveScreen();
    return DD_OK;
  }

  HRESULT SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t depth) override {
    if (CallVerdict verdict = Enter(PlatformCall::SetDisplayMode, width, height, depth); verdict.Decided()) {
      return verdict.Or(DDERR_GENERIC);
    }
    SurfaceState& state = State();
    DDPIXELFORMAT format{};
    // The order of checks matters: exclusivity first, then a depth that FormatForDepth knows, a
    // nonzero size, and a mode the driver offers. For example, 640x480 at 8 bits fails
    // FormatForDepth and is refused with DDERR_INVALIDMODE. The mode is only stored here; the
    // screen opens at it in CreateSurface.
    if (!state.Exclusive) return Refuse(DDERR_NOEXCLUSIVEMODE, "a display mode needs exclusive control");
    if (!FormatForDepth(int(depth), format) || width == 0 || height == 0 ||
        !DriverSupportsMode(int(width), int(height), int(depth))) {
      return Refuse(DDERR_INVALIDMODE, "no display mode " + std::to_string(width) + "x" + std::to_string(height) +
                                           " at " + std::to_string(depth) + " bits");
    }
    state.Width = int(width), state.Height = int(height), state.Depth = int(depth);
    return DD_OK;
  }

  // The mode set, else the screen's own size (a description without a pixel format then).
  HRESULT GetDisplayMode(DDSURFACEDESC* description) override {
    if (CallVerdict verdict = Enter(PlatformCall::GetDisplayMode, description ? description->dwSize : 0);
        verdict.Decided()) {
      return verdict.Or(DDERR_GENERIC);
    }
    if (!description || description->dwSize != sizeof(DDSURFACEDESC)) {
      return Refuse(DDERR_INVALIDPARAMS, "a mode is told in a sized surface description");
    }
    SurfaceState& state = State();
    int width = state.Width, height = state.Height;
    // With no mode set, the size comes from the driver, and FormatForDepth(0) fails below, so
    // DDSD_PIXELFORMAT stays off.
    if (state.Depth == 0 && !DriverScreenSize(width, height)) return RefuseFromDriver("the screen's size is not known");
    // The caller's flags are overwritten, not added to.
    description->dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
    description->dwWidth = std::uint32_t(width);
    description->dwHeight = std::uint32_t(height);
    if (FormatForDepth(state.Depth, description->ddpfPixelFormat)) description->dwFlags |= DDSD_PIXELFORMAT;
    return DD_OK;
  }

  HRESULT CreateSurface(DDSURFACEDESC* description, IDirectDrawSurface** surface, void* outer) override {
    if (CallVerdict verdict = EnterCreateSurface(description, outer); verdict.Decided()) {
      return verdict.Or(DDERR_GENERIC);
    }
    if (!description || !surface) return Refuse(DDERR_INVALIDPARAMS, "a surface needs a description and a place for it");
    SurfaceState& state = State();
    int backBuffers = 0;
    // Any failure code from the check is negative, so one test covers every refusal it returns.
    if (HRESULT check = CheckChainRequest(*description, backBuffers); check < 0) return check;
    if (outer) return Refuse(DDERR_INVALIDPARAMS, "surfaces are not aggregated");
    // Depth is set only under exclusive control, so a nonzero depth also means exclusivity was
    // taken at some point.
    if (state.Depth == 0) return Refuse(DDERR_NOEXCLUSIVEMODE, "no display mode is set");
    if (state.Primary) return Refuse(DDERR_GENERIC, "the primary surface exists already");
    DDPIXELFORMAT format{};
    // The result is not tested: Depth is nonzero here and only ever holds a depth that
    // SetDisplayMode accepted through FormatForDepth.
    FormatForDepth(state.Depth, format);
    if (!DriverOpenScreen(state.Width, state.Height, backBuffers, format)) {
      return RefuseFromDriver("no primary surface with " + std::to_string(backBuffers) + " back buffers");
    }
    // State changes only after the driver has opened the screen, so a failed open leaves no chain
    // behind.
    state.Format = format;
    state.BackBuffers = backBuffers;
    state.Primary = std::make_unique<Surface>(true);
    if (backBuffers > 0) state.Back = std::make_unique<Surface>(false);
    *surface = state.Primary.get();
    return DD_OK;
  }

  HRESULT RestoreDisplayMode() override {
    if (CallVerdict verdict = Enter(PlatformCall::RestoreDisplayMode); verdict.Decided()) {
      return verdict.Or(DDERR_GENERIC);
    }
    // Only the stored mode is forgotten. An open chain keeps its size and format, and
    // GetDisplayMode falls back to the screen's own size.
    State().Depth = 0;
    return DD_OK;
  }

  HRESULT WaitForVerticalBlank(std::uint32_t flags, void* event) override {
    if (CallVerdict verdict = Enter(PlatformCall::WaitForVerticalBlank, Hex{flags}, event); verdict.Decided()) {
      return verdict.Or(DDERR_GENERIC);
    }
    // Only DDWAITVB_BLOCKBEGIN with no event is accepted.
    if (flags != DDWAITVB_BLOCKBEGIN || event) return Refuse(DDERR_INVALIDPARAMS, "only the refresh's start is waited for");
    if (!State().Primary) return Refuse(DDERR_GENERIC, "there is no screen to wait for");
    DriverWaitForRefresh();
    return DD_OK;
  }

  // The chain closes first, undoing any lock, then exclusive control ends. The display object is
  // reset last because that deletes this object.
  std::uint32_t Release() override {
    if (Enter(PlatformCall::ReleaseDisplay).Decided()) return 0;
    CloseChain();
    LeaveScreen();
    State().DisplayObject.reset();  // deletes this
    return 0;
  }

 private:
  HRESULT TakeScreen(HWND window, std::uint32_t flags) {
    if (!(flags & DDSCL_FULLSCREEN)) return Refuse(DDERR_INVALIDPARAMS, "exclusive control is full screen");
    if (!IsLiveWindow(window)) return Refuse(DDERR_INVALIDPARAMS, "exclusive control needs the show window");
    if (!DriverTakeScreen()) return RefuseFromDriver("no full screen");
    State().Exclusive = true;
    // The window comes to the front: the activation it brings arrives before this call returns.
    QueueDriverEvent({DriverEventType::FocusGained});
    // Taking the events runs the queued FocusGained through TakeFocus, which queues WM_ACTIVATEAPP
    // as a sent message; delivering the sent messages then calls the window procedure before this
    // returns.
    TakeDriverEvents();
    DeliverSentMessages();
    return DD_OK;
  }

  // The driver is called only when control was exclusive, so a repeated switch to the normal level
  // releases the screen once.
  void LeaveScreen() {
    if (State().Exclusive) DriverReleaseScreen();
    State().Exclusive = false;
  }
};

}  // namespace

// Only the default display is offered, with no aggregation, and only once until the display object
// is released. The driver's video starts before the object is made, so a failed start leaves no
// object.
HRESULT CreateDirectDraw(void* driver, IDirectDraw** object, void* outer) {
  if (CallVerdict verdict = Enter(PlatformCall::DirectDrawCreate, driver, outer); verdict.Decided()) {
    return verdict.Or(DDERR_GENERIC);
  }
  SurfaceState& state = State();
  if (driver || outer) return Refuse(DDERR_INVALIDPARAMS, "only the default display is offered");
  if (state.DisplayObject) return Refuse(DDERR_GENERIC, "the display object exists already");
  if (!DriverStartVideo()) return RefuseFromDriver("no display");
  state.DisplayObject = std::make_unique<Display>();
  *object = state.DisplayObject.get();
  return DD_OK;
}

// Starts the driver's video, as CreateDirectDraw does, so the size can be asked before any display
// object exists.
bool GetScreenSize(int& width, int& height) {
  if (Enter(PlatformCall::GetScreenSize).Decided()) return false;
  return DriverStartVideo() && DriverShowSize(width, height);
}

// Passed straight to the driver, with no boundary call.
void* AllocateScreenFrame(std::size_t bytes) { return DriverAllocateFrame(bytes); }
bool FreeScreenFrame(void* memory) { return DriverFreeFrame(memory); }

void MarkScreenLost() {
  // A loss with no primary is not remembered, so a chain made later starts intact.
  if (State().Primary) State().Lost = true;
}

// Every field returns to its initial value; the old display and surface objects are destroyed with
// the old state, and no driver call is made.
void ResetSurfaces() { State() = SurfaceState{}; }
