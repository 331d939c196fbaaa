/*
 * Tests of display set-up, the window procedure, shutdown and frame presentation, run against a
 * headless platform that records each call as text and can refuse chosen calls, fake a screen
 * size, pixel format or row padding, and keep each flipped frame. Every test starts from Init,
 * which resets all state with recording on, and compares recorded calls with strings built by
 * CallText. A HeadlessFault names a call kind and, optionally, which call of that kind to refuse,
 * counting from 0. Paths that end the process run inside HeadlessRun, which returns the exit code
 * instead.
 */
#include "display/display.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "display/present.h"
#include "picture/frame_buffer.h"
#include "support/program_state.h"

namespace {

using Calls = std::vector<std::string>;

// The call names by which set-up tests filter the record, so pumping, cursor and other calls stay
// out of the comparison.
const Calls SurfaceCalls = {"LoadLibraryA", "GetProcAddress", "DirectDrawCreate", "RegisterClassA",
                            "CreateWindowExA", "SetCooperativeLevel", "SetDisplayMode",
                            "CreateSurface", "GetAttachedSurface", "GetPixelFormat"};

constexpr std::string_view AWindow = "window";  // how a call's window argument is written
constexpr std::uint32_t Exclusive = DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN;
// A flipping chain: the request carries caps and a back-buffer count.
constexpr std::uint32_t ChainFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
constexpr std::uint32_t ChainCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
// The primary alone, asked for once chains of 2 and 1 back buffers were refused; its request shows
// "-" for the count.
constexpr std::uint32_t LonePrimaryCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;

// The CreateSurface text for a chain of `backBuffers` back buffers, led by the descriptor's size
// as its dwSize field.
std::string ChainRequest(int backBuffers) {
  return CallText(PlatformCall::CreateSurface, sizeof(DDSURFACEDESC), Hex{ChainFlags}, std::to_string(backBuffers),
                  Hex{ChainCaps}, nullptr);
}

// Only the frame's own size is ever asked for here; a screen's own size appears in its own
// expectations.
std::string DisplayMode(int depth) { return CallText(PlatformCall::SetDisplayMode, 640, 480, depth); }

// The display refuses `count` calls of a kind from the `first`-th on: what InitDisplay asks for
// first (32, 24 and 16 bits in turn; chains of 2, 1 and 0 back buffers).
std::vector<HeadlessFault> Refusing(PlatformCall call, int count, int first = 0) {
  std::vector<HeadlessFault> faults;
  // Numbers run from `first` to `first + count - 1`, e.g. Refusing(SetDisplayMode, 1, 3) refuses
  // only the fourth SetDisplayMode.
  for (int number = first; number < first + count; ++number) faults.push_back({call, number});
  return faults;
}

// The refusals that make `depth` the first mode taken from 32, 24, 16: 32 gives 0, 24 gives 1, 16
// gives 2.
int RefusalsBefore(int depth) { return (32 - depth) / 8; }

int Init(HeadlessConfig config) {
  // Set on the copy so every test can compare calls, whatever config it passes.
  config.RecordCalls = true;
  ResetAll(std::move(config));
  // Returns InitDisplay's own answer: 1 for a display ready to present, 0 for a failure.
  return InitDisplay(" ", 640, 480);
}

TEST(InitDisplay, TakesTheFirstOfEverythingOnAWillingDisplay) {
  ASSERT_EQ(Init({}), 1);
  EXPECT_EQ(CallsStartingWith(SurfaceCalls),
            (Calls{CallText(PlatformCall::LoadLibraryA, "ddraw.dll"),
                   CallText(PlatformCall::GetProcAddress, "DirectDrawCreate"),
                   CallText(PlatformCall::DirectDrawCreate, nullptr, nullptr),
                   CallText(PlatformCall::RegisterClassA, " "),
                   CallText(PlatformCall::CreateWindowExA, Hex{0}, " ", " ", Hex{WS_POPUP | WS_VISIBLE}, 0, 0, 0, 0, nullptr,
                            nullptr, nullptr, nullptr),
                   CallText(PlatformCall::SetCooperativeLevel, AWindow, Hex{Exclusive}), DisplayMode(32),
                   ChainRequest(2), CallText(PlatformCall::GetAttachedSurface, Hex{DDSCAPS_BACKBUFFER}),
                   CallText(PlatformCall::GetPixelFormat, sizeof(DDPIXELFORMAT))}));
  EXPECT_EQ(ActiveRowConverter, &ConvertRowRgb32);
  EXPECT_EQ(DisplayWidth, 640);
  EXPECT_EQ(DisplayHeight, 480);
  EXPECT_EQ(DisplayWindowClass.lpfnWndProc, &WindowProc);
  // The window procedure is not called here, so set-up itself sets AppActive.
  EXPECT_NE(AppActive, 0u) << "activated when exclusive control was granted";
}

TEST(InitDisplay, FallsBackThroughDepthsAndChains) {
  // Refusing the first mode and the first chain leaves 24 bits with a chain of one back buffer.
  ASSERT_EQ(Init({.FailingCalls = {{PlatformCall::SetDisplayMode, 0}, {PlatformCall::CreateSurface, 0}}}), 1);
  EXPECT_EQ(CallsStartingWith({"SetDisplayMode", "CreateSurface"}),
            (Calls{DisplayMode(32), DisplayMode(24), ChainRequest(2), ChainRequest(1)}));
  EXPECT_EQ(ActiveRowConverter, &ConvertRowRgb24) << "chosen from the primary's format";
}

TEST(InitDisplay, FailsAtTheFirstStepThatFails) {
  struct Case {
    const char* name;
    HeadlessConfig config;
    bool windowCreated;
    std::string lastCall;
  };
  // Builds a default config and applies one change to it.
  auto with = [](auto change) {
    HeadlessConfig config;
    change(config);
    return config;
  };
  // A fault with no number refuses every call of that kind.
  auto failing = [&](PlatformCall call) { return with([call](auto& c) { c.FailingCalls = {call}; }); };
  const std::string pixelFormat = CallText(PlatformCall::GetPixelFormat, sizeof(DDPIXELFORMAT));
  const Case cases[] = {
      {"no module", failing(PlatformCall::LoadLibraryA), false, CallText(PlatformCall::LoadLibraryA, "ddraw.dll")},
      {"no entry", failing(PlatformCall::GetProcAddress), false,
       CallText(PlatformCall::GetProcAddress, "DirectDrawCreate")},
      {"creation fails", failing(PlatformCall::DirectDrawCreate), false,
       CallText(PlatformCall::DirectDrawCreate, nullptr, nullptr)},
      {"exclusive refused", failing(PlatformCall::SetCooperativeLevel), true,
       CallText(PlatformCall::SetCooperativeLevel, AWindow, Hex{Exclusive})},
      {"no depth", failing(PlatformCall::SetDisplayMode), true, DisplayMode(16)},
      {"no surface", failing(PlatformCall::CreateSurface), true,
       CallText(PlatformCall::CreateSurface, sizeof(DDSURFACEDESC), Hex{DDSD_CAPS}, "-", Hex{LonePrimaryCaps},
                nullptr)},
      {"lone primary", with([](auto& c) { c.FailingCalls = Refusing(PlatformCall::CreateSurface, 2); }), true,
       CallText(PlatformCall::GetAttachedSurface, Hex{DDSCAPS_BACKBUFFER})},
      {"no format", failing(PlatformCall::GetPixelFormat), true, pixelFormat},
      {"not RGB", with([](auto& c) { c.Format = {32, 0, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0}; }), true, pixelFormat},
      {"unsupported masks", with([](auto& c) { c.Format = {32, DDPF_RGB, 0, 32, 0xFF00, 0xFF0000, 0xFF, 0}; }),
       true, pixelFormat},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Init(c.config), 0) << c.name;
    std::string said = ::testing::internal::GetCapturedStderr();
    // Each failure says exactly one line on stderr.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
    // The window exists only once DirectDraw was created, so the first three steps fail without
    // one.
    EXPECT_EQ(HeadlessWindowExists(), c.windowCreated) << c.name;
    Calls calls = CallsStartingWith(SurfaceCalls);
    ASSERT_FALSE(calls.empty());
    // The last of the SurfaceCalls record is the step that failed; nothing after it is attempted.
    EXPECT_EQ(calls.back(), c.lastCall) << c.name;
    EXPECT_EQ(ActiveRowConverter, nullptr) << c.name;
    // A failed set-up is left as it stands: nothing is released, freed or destroyed.
    EXPECT_TRUE(CallsStartingWith({"Release", "FreeLibrary", "DestroyWindow"}).empty()) << c.name;
  }
}

