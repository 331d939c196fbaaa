// The window system's rules, as every driver ships them: classes, the one window, the message
// queue, focus, modules, and the sound library's handling of its one module.
#include <gtest/gtest.h>

#include <vector>

#include "platform/additions.h"
#include "platform/headless.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "support/module_fixtures.h"

namespace {

// Kept global because Procedure is a plain function pointer and cannot capture; cleared in each
// SetUp.
std::vector<std::uint32_t> Received;  // the messages that Procedure saw, in order
// What Procedure answers to WM_NCCREATE: 0 refuses the creation. Reset to 1 in each SetUp so a
// refusing test does not leak into the next.
LRESULT NcCreateAnswer = 1;

// Records every message before answering, so the tests see the exact order of creation and
// destruction messages.
LRESULT Procedure(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  Received.push_back(message);
  if (message == WM_NCCREATE) return NcCreateAnswer;
  return DefWindowProcA(window, message, wParam, lParam);
}

// Registers the class each time and ignores the result, so a repeated registration does no harm;
// returns null while another window is open or when Procedure refuses WM_NCCREATE.
HWND OpenWindow() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = Procedure;
  windowClass.lpszClassName = "show";
  RegisterClassA(&windowClass);
  return CreateWindowExA(0, "show", "show", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

class WindowSystem : public ::testing::Test {
 protected:
  // Driver state and both globals go back to their starting values, so no test sees another's
  // messages, window or answer.
  void SetUp() override {
    HeadlessReset({});
    Received.clear();
    NcCreateAnswer = 1;
  }
};

TEST_F(WindowSystem, AClassNeedsANameAndAProcedure) {
  WNDCLASSA nameless{};
  nameless.lpfnWndProc = Procedure;
  EXPECT_EQ(RegisterClassA(&nameless), 0);
  WNDCLASSA withoutProcedure{};
  withoutProcedure.lpszClassName = "show";
  EXPECT_EQ(RegisterClassA(&withoutProcedure), 0);
  // Both registrations were refused, so no class "show" exists and the creation fails.
  EXPECT_EQ(CreateWindowExA(0, "show", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr)
      << "no class of that name was registered";
}

TEST_F(WindowSystem, OneWindowAtATimeWhichHearsItsCreationAndDestruction) {
  HWND window = OpenWindow();
  ASSERT_NE(window, nullptr);
  // Creation delivers WM_NCCREATE, then WM_CREATE, and nothing else.
  EXPECT_EQ(Received, (std::vector<std::uint32_t>{WM_NCCREATE, WM_CREATE}));
  EXPECT_EQ(OpenWindow(), nullptr) << "a second window while the first is open";
  EXPECT_EQ(DestroyWindow(window), 1);
  EXPECT_EQ(Received.back(), WM_DESTROY);
  // A handle already destroyed is refused with 0.
  EXPECT_EQ(DestroyWindow(window), 0) << "destroyed already";
  EXPECT_NE(OpenWindow(), nullptr) << "a new one once the first is gone";
}

TEST_F(WindowSystem, AProcedureThatRefusesCreationGetsNoWindow) {
  NcCreateAnswer = 0;
  EXPECT_EQ(OpenWindow(), nullptr);
  // A refused creation leaves no half-made window behind.
  EXPECT_FALSE(HeadlessWindowExists());
}

TEST_F(WindowSystem, TheDefaultHandlingOfACloseDestroysTheWindow) {
  HWND window = OpenWindow();
  // The default handling of WM_CLOSE returns 0 and destroys the window at once.
  EXPECT_EQ(DefWindowProcA(window, WM_CLOSE, 0, 0), 0);
  EXPECT_FALSE(HeadlessWindowExists());
}

TEST_F(WindowSystem, ThePumpFiltersByWindowAndRangeAndCanLeaveAMessage) {
  HWND window = OpenWindow();
  // The last argument posts WM_QUIT to the thread, not to the window: it later arrives with a null
  // hwnd and only for a null filter.
  HeadlessPost(WM_QUIT, 0, 0, true);
  HeadlessPost(0x0401, 1);
  HeadlessPost(0x0402, 2);
  MSG message{};
  // A range of 0x0402 to 0x0402 skips the earlier 0x0401; flags of 0 leave the message queued.
  EXPECT_EQ(PeekMessageA(&message, window, 0x0402, 0x0402, 0), 1);
  EXPECT_EQ(message.wParam, 2u);
  EXPECT_EQ(HeadlessPendingMessages(), 2) << "not removed";
  // A range of 0 to 0 means every message, taken in posting order, so 0x0401 comes before the
  // 0x0402 peeked above.
  EXPECT_EQ(PeekMessageA(&message, window, 0, 0, PM_REMOVE), 1);
  EXPECT_EQ(message.message, 0x0401u);
  EXPECT_EQ(PeekMessageA(&message, window, 0, 0, PM_REMOVE), 1);
  // Filtering on the window leaves the thread's WM_QUIT queued; the null filter below takes it.
  EXPECT_EQ(PeekMessageA(&message, window, 0, 0, PM_REMOVE), 0) << "the thread's message is not the window's";
  EXPECT_EQ(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE), 1);
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(message.hwnd, nullptr);
}

// Reads the result as unsigned 16 bits, so the flags compare without sign extension.
std::uint16_t KeyState(int virtualKey) { return std::uint16_t(GetAsyncKeyState(virtualKey)); }

TEST_F(WindowSystem, KeysAreDownWhileHeldPressedUntilAskedAndRepeatedByTheDesktop) {
  OpenWindow();
  HeadlessFocus(true);
  EXPECT_EQ(KeyState(VK_DOWN), 0);
  HeadlessPressKey(VK_DOWN);
  // A press and release between two queries shows only KeyWasPressed; the query clears that flag.
  EXPECT_EQ(KeyState(VK_DOWN), KeyWasPressed) << "pressed and released since the last query";
  EXPECT_EQ(KeyState(VK_DOWN), 0) << "the query took the press";
  HeadlessKeyDown(VK_UP);
  EXPECT_EQ(KeyState(VK_UP), KeyIsDown | KeyWasPressed);
  EXPECT_EQ(KeyState(VK_UP), KeyIsDown) << "held, not pressed again";
  // 500 ms matches the desktop's repeat delay, so the next query reports one repeat, and the query
  // after it reports none.
  Sleep(500);
  EXPECT_EQ(KeyState(VK_UP), KeyIsDown | KeyRepeated) << "the desktop's first auto-repeat";
  EXPECT_EQ(KeyState(VK_UP), KeyIsDown);
  HeadlessKeyUp(VK_UP);
  EXPECT_EQ(KeyState(VK_UP), 0);
  // Key codes outside the table, here -1 and 0x1000, read as up instead of failing.
  EXPECT_EQ(KeyState(-1), 0);
  EXPECT_EQ(KeyState(0x1000), 0);
}

TEST_F(WindowSystem, KeysCountOnlyWithTheFocusAndPressesAreNotReplayedWhenItComesBack) {
  OpenWindow();
  HeadlessPressKey(VK_DOWN);
  // A press made without the focus is dropped, not kept for later.
  EXPECT_EQ(KeyState(VK_DOWN), 0) << "no focus yet";
  HeadlessFocus(true);
  HeadlessPressKey(VK_SPACE);
  HeadlessFocus(true);
  EXPECT_EQ(KeyState(VK_SPACE), KeyWasPressed) << "news of a focus the window kept forgets nothing";
  HeadlessPressKey(VK_DOWN);
  HeadlessKeyDown(VK_UP);
  // Losing the focus drops pending presses and held keys: UP reads 0 below though no release was
  // sent here.
  HeadlessFocus(false);
  HeadlessPressKey(VK_DOWN);
  HeadlessFocus(true);
  EXPECT_EQ(KeyState(VK_DOWN), 0) << "pressed before the focus went and while it was away";
  EXPECT_EQ(KeyState(VK_UP), 0) << "its release went elsewhere";
}

TEST_F(WindowSystem, APointerPressIsTheLatestSinceAskedAndCountsOnlyWithTheFocus) {
  OpenWindow();
  int x = -1, y = -1;
  HeadlessPointerPress(1, 2);
  EXPECT_FALSE(GetPointerPress(x, y)) << "no focus yet";
  HeadlessFocus(true);
  HeadlessPointerPress(3, 4);
  // Only the latest press is kept: (3, 4) is replaced by (-5, 6), and a negative coordinate is
  // returned as it is.
  HeadlessPointerPress(-5, 6);
  ASSERT_TRUE(GetPointerPress(x, y));
  EXPECT_EQ(x, -5);
  EXPECT_EQ(y, 6);
  EXPECT_FALSE(GetPointerPress(x, y)) << "the question took it";
  HeadlessPointerPress(7, 8);
  HeadlessFocus(false);
  HeadlessFocus(true);
  // A press made before the focus went is dropped even after the focus comes back.
  EXPECT_FALSE(GetPointerPress(x, y)) << "made before the focus went";
}

// An inactive show waits for an event rather than waking a thousand times a second; the
// headless driver has no events to wait for, so its clock moves the whole wait.
TEST_F(WindowSystem, SleepWhileTheWindowIsInactiveWaitsUpToASixteenthOfASecond) {
  OpenWindow();
  struct {
    bool focused;
    std::uint32_t asked, slept;
  } cases[] = {{true, 1, 1}, {true, 0, 0}, {false, 1, 62}, {false, 100, 100}, {false, 0, 0}};
  for (const auto& c : cases) {
    HeadlessFocus(c.focused);
    MSG message;
    // Drains the focus news; until it is pumped, Sleep acts on the old focus.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {}  // the focus counts once pumped
    std::uint32_t before = GetTickCount();
    Sleep(c.asked);
    // The difference is exact because the headless clock advances only through Sleep here.
    EXPECT_EQ(GetTickCount() - before, c.slept) << "focused " << c.focused << ", Sleep(" << c.asked << ")";
  }
}

TEST_F(WindowSystem, OnlyTheSurfaceModuleAndItsEntryAreThere) {
  HMODULE module = LoadLibraryA("DDRAW.DLL");
  ASSERT_NE(module, nullptr) << "module names are case-blind";
  EXPECT_NE(GetProcAddress(module, "DirectDrawCreate"), nullptr);
  // DirectDrawCreate is the module's only export; DirectDrawCreateEx is not found.
  EXPECT_EQ(GetProcAddress(module, "DirectDrawCreateEx"), nullptr);
  // Any other module name is refused, here bass.dll.
  EXPECT_EQ(LoadLibraryA("bass.dll"), nullptr);
  EXPECT_EQ(FreeLibrary(module), 1);
}

// ---- the sound library's one module ----

class SoundLibrary : public ::testing::Test {
 protected:
  // A two-order song whose orders play rows of 10 ms, as the position checks below rely on;
  // written to a scratch path for each test.
  void SetUp() override { module_ = WriteSong(TestSong(1, 250, {0, 1}, {8, 8}), ScratchPath("sound.mo3")); }
  std::string module_;
};

TEST_F(SoundLibrary, OneModuleAtATimePlayedFromItsStartOnly) {
  HeadlessReset({});
  BASS_Init(-1, MusicOutputRate, 0, nullptr);
  std::uint32_t music = BASS_MusicLoad(0, module_.c_str(), 0, 0, 1);
  ASSERT_NE(music, 0u);
  EXPECT_EQ(BASS_MusicLoad(0, module_.c_str(), 0, 0, 1), 0u) << "a second module";
  // A first argument of 1 asks for a load from memory, which is refused even when the file is
  // valid.
  EXPECT_EQ(BASS_MusicLoad(1, module_.c_str(), 0, 0, 1), 0u) << "from memory";
  BASS_Start();
  // Play is refused at any position other than the start of order 0.
  EXPECT_EQ(BASS_MusicPlayEx(music, PackedPosition(1, 0), -1, 1), 0) << "only from the start";
  EXPECT_EQ(BASS_MusicPlayEx(music, 0, -1, 1), 1);
  Sleep(25);
  EXPECT_EQ(BASS_MusicPlayEx(music, 0, -1, 1), 1) << "playing already";
  // 25 ms at 10 ms a row is row 2 of order 0; a restart would have put the position back to row 0.
  EXPECT_EQ(BASS_ChannelGetPosition(music), PackedPosition(0, 2)) << "not started again: rows of 10 ms";
  // BASS_Free releases the module, so a load after the next BASS_Init succeeds where the second
  // load above was refused.
  BASS_Free();
  BASS_Init(-1, MusicOutputRate, 0, nullptr);
  EXPECT_NE(BASS_MusicLoad(0, module_.c_str(), 0, 0, 1), 0u) << "loaded again after the release";
  BASS_Free();
}

TEST_F(SoundLibrary, WithoutADeviceTheMusicGoesOnSilentlyOnTheClock) {
  HeadlessReset({.SoundServer = HeadlessSoundServer::Gone});
  ::testing::internal::CaptureStderr();
  // With no sound server, BASS_Init fails and says so in exactly one line of stderr.
  EXPECT_EQ(BASS_Init(-1, MusicOutputRate, 0, nullptr), 0);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  std::uint32_t music = BASS_MusicLoad(0, module_.c_str(), 0, 0, 1);
  BASS_Start();
  BASS_MusicPlayEx(music, 0, -1, 1);
  Sleep(95);
  // 95 ms: the eight rows of order 0 take 80 ms, and the 15 ms left reach row 1 of order 1.
  EXPECT_EQ(BASS_ChannelGetPosition(music), PackedPosition(1, 1)) << "eight rows of 10 ms, then order 1";
  BASS_Free();
}

}  // namespace
