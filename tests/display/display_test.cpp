#include "display/display.h"

#include <gtest/gtest.h>

#include "display/present.h"
#include "picture/frame_buffer.h"
#include "support/program_state.h"

namespace {

using Calls = std::vector<std::string>;

const Calls SurfaceCalls = {"LoadLibraryA", "GetProcAddress", "DirectDrawCreate", "RegisterClassA",
                            "CreateWindowExA", "SetCooperativeLevel", "SetDisplayMode",
                            "CreateSurface", "GetAttachedSurface", "GetPixelFormat"};

int Init(HeadlessConfig config) {
  config.RecordCalls = true;
  ResetAll(std::move(config));
  return InitDisplay(" ", 640, 480);
}

TEST(InitDisplay, TakesTheFirstOfEverythingOnAWillingDisplay) {
  ASSERT_EQ(Init({}), 1);
  EXPECT_EQ(CallsStartingWith(SurfaceCalls),
            (Calls{"LoadLibraryA(ddraw.dll)", "GetProcAddress(DirectDrawCreate)",
                   "DirectDrawCreate(null,null)", "RegisterClassA( )",
                   "CreateWindowExA(0x0,' ',' ',0x80000000,0,0,0,0,null,null,null,null)",
                   "SetCooperativeLevel(window,0x11)", "SetDisplayMode(640,480,32)",
                   "CreateSurface(" + std::to_string(sizeof(DDSURFACEDESC)) + ",0x21,2,0x4218,null)",
                   "GetAttachedSurface(0x4)", "GetPixelFormat(32)"}));
  EXPECT_EQ(ActiveRowConverter, &ConvertRowRgb32);
  EXPECT_EQ(DisplayWidth, 640);
  EXPECT_EQ(DisplayHeight, 480);
  EXPECT_EQ(DisplayWindowClass.lpfnWndProc, &WindowProc);
  EXPECT_NE(AppActive, 0u) << "activated when exclusive control was granted";
}

TEST(InitDisplay, FallsBackThroughDepthsAndChains) {
  HeadlessConfig config;
  config.AcceptedDepths = {24};
  config.GrantedBackBufferCounts = {1};
  ASSERT_EQ(Init(config), 1);
  EXPECT_EQ(CallsStartingWith({"SetDisplayMode", "CreateSurface"}),
            (Calls{"SetDisplayMode(640,480,32)", "SetDisplayMode(640,480,24)",
                   "CreateSurface(" + std::to_string(sizeof(DDSURFACEDESC)) + ",0x21,2,0x4218,null)",
                   "CreateSurface(" + std::to_string(sizeof(DDSURFACEDESC)) + ",0x21,1,0x4218,null)"}));
  EXPECT_EQ(ActiveRowConverter, &ConvertRowRgb24) << "chosen from the primary's format";
}

TEST(InitDisplay, FailsAtTheFirstStepThatFails) {
  struct Case {
    const char* name;
    HeadlessConfig config;
    bool windowCreated;
    const char* lastCall;
  };
  auto with = [](auto change) {
    HeadlessConfig config;
    change(config);
    return config;
  };
  const Case cases[] = {
      {"no module", with([](auto& c) { c.DirectDrawPresent = false; }), false, "LoadLibraryA(ddraw.dll)"},
      {"no entry", with([](auto& c) { c.DirectDrawCreatePresent = false; }), false,
       "GetProcAddress(DirectDrawCreate)"},
      {"creation fails", with([](auto& c) { c.DirectDrawCreateResult = DDERR_GENERIC; }), false,
       "DirectDrawCreate(null,null)"},
      {"exclusive refused", with([](auto& c) { c.FailingOperations = {"SetCooperativeLevel"}; }),
       true, "SetCooperativeLevel(window,0x11)"},
      {"no depth", with([](auto& c) { c.AcceptedDepths = {8}; }), true, "SetDisplayMode(640,480,16)"},
      {"no surface", with([](auto& c) { c.GrantedBackBufferCounts = {}; }), true, "CreateSurface"},
      {"lone primary", with([](auto& c) { c.GrantedBackBufferCounts = {0}; }), true,
       "GetAttachedSurface(0x4)"},
      {"no format", with([](auto& c) { c.FailingOperations = {"GetPixelFormat"}; }), true,
       "GetPixelFormat(32)"},
      {"not RGB", with([](auto& c) { c.Format = {32, 0, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0}; }), true,
       "GetPixelFormat(32)"},
      {"unsupported masks", with([](auto& c) { c.Format = {32, DDPF_RGB, 0, 32, 0xFF00, 0xFF0000, 0xFF, 0}; }),
       true, "GetPixelFormat(32)"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Init(c.config), 0) << c.name;
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
    EXPECT_EQ(HeadlessWindowExists(), c.windowCreated) << c.name;
    Calls calls = CallsStartingWith(SurfaceCalls);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().rfind(c.lastCall, 0), 0u) << c.name << ": " << calls.back();
    EXPECT_EQ(ActiveRowConverter, nullptr) << c.name;
    EXPECT_TRUE(CallsStartingWith({"Release", "FreeLibrary", "DestroyWindow"}).empty()) << c.name;
  }
}