// A screen larger than the frame that cannot switch to the frame's size: its own mode, at the
// first depth it takes, and the frame centred there (see PresentFrame below). Its own mode is
// asked for after the three of the frame's size.
HeadlessConfig LargerScreen(int width, int height, int depth = 24) {
  // Fault numbers start at 3, past the three 640x480 modes; for depth 24 the fourth SetDisplayMode
  // (own size at 32) is refused, so 24 is taken.
  return {.FailingCalls = Refusing(PlatformCall::SetDisplayMode, RefusalsBefore(depth), 3),
          .ScreenWidth = width,
          .ScreenHeight = height,
          .SwitchesModes = false};
}

TEST(InitDisplay, TakesTheScreensOwnLargerModeWhenTheFramesSizeIsNotOffered) {
  ASSERT_EQ(Init(LargerScreen(1280, 1024)), 1);
  // The screen's size is asked for only after all three 640x480 modes fail, then its own mode runs
  // through the depths in the same order.
  EXPECT_EQ(CallsStartingWith({"SetDisplayMode", "GetDisplayMode", "CreateSurface"}),
            (Calls{DisplayMode(32), DisplayMode(24), DisplayMode(16),
                   CallText(PlatformCall::GetDisplayMode, sizeof(DDSURFACEDESC)),
                   CallText(PlatformCall::SetDisplayMode, 1280, 1024, 32),
                   CallText(PlatformCall::SetDisplayMode, 1280, 1024, 24), ChainRequest(2)}));
  EXPECT_EQ(ScreenWidth, 1280);
  EXPECT_EQ(ScreenHeight, 1024);
  // ScreenWidth/ScreenHeight follow the mode, while DisplayWidth/DisplayHeight keep the frame's
  // 640x480.
  EXPECT_EQ(DisplayWidth, 640) << "the frame stays the frame";
  EXPECT_EQ(ActiveRowConverter, &ConvertRowRgb24);
}

