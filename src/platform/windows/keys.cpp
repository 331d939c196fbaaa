// The key state on Windows, picshow's own as elsewhere: a latch of the presses and auto-repeats
// that reach the show's thread as key messages, and of the releases of the main mouse button.
// Every key message that the thread takes from its queue passes a message hook of the thread,
// whoever takes it; a query first takes the key messages still waiting, so that it answers for
// every press made before it, and puts them back for the message pump, which dispatches them to
// the window procedure as ever.
//
// The system's own "pressed since the last query" bit is shared by every program on the desktop
// (another program's query takes it) and counts presses made in any window; key messages go to
// the window with the keyboard focus alone, one for each press and one for each auto-repeat, at
// the keyboard delay and rate that the desktop is set to.
#include "platform/windows/windows_driver.h"  // first: the system's headers after <windows.h>

#include <windowsx.h>

#include <array>
#include <deque>
#include <optional>
#include <utility>

#include "platform/additions.h"

namespace {

struct KeyLatch {
  bool Pressed = false;
  bool Repeated = false;
};

struct Keyboard {
  HHOOK Hook = nullptr;
  std::array<KeyLatch, 256> Keys{};
  // The latest release of the main mouse button (a tap, on a touch screen) in the show window's
  // client area, which covers the screen: the display mode's pixels.
  std::optional<POINT> PointerPress;
  // Key messages that a query took into the latch and posted again, oldest first: the pump takes
  // them before any input that came later, since a queue hands out posted messages first.
  std::deque<MSG> PutBack;
};

Keyboard TheKeyboard;

bool IsKeyDown(UINT message) { return message == WM_KEYDOWN || message == WM_SYSKEYDOWN; }

bool IsPutBack(const MSG& message) {
  std::deque<MSG>& putBack = TheKeyboard.PutBack;
  if (putBack.empty()) return false;
  const MSG& oldest = putBack.front();
  if (oldest.hwnd != message.hwnd || oldest.message != message.message || oldest.wParam != message.wParam ||
      oldest.lParam != message.lParam) {
    return false;
  }
  putBack.pop_front();
  return true;
}

// Bit 30 of a key-down's lParam: the key was down before, so this is the auto-repeat.
void Latch(const MSG& message) {
  KeyLatch& key = TheKeyboard.Keys[message.wParam & 0xFF];
  if (message.lParam & (LPARAM(1) << 30)) key.Repeated = true;
  else key.Pressed = true;
}

LRESULT CALLBACK SeeTakenMessage(int code, WPARAM removed, LPARAM lParam) {
  const MSG& message = *reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && removed == PM_REMOVE && message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST &&
      !IsPutBack(message) && IsKeyDown(message.message)) {
    Latch(message);
  }
  if (code == HC_ACTION && removed == PM_REMOVE && message.message == WM_LBUTTONUP) {
    TheKeyboard.PointerPress = POINT{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
  }
  return CallNextHookEx(nullptr, code, removed, lParam);
}

void WatchTakenMessages() {
  if (!TheKeyboard.Hook) {
    TheKeyboard.Hook = SetWindowsHookExA(WH_GETMESSAGE, SeeTakenMessage, nullptr, GetCurrentThreadId());
  }
}

// The keyboard input waiting for the focus window, through the hook into the latch, then back
// into the queue behind the messages already posted.
void TakeWaitingKeys() {
  HWND focus = GetFocus();
  if (!focus) return;
  MSG message;
  while (PeekMessageA(&message, focus, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE | PM_QS_INPUT)) {
    if (PostMessageA(message.hwnd, message.message, message.wParam, message.lParam)) {
      TheKeyboard.PutBack.push_back(message);
    }
  }
}

}  // namespace

std::int16_t PicshowGetAsyncKeyState(int virtualKey) {
  WatchTakenMessages();
  TakeWaitingKeys();
  if (virtualKey < 0 || virtualKey >= int(TheKeyboard.Keys.size())) return 0;
  KeyLatch& key = TheKeyboard.Keys[std::size_t(virtualKey)];
  bool down = GetFocus() && (GetAsyncKeyState(virtualKey) & KeyIsDown);
  std::uint16_t state = (down ? KeyIsDown : 0) | (key.Pressed ? KeyWasPressed : 0) | (key.Repeated ? KeyRepeated : 0);
  key = {};
  return std::int16_t(state);
}

// A press reaches the latch when the message pump takes it, one frame after it was made at most.
bool GetPointerPress(int& x, int& y) {
  WatchTakenMessages();
  std::optional<POINT> press = std::exchange(TheKeyboard.PointerPress, std::nullopt);
  if (!press || !GetFocus()) return false;
  x = int(press->x), y = int(press->y);
  return true;
}