TEST(WindowProc, HandlesItsFourMessagesAndPassesTheRestOn) {
  ASSERT_EQ(Init({}), 1);
  EXPECT_EQ(WindowProc(DisplayWindow, WM_ACTIVATEAPP, 0, 0), 0);
  EXPECT_EQ(AppActive, 0u);
  EXPECT_EQ(WindowProc(DisplayWindow, WM_ACTIVATEAPP, 0x12345, 0), 0);
  EXPECT_EQ(AppActive, 0x12345u) << "the whole wParam";
  EXPECT_EQ(WindowProc(DisplayWindow, WM_SETCURSOR, 0, 0), 0);
  EXPECT_EQ(WindowProc(DisplayWindow, WM_KEYDOWN, VK_SPACE, 0), 0);
  EXPECT_EQ(WindowProc(DisplayWindow, WM_KEYDOWN, 0x100 | VK_SPACE, 0), 0);
  EXPECT_EQ(WindowProc(DisplayWindow, 0x0113, 7, 9), HeadlessDefaultResult(0x0113));
  EXPECT_EQ(CallsStartingWith({"SetCursor", "DefWindowProcA"}),
            (Calls{"SetCursor(null)", "DefWindowProcA(0x113,0x7)"}));
}

TEST(WindowProc, EscapeAndCloseShutDownInOrderAndExitWithZero) {
  const Calls shutdown = {"Release(primary)", "RestoreDisplayMode()",
                          "SetCooperativeLevel(window,0x8)", "Release(display)", "DestroyWindow()",
                          "FreeLibrary()", "BASS_Free()", "ExitProcess(0)"};
  struct {
    std::uint32_t message;
    WPARAM wParam;
  } endings[] = {{WM_CLOSE, 0}, {WM_KEYDOWN, VK_ESCAPE}, {WM_KEYDOWN, 0x4500 | VK_ESCAPE}};
  for (const auto& ending : endings) {
    ASSERT_EQ(Init({}), 1);
    int exitCode = HeadlessRun([&] { return int(WindowProc(DisplayWindow, ending.message, ending.wParam, 0)); });
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(CallsStartingWith({"Release", "RestoreDisplayMode", "SetCooperativeLevel(window,0x8)",
                                 "DestroyWindow", "FreeLibrary", "BASS_Free", "ExitProcess"}),
              shutdown);
    EXPECT_EQ(PrimarySurface, nullptr);
    EXPECT_EQ(DirectDrawObject, nullptr);
    EXPECT_EQ(DirectDrawModule, nullptr);
    EXPECT_FALSE(HeadlessWindowExists());
  }
}

TEST(ShutdownDisplay, CopesWithWhatWasNeverSetUp) {
  ResetAll({.RecordCalls = true});
  ShutdownDisplay();
  EXPECT_EQ(CallsStartingWith({"Release", "RestoreDisplayMode", "SetCooperativeLevel", "DestroyWindow",
                               "FreeLibrary", "BASS_Free"}),
            (Calls{"DestroyWindow()", "BASS_Free()"}));
}

// ---- presentation ----

void FillFrameBuffer() {
  for (int i = 0; i < FramePixelCount; ++i) FrameBuffer[i] = std::uint32_t(i * 2654435761u) & 0xFFFFFF;
}