TEST(InitDisplay, SaysWhatFailed) {
  auto with = [](HeadlessConfig config, auto change) {
    change(config);
    return config;
  };
  const std::string noMode = "no display mode of 640x480 at 32, 24 or 16 bits";
  struct {
    HeadlessConfig config;
    std::string said;
  } cases[] = {
      {LargerScreen(320, 240), noMode + ", and the screen's own, 320x240, is smaller"},
      {with(LargerScreen(800, 600), [](auto& c) { c.FailingCalls.push_back(PlatformCall::SetDisplayMode); }),
       noMode + ", nor of the screen's own size, 800x600"},
      {with(LargerScreen(800, 600), [](auto& c) { c.FailingCalls.push_back(PlatformCall::GetDisplayMode); }),
       noMode + ", and the screen's own size is not known"},
      {with(LargerScreen(800, 600), [](auto& c) { c.FailingCalls.push_back(PlatformCall::CreateSurface); }),
       "no full-screen surface of 800x600"},
      {{.FailingCalls = Refusing(PlatformCall::CreateSurface, 2)},
       "the full-screen surface has no back buffer to flip"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Init(c.config), 0) << c.said;
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr(c.said));
  }
}

// The calls made since `mark`, a count of HeadlessCalls() taken before.
Calls CallsSince(std::size_t mark) { return Calls(HeadlessCalls().begin() + std::ptrdiff_t(mark), HeadlessCalls().end()); }

