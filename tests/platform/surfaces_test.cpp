// The surface API's rules, as every driver ships them: cooperative level, display mode, the
// flipping chain's requests, and a lock at a time.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace {

// Hands every message to the default handling; the class registered in SetUp needs a procedure to
// be accepted.
LRESULT Procedure(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// Neither flag works alone: DDSCL_EXCLUSIVE without DDSCL_FULLSCREEN, and DDSCL_NORMAL with it,
// are both refused with DDERR_INVALIDPARAMS, and SetDisplayMode needs this pair in force.
constexpr std::uint32_t Exclusive = DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN;

// Every request flags both the caps and the back buffer count, so even the refused requests below
// name a count; dwSize is set because the description is checked by its size.
DDSURFACEDESC ChainRequest(std::uint32_t backBuffers, std::uint32_t caps) {
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  description.dwBackBufferCount = backBuffers;
  description.ddsCaps.dwCaps = caps;
  return description;
}

// The three caps a flipping primary needs together; the refused cases below drop DDSCAPS_COMPLEX,
// DDSCAPS_FLIP or DDSCAPS_PRIMARYSURFACE one at a time.
constexpr std::uint32_t FlippingPrimary = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;

class Surfaces : public ::testing::Test {
 protected:
  // HeadlessReset comes first so no window, mode or surface is left from an earlier test; only
  // then can the one "show" window be opened.
  void SetUp() override {
    HeadlessReset({});
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = "show";
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, "show", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // DirectDrawCreate is reached by module and export name, as a program loads it, and not by a
    // direct call.
    auto create = reinterpret_cast<DirectDrawCreateFunction>(GetProcAddress(LoadLibraryA("ddraw.dll"), "DirectDrawCreate"));
    ASSERT_EQ(create(nullptr, &display_, nullptr), DD_OK);
  }

  // Exclusive, 640x480x32 and a chain of one back buffer; the back buffer.
  IDirectDrawSurface* SetUpChain() {
    // EXPECT rather than ASSERT because gtest's fatal assertions only work in functions returning
    // void; if a step fails, back stays null and the caller's ASSERT_NE stops the test.
    EXPECT_EQ(display_->SetCooperativeLevel(window_, Exclusive), DD_OK);
    EXPECT_EQ(display_->SetDisplayMode(640, 480, 32), DD_OK);
    DDSURFACEDESC request = ChainRequest(1, FlippingPrimary);
    EXPECT_EQ(display_->CreateSurface(&request, &primary_, nullptr), DD_OK);
    // Asking the primary for its DDSCAPS_BACKBUFFER attachment gives the chain's back buffer, the
    // only surface drawn into.
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    EXPECT_EQ(primary_->GetAttachedSurface(&caps, &back), DD_OK);
    return back;
  }

  HWND window_ = nullptr;
  IDirectDraw* display_ = nullptr;
  // Set by SetUpChain or directly by CreateSurface; it holds the chain's front, which owns the
  // back buffer.
  IDirectDrawSurface* primary_ = nullptr;
};

TEST_F(Surfaces, ExclusiveControlIsFullScreenForTheShowWindow) {
  EXPECT_EQ(display_->SetCooperativeLevel(window_, DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
  EXPECT_EQ(display_->SetCooperativeLevel(nullptr, Exclusive), DDERR_INVALIDPARAMS);
  EXPECT_EQ(display_->SetCooperativeLevel(window_, DDSCL_NORMAL | DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
  // No exclusive level has been accepted yet, so the mode change is refused before any other
  // check.
  EXPECT_EQ(display_->SetDisplayMode(640, 480, 32), DDERR_NOEXCLUSIVEMODE);
  // The 0x100 bit is ignored: the level is tested bit by bit, so the required pair is found among
  // extra bits.
  EXPECT_EQ(display_->SetCooperativeLevel(window_, Exclusive | 0x100), DD_OK) << "flag bits, not one value";
  EXPECT_EQ(display_->SetDisplayMode(640, 480, 8), DDERR_INVALIDMODE) << "no palette modes";
  EXPECT_EQ(display_->SetDisplayMode(640, 480, 16), DD_OK);
  // Dropping back to the normal level is accepted after a mode change.
  EXPECT_EQ(display_->SetCooperativeLevel(window_, DDSCL_NORMAL), DD_OK);
}

TEST_F(Surfaces, OnlyWellFormedChainRequestsForAPrimary) {
  ASSERT_EQ(display_->SetCooperativeLevel(window_, Exclusive), DD_OK);
  DDSURFACEDESC early = ChainRequest(1, FlippingPrimary);
  // EXPECT_LT against 0 accepts any failure code, since a failing result is negative, without
  // fixing which one.
  EXPECT_LT(display_->CreateSurface(&early, &primary_, nullptr), 0) << "no display mode yet";
  ASSERT_EQ(display_->SetDisplayMode(640, 480, 32), DD_OK);
  struct {
    const char* name;
    DDSURFACEDESC request;
  } refused[] = {
      {"flipping without complex", ChainRequest(1, DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP)},
      {"back buffers without flipping", ChainRequest(1, DDSCAPS_PRIMARYSURFACE | DDSCAPS_COMPLEX)},
      {"three back buffers", ChainRequest(3, FlippingPrimary)},
      {"not the primary", ChainRequest(1, DDSCAPS_FLIP | DDSCAPS_COMPLEX)},
  };
  for (auto& c : refused) EXPECT_EQ(display_->CreateSurface(&c.request, &primary_, nullptr), DDERR_INVALIDPARAMS) << c.name;
  // Two back buffers are accepted where three are refused, so a chain takes one or two.
  DDSURFACEDESC good = ChainRequest(2, FlippingPrimary);
  EXPECT_EQ(display_->CreateSurface(nullptr, &primary_, nullptr), DDERR_INVALIDPARAMS) << "no description";
  EXPECT_EQ(display_->CreateSurface(&good, nullptr, nullptr), DDERR_INVALIDPARAMS) << "nowhere to put the surface";
  EXPECT_EQ(display_->CreateSurface(&good, &primary_, nullptr), DD_OK);
  IDirectDrawSurface* second = nullptr;
  // While primary_ holds the chain, a second primary is refused, even from a good request.
  EXPECT_LT(display_->CreateSurface(&good, &second, nullptr), 0) << "one primary";
}

TEST_F(Surfaces, OneLockAtATimeOnTheBackBufferAndNoFlipWhileLocked) {
  IDirectDrawSurface* back = SetUpChain();
  ASSERT_NE(back, nullptr);
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  // The front of the chain refuses locks; only the back buffer is drawn into.
  EXPECT_LT(primary_->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), 0) << "the primary is not drawn into";
  // Unlock before any Lock reports DDERR_NOTLOCKED rather than succeeding.
  EXPECT_EQ(back->Unlock(nullptr), DDERR_NOTLOCKED);
  ASSERT_EQ(back->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(description.dwWidth, 640u);
  // 640 pixels of 4 bytes at 32 bits give a pitch of 2560 with no padding.
  EXPECT_EQ(description.lPitch, 640 * 4);
  EXPECT_EQ(back->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  // A flip must wait for the back buffer's lock to end.
  EXPECT_EQ(primary_->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACEBUSY);
  // Unlock is given the address that Lock returned.
  EXPECT_EQ(back->Unlock(description.lpSurface), DD_OK);
  EXPECT_EQ(primary_->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  // The refused flip is not counted, so exactly one frame is presented.
  EXPECT_EQ(HeadlessFlipCount(), 1);
}

TEST_F(Surfaces, LostSurfacesRefuseLocksAndFlipsUntilRestored) {
  IDirectDrawSurface* back = SetUpChain();
  EXPECT_EQ(primary_->IsLost(), DD_OK);
  HeadlessLoseSurfaces();
  MSG message{};
  // The loss is noticed only once a message is pumped; without this peek the lock below would not
  // see it.
  PeekMessageA(&message, window_, 0, 0, PM_REMOVE);  // the window system hears of the loss
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  EXPECT_EQ(back->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(primary_->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(primary_->IsLost(), DDERR_SURFACELOST);
  // Restoring the primary brings back its whole chain: the back buffer locks again at the end
  // without its own Restore.
  EXPECT_EQ(primary_->Restore(), DD_OK);
  EXPECT_EQ(primary_->IsLost(), DD_OK);
  EXPECT_EQ(back->Lock(nullptr, &description, DDLOCK_WAIT, nullptr), DD_OK);
}

TEST_F(Surfaces, ReleasingThePrimaryReleasesTheChain) {
  SetUpChain();
  EXPECT_EQ(primary_->Release(), 0u);
  DDSURFACEDESC again = ChainRequest(1, FlippingPrimary);
  EXPECT_EQ(display_->CreateSurface(&again, &primary_, nullptr), DD_OK) << "a new chain once the old one is gone";
  EXPECT_EQ(display_->Release(), 0u);
}

}  // namespace