TEST(PresentFrame, ConvertsEveryRowAtThePitchAndLeavesThePaddingAlone) {
  struct {
    std::uint32_t depth;
    int padding;
  } cases[] = {{32, 0}, {32, 12}, {24, 5}, {16, 6}};
  for (const auto& c : cases) {
    HeadlessConfig config;
    config.AcceptedDepths = {c.depth};
    config.PitchPadding = c.padding;
    config.KeepFrames = true;
    ASSERT_EQ(Init(config), 1);
    FillFrameBuffer();
    EXPECT_EQ(PresentFrame(FrameBuffer), 1);
    ASSERT_EQ(HeadlessFrames().size(), 1u);
    const HeadlessFrame& frame = HeadlessFrames()[0];
    int rowBytes = 640 * int(c.depth / 8);
    EXPECT_EQ(frame.Pitch, rowBytes + c.padding);
    std::uint32_t keep = c.depth == 16 ? 0xF8FCF8 : 0xFFFFFF;  // what 5-6-5 keeps of a pixel
    for (int y : {0, 1, 240, 479}) {
      for (int x : {0, 1, 333, 639}) {
        EXPECT_EQ(HeadlessPixel(frame, x, y), FrameBuffer[y * 640 + x] & keep)
            << c.depth << " bits at " << x << "," << y;
      }
      for (int b = rowBytes; b < frame.Pitch; ++b) {
        EXPECT_EQ(frame.Bytes[std::size_t(y) * frame.Pitch + b], 0xA5) << "padding of row " << y;
      }
    }
  }
}

TEST(PresentFrame, OrderOfCallsOnAShownFrame) {
  ASSERT_EQ(Init({}), 1);
  HeadlessPost(0x0401, 0, 0);
  std::size_t before = HeadlessCalls().size();
  EXPECT_EQ(PresentFrame(FrameBuffer), 1);
  Calls calls(HeadlessCalls().begin() + before, HeadlessCalls().end());
  EXPECT_EQ(calls, (Calls{"PeekMessageA(window,0,0,1)", "TranslateMessage(0x401)",
                          "DispatchMessageA(0x401)", "DefWindowProcA(0x401,0x0)",
                          "PeekMessageA(window,0,0,1)", "Restore()",
                          "Lock(null," + std::to_string(sizeof(DDSURFACEDESC)) + ",0x1,null)",
                          "Unlock(locked)", "Flip(null,0x1)", "Sleep(0)"}));
}

TEST(PresentFrame, IdlesWhileInactiveButStillPumps) {
  ASSERT_EQ(Init({.ActivateOnExclusive = 0}), 1);
  HeadlessPost(0x0401, 0, 0);
  std::size_t before = HeadlessCalls().size();
  EXPECT_EQ(PresentFrame(FrameBuffer), 1);
  Calls calls(HeadlessCalls().begin() + before, HeadlessCalls().end());
  EXPECT_EQ(calls.back(), "Sleep(1)");
  EXPECT_TRUE(CallsStartingWith({"Restore", "Lock", "Flip"}).empty());
  EXPECT_EQ(HeadlessPendingMessages(), 0);

  HeadlessPost(WM_ACTIVATEAPP, 1);
  EXPECT_EQ(PresentFrame(FrameBuffer), 1);
  EXPECT_EQ(HeadlessFlipCount(), 1) << "activation during the pump draws in the same call";
}

TEST(PresentFrame, AFailedLockDropsTheFrameWithoutSleeping) {
  ASSERT_EQ(Init({.FailingLocks = {0}}), 1);
  std::size_t before = HeadlessCalls().size();
  EXPECT_EQ(PresentFrame(FrameBuffer), 0);
  Calls calls(HeadlessCalls().begin() + before, HeadlessCalls().end());
  EXPECT_EQ(calls.back().rfind("Lock(", 0), 0u);
  EXPECT_EQ(PresentFrame(FrameBuffer), 1);
  EXPECT_EQ(HeadlessFlipCount(), 1);

  HeadlessLoseSurfaces();
  EXPECT_EQ(PresentFrame(FrameBuffer), 1) << "the primary is restored before the lock";
  EXPECT_EQ(HeadlessFlipCount(), 2);
}

TEST(PresentFrame, FailuresOfRestoreUnlockAndFlipAreIgnored) {
  ASSERT_EQ(Init({.FailingOperations = {"Restore", "Unlock", "Flip"}}), 1);
  EXPECT_EQ(PresentFrame(FrameBuffer), 1);
  EXPECT_EQ(HeadlessCalls().back(), "Sleep(0)");
}

TEST(PresentFrame, LeavesThreadMessagesAndEndsOnEscape) {
  ASSERT_EQ(Init({}), 1);
  HeadlessPost(WM_QUIT, 0, 0, true);
  EXPECT_EQ(PresentFrame(FrameBuffer), 1);
  EXPECT_EQ(HeadlessPendingMessages(true), 1) << "a quit message is not taken from the queue";

  HeadlessPressKey(VK_ESCAPE);
  int flips = HeadlessFlipCount();
  EXPECT_EQ(HeadlessRun([] { return PresentFrame(FrameBuffer) + 100; }), 0);
  EXPECT_EQ(HeadlessFlipCount(), flips) << "the process ends inside the pump";
}

}  // namespace