TEST(WindowProc, HandlesItsFourMessagesAndPassesTheRestOn) {
  ASSERT_EQ(Init({}), 1);
  // Only calls made by the window procedure itself are compared.
  std::size_t mark = HeadlessCalls().size();
  EXPECT_EQ(WindowProc(DisplayWindow, WM_ACTIVATEAPP, 0, 0), 0);
  // AppActive stores wParam as it is, 0 for deactivation.
  EXPECT_EQ(AppActive, 0u);
  EXPECT_EQ(WindowProc(DisplayWindow, WM_ACTIVATEAPP, 0x12345, 0), 0);
  EXPECT_EQ(AppActive, 0x12345u) << "the whole wParam";
  // Handled by hiding the cursor: SetCursor with null.
  EXPECT_EQ(WindowProc(DisplayWindow, WM_SETCURSOR, 0, 0), 0);
  EXPECT_EQ(WindowProc(DisplayWindow, WM_KEYDOWN, VK_SPACE, 0), 0);
  // Bits above the key's code still leave a handled key with no call of its own.
  EXPECT_EQ(WindowProc(DisplayWindow, WM_KEYDOWN, 0x100 | VK_SPACE, 0), 0);
  // Unhandled messages return whatever DefWindowProcA returns.
  EXPECT_EQ(WindowProc(DisplayWindow, WM_NCCREATE, 7, 9), 1) << "the default handling's own answer";
  EXPECT_EQ(CallsSince(mark), (Calls{CallText(PlatformCall::SetCursor, nullptr),
                                     CallText(PlatformCall::DefWindowProcA, AWindow, Hex{WM_NCCREATE}, Hex{7}, 9)}));
}

TEST(WindowProc, EscapeAndCloseShutDownInOrderAndExitWithZero) {
  // Shutdown order: the primary is released and the mode restored before leaving exclusive
  // control, DirectDraw released before the window is destroyed, then the library and BASS are
  // freed and the process exits with 0.
  const Calls shutdown = {CallText(PlatformCall::ReleaseSurface, "primary"),
                          CallText(PlatformCall::RestoreDisplayMode),
                          CallText(PlatformCall::SetCooperativeLevel, AWindow, Hex{DDSCL_NORMAL}),
                          CallText(PlatformCall::ReleaseDisplay),
                          CallText(PlatformCall::DestroyWindow, AWindow),
                          CallText(PlatformCall::FreeLibrary, "set"),
                          CallText(PlatformCall::BASS_Free),
                          CallText(PlatformCall::ExitProcess, 0u)};
  struct {
    std::uint32_t message;
    WPARAM wParam;
  } endings[] = {{WM_CLOSE, 0}, {WM_KEYDOWN, VK_ESCAPE}, {WM_KEYDOWN, 0x4500 | VK_ESCAPE}};
  for (const auto& ending : endings) {
    ASSERT_EQ(Init({}), 1);
    std::size_t mark = HeadlessCalls().size();
    // HeadlessRun turns ExitProcess into a return, so the exit code is seen here.
    int exitCode = HeadlessRun([&] { return int(WindowProc(DisplayWindow, ending.message, ending.wParam, 0)); });
    EXPECT_EQ(exitCode, 0);
    Calls calls = CallsSince(mark);
    // Default handling called during destruction is not part of the order under test.
    std::erase_if(calls, [](const std::string& call) { return call.starts_with("DefWindowProcA"); });
    EXPECT_EQ(calls, shutdown);
    EXPECT_EQ(PrimarySurface, nullptr);
    EXPECT_EQ(DirectDrawObject, nullptr);
    EXPECT_EQ(DirectDrawModule, nullptr);
    EXPECT_FALSE(HeadlessWindowExists());
  }
}

TEST(ShutdownDisplay, CopesWithWhatWasNeverSetUp) {
  ResetAll({.RecordCalls = true});
  ShutdownDisplay();
  // With nothing set up only DestroyWindow (on a null window) and BASS_Free are called; every
  // release of a null object is skipped.
  EXPECT_EQ(HeadlessCalls(), (Calls{CallText(PlatformCall::DestroyWindow, nullptr), CallText(PlatformCall::BASS_Free)}));
}

// ---- presentation ----

void FillFrameBuffer() {
  // The multiplier scatters values so neighbouring pixels differ; masked to 24 bits since frame
  // pixels are 0xRRGGBB.
  for (int i = 0; i < FramePixelCount(); ++i) FrameBuffer[i] = std::uint32_t(i * 2654435761u) & 0xFFFFFF;
}

TEST(PresentFrame, ConvertsEveryRowAtThePitchAndLeavesThePaddingAlone) {
  struct {
    int depth;
    int padding;
  } cases[] = {{32, 0}, {32, 12}, {24, 5}, {16, 6}};
  for (const auto& c : cases) {
    HeadlessConfig config;
    config.FailingCalls = Refusing(PlatformCall::SetDisplayMode, RefusalsBefore(c.depth));
    config.PitchPadding = c.padding;
    config.KeepFrames = true;
    ASSERT_EQ(Init(config), 1);
    FillFrameBuffer();
    EXPECT_EQ(PresentFrame(FrameBuffer), 1);
    ASSERT_EQ(HeadlessFrames().size(), 1u);
    const HeadlessFrame& frame = HeadlessFrames()[0];
    int rowBytes = 640 * (c.depth / 8);
    EXPECT_EQ(frame.Pitch, rowBytes + c.padding);
    // 5-6-5 keeps the top 5, 6 and 5 bits of red, green and blue, so 0xFFFFFF reads back as
    // 0xF8FCF8.
    std::uint32_t keep = c.depth == 16 ? 0xF8FCF8 : 0xFFFFFF;  // what 5-6-5 keeps of a pixel
    for (int y : {0, 1, 240, 479}) {
      for (int x : {0, 1, 333, 639}) {
        EXPECT_EQ(HeadlessPixel(frame, x, y), FrameBuffer[y * 640 + x] & keep)
            << c.depth << " bits at " << x << "," << y;
      }
      for (int b = rowBytes; b < frame.Pitch; ++b) {
        // The headless surface fills padding with 0xA5; presenting must not write there.
        EXPECT_EQ(frame.Bytes[std::size_t(y) * frame.Pitch + b], 0xA5) << "padding of row " << y;
      }
    }
  }
}

// On a larger screen the frame sits in the centre with black around it, in every buffer of the
// chain as they take turns, whatever the pixel size; bytes past each row's pixels stay as they were.
TEST(PresentFrame, CentresTheFrameOnBlackOnALargerScreen) {
  // 700x500 around 640x480 gives offsets of (700-640)/2 = 30 and (500-480)/2 = 10.
  for (int depth : {32, 24, 16}) {
    HeadlessConfig config = LargerScreen(700, 500, depth);
    config.PitchPadding = 3;
    config.KeepFrames = true;
    ASSERT_EQ(Init(config), 1);
    FillFrameBuffer();
    // Four flips take each buffer of the chain in turn more than once, so each must get the
    // border.
    for (int flip = 0; flip < 4; ++flip) PresentFrame(FrameBuffer);
    ASSERT_EQ(HeadlessFrames().size(), 4u);
    std::uint32_t keep = depth == 16 ? 0xF8FCF8 : 0xFFFFFF;
    for (const HeadlessFrame& frame : HeadlessFrames()) {
      ASSERT_EQ(frame.Width, 700);
      for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {333, 240}}) {
        EXPECT_EQ(HeadlessPixel(frame, 30 + x, 10 + y), FrameBuffer[y * 640 + x] & keep)
            << depth << " bits, " << x << "," << y;
      }
      // Corners, then the pixels just outside each edge of the frame: column 29 and 670 (30 +
      // 640), row 9 and 490 (10 + 480).
      for (auto [x, y] : {std::pair{0, 0}, {699, 499}, {29, 10}, {670, 489}, {350, 9}, {350, 490}}) {
        EXPECT_EQ(HeadlessPixel(frame, x, y), 0u)
            << depth << " bits, border at " << x << "," << y << ", flip " << frame.Index;
      }
      int rowBytes = 700 * depth / 8;
      // The byte just past a row's 700 pixels is the first byte of padding.
      for (int y : {0, 250, 499}) EXPECT_EQ(frame.Bytes[std::size_t(y * frame.Pitch + rowBytes)], 0xA5);
    }
  }
}

// One above WM_USER: a message the window procedure has no case for, so it reaches DefWindowProcA.
constexpr std::uint32_t AnyMessage = 0x0401;

TEST(PresentFrame, OrderOfCallsOnAShownFrame) {
  ASSERT_EQ(Init({}), 1);
  HeadlessPost(AnyMessage, 0, 0);
  std::size_t mark = HeadlessCalls().size();
  EXPECT_EQ(PresentFrame(FrameBuffer), 1);
  const std::string pump = CallText(PlatformCall::PeekMessageA, AWindow, 0u, 0u, PM_REMOVE);
  // The queue is pumped until a peek finds nothing, and only then is the surface restored, locked,
  // filled, unlocked, flipped, and the thread yields with Sleep(0).
  EXPECT_EQ(CallsSince(mark),
            (Calls{pump, CallText(PlatformCall::TranslateMessage, Hex{AnyMessage}),
                   CallText(PlatformCall::DispatchMessageA, Hex{AnyMessage}),
                   CallText(PlatformCall::DefWindowProcA, AWindow, Hex{AnyMessage}, Hex{0}, 0), pump,
                   CallText(PlatformCall::Restore),
                   CallText(PlatformCall::Lock, nullptr, sizeof(DDSURFACEDESC), Hex{DDLOCK_WAIT}, nullptr),
                   CallText(PlatformCall::Unlock, "locked"), CallText(PlatformCall::Flip, nullptr, Hex{DDFLIP_WAIT}),
                   CallText(PlatformCall::Sleep, 0u)}));
}

// The capture converts a repeated frame no more; one changed pixel makes a frame new.
TEST(PresentFrame, AFlipOfTheSameBytesAsTheOneBeforeIsMarkedRepeated) {
  ASSERT_EQ(Init({.KeepFrames = true}), 1);
  FillFrameBuffer();
  // The second present sends the same bytes as the first.
  PresentFrame(FrameBuffer);
  PresentFrame(FrameBuffer);
  // One bit of the last pixel is enough to mark the frame new.
  FrameBuffer[FramePixelCount() - 1] ^= 1;
  PresentFrame(FrameBuffer);
  const std::vector<HeadlessFrame>& frames = HeadlessFrames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ((std::vector<bool>{frames[0].Repeated, frames[1].Repeated, frames[2].Repeated}),
            (std::vector<bool>{false, true, false}));
  EXPECT_EQ(HeadlessPixel(frames[2], FrameWidth - 1, FrameHeight - 1), FrameBuffer[FramePixelCount() - 1]);
}

// A counted frame on the screen is neither drawn nor flipped again: the screen's refresh alone
// keeps the pace and counts as a frame of the capture. A new count, lost surfaces, a return of
// the focus or a request to paint the window draw at once.
TEST(PresentFrame, AFrameOnTheScreenIsNotPresentedAgain) {
  for (int backBuffers : {1, 2}) {
    SCOPED_TRACE(backBuffers);
    // No refusal gives a chain of 2 back buffers, one refusal a chain of 1.
    ASSERT_EQ(Init({.FailingCalls = Refusing(PlatformCall::CreateSurface, 2 - backBuffers), .KeepFrames = true}), 1);
    auto draws = [] { return CallsStartingWith({"Lock"}).size(); };
    auto showsTheFrame = [] {
      const HeadlessFrame& shown = HeadlessFrames().back();
      return HeadlessPixel(shown, 0, 0) == FrameBuffer[0] &&
             HeadlessPixel(shown, FrameWidth - 1, FrameHeight - 1) == FrameBuffer[FramePixelCount() - 1];
    };
    // Three presents at count 8 settle on a held frame; after `event` one more present must lock
    // exactly once and show the frame.
    auto drawnAgainAfter = [&](auto&& event) {
      for (int frame = 0; frame < 3; ++frame) PresentFrame(FrameBuffer, 8);
      std::size_t held = draws();
      event();
      PresentFrame(FrameBuffer, 8);
      return draws() == held + 1 && showsTheFrame();
    };
    FillFrameBuffer();
    // Count 7 six times: drawn and flipped once, then five waits for the vertical blank, each
    // counting as a flip of the capture.
    for (int frame = 0; frame < 6; ++frame) PresentFrame(FrameBuffer, 7);
    EXPECT_EQ(draws(), 1u);
    EXPECT_EQ(CallsStartingWith({"Flip"}).size(), 1u);
    EXPECT_EQ(CallsStartingWith({"WaitForVerticalBlank"}),
              Calls(5, CallText(PlatformCall::WaitForVerticalBlank, Hex{DDWAITVB_BLOCKBEGIN}, nullptr)));
    EXPECT_EQ(HeadlessFlipCount(), 6);
    EXPECT_TRUE(showsTheFrame());

    FrameBuffer[0] ^= 1;
    // A new count with a changed pixel draws at once.
    PresentFrame(FrameBuffer, 8);
    EXPECT_EQ(draws(), 2u);
    EXPECT_TRUE(showsTheFrame());

    EXPECT_TRUE(drawnAgainAfter([] { HeadlessLoseSurfaces(); })) << "into the restored surfaces";
    EXPECT_TRUE(drawnAgainAfter([] { HeadlessPost(WM_PAINT); })) << "when the window is to be painted";
    EXPECT_TRUE(drawnAgainAfter([] {
      HeadlessFocus(false);
      // A present while inactive, so the focus really returns before the next one.
      PresentFrame(FrameBuffer, 8);
      HeadlessFocus(true);
    })) << "on the return of the focus";
  }
}

TEST(PresentFrame, IdlesWhileInactiveButStillPumps) {
  ASSERT_EQ(Init({}), 1);
  HeadlessFocus(false);
  HeadlessPost(AnyMessage, 0, 0);
  // While inactive the pump still runs, emptying the queue, but the call only sleeps 1 ms instead
  // of drawing.
  EXPECT_EQ(PresentFrame(FrameBuffer), 1);
  EXPECT_EQ(HeadlessCalls().back(), CallText(PlatformCall::Sleep, 1u));
  EXPECT_TRUE(CallsStartingWith({"Restore", "Lock", "Flip"}).empty());
  EXPECT_EQ(HeadlessPendingMessages(), 0);

  HeadlessPost(WM_ACTIVATEAPP, 1);
  EXPECT_EQ(PresentFrame(FrameBuffer), 1);
  // WM_ACTIVATEAPP handled during the pump sets AppActive before the draw is decided.
  EXPECT_EQ(HeadlessFlipCount(), 1) << "activation during the pump draws in the same call";
}

TEST(PresentFrame, AFailedLockDropsTheFrameWithoutSleeping) {
  ASSERT_EQ(Init({.FailingCalls = {{PlatformCall::Lock, 0}}}), 1);
  // A refused Lock returns 0 at once: no Unlock, Flip or Sleep follows.
  EXPECT_EQ(PresentFrame(FrameBuffer), 0);
  EXPECT_TRUE(HeadlessCalls().back().starts_with("Lock("));
  EXPECT_EQ(PresentFrame(FrameBuffer), 1);
  EXPECT_EQ(HeadlessFlipCount(), 1);

  HeadlessLoseSurfaces();
  // Lost surfaces would fail the lock, so the result of 1 shows Restore ran first.
  EXPECT_EQ(PresentFrame(FrameBuffer), 1) << "the primary is restored before the lock";
  EXPECT_EQ(HeadlessFlipCount(), 2);
}

TEST(PresentFrame, FailuresOfRestoreUnlockAndFlipAreIgnored) {
  // Each of these is refused for every call; the frame still counts as presented and ends with
  // Sleep(0).
  ASSERT_EQ(Init({.FailingCalls = {PlatformCall::Restore, PlatformCall::Unlock, PlatformCall::Flip}}), 1);
  EXPECT_EQ(PresentFrame(FrameBuffer), 1);
  EXPECT_EQ(HeadlessCalls().back(), CallText(PlatformCall::Sleep, 0u));
}

TEST(PresentFrame, LeavesThreadMessagesAndEndsOnEscape) {
  ASSERT_EQ(Init({}), 1);
  // Posted to the thread, not the window; the pump peeks only for the window's messages, so
  // WM_QUIT stays queued.
  HeadlessPost(WM_QUIT, 0, 0, true);
  EXPECT_EQ(PresentFrame(FrameBuffer), 1);
  EXPECT_EQ(HeadlessPendingMessages(true), 1) << "a quit message is not taken from the queue";

  HeadlessPressKey(VK_ESCAPE);
  int flips = HeadlessFlipCount();
  // ExitProcess inside the pump ends the run before PresentFrame returns, so 0 comes back, not
  // 101.
  EXPECT_EQ(HeadlessRun([] { return PresentFrame(FrameBuffer) + 100; }), 0);
  EXPECT_EQ(HeadlessFlipCount(), flips) << "the process ends inside the pump";
}

}  // namespace
