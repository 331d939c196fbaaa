// The window system, once for every driver: window classes, the one show window, its message
// queue and dispatch, the keyboard latch, the clock, run-time modules and process exit.
#include "platform/core/window_system.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <strings.h>

#include "platform/additions.h"
#include "platform/core/boundary.h"
#include "platform/core/surfaces.h"
#include "platform/driver_events.h"
#include "platform/driver_screen.h"

// An HWND points at this record: the code reads Procedure and Destroyed through the handle.
struct WindowRecord {
  WNDPROC Procedure = nullptr;
  bool Destroyed = false;
};
// Holds nothing; only its address is used, as the single module handle LoadLibraryA gives out.
struct ModuleRecord {};

namespace {

// Down follows the key's presses and releases. The two SinceQuery flags stay set until
// GetAsyncKeyState reads the key, so a press released between two queries still shows.
struct KeyLatch {
  bool Down = false;
  bool PressedSinceQuery = false;
  bool RepeatedSinceQuery = false;
};

struct WindowSystem {
  std::map<std::string, WNDPROC> Classes;
  std::unique_ptr<WindowRecord> Window;  // the show window; a destroyed one stays until the next
  std::deque<MSG> Posted;                // for the window, or for the thread (hwnd null)
  std::deque<MSG> Sent;                  // delivered straight to the window procedure
  std::deque<DriverEvent> Queued;        // events of the platform's own making, before the driver's
  std::array<KeyLatch, 256> Keys{};
  std::optional<DriverEvent> PointerPress;  // the latest since the show's last question
  // Gates key and pointer presses; Sleep also uses it to wait for events while the window is in
  // the background.
  bool Focused = false;
  std::string LastFailure;
  ModuleRecord DirectDrawModule;
};

WindowSystem& System() {
  static WindowSystem system;
  return system;
}

// A message for a destroyed or unknown window, or for a window without a procedure, is dropped
// with the answer 0.
LRESULT CallProcedure(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (!IsLiveWindow(window) || !window->Procedure) return 0;
  return window->Procedure(window, message, wParam, lParam);
}

void SendLater(std::uint32_t message, WPARAM wParam) {
  // Addressed to the current window record, even a destroyed one or none; CallProcedure drops it
  // at delivery in that case.
  System().Sent.push_back({System().Window.get(), message, wParam, 0});
}

KeyLatch* LatchOf(int virtualKey) {
  // Key 0 and codes of 256 or more get no latch, so they are ignored and GetAsyncKeyState answers
  // 0 for them.
  if (virtualKey <= 0 || virtualKey >= int(System().Keys.size())) return nullptr;
  return &System().Keys[std::size_t(virtualKey)];
}

// Keys count only while the show window has the focus.
void TakeKeyDown(const DriverEvent& event) {
  KeyLatch* key = LatchOf(event.VirtualKey);
  if (!key || !System().Focused) return;
  if (event.Repeat) key->RepeatedSinceQuery = true;
  else key->PressedSinceQuery = true;
  key->Down = true;
  // As a keyboard does: bit 30 of lParam tells an auto-repeat of a key that was already down.
  PostToWindow(WM_KEYDOWN, WPARAM(event.VirtualKey), LPARAM(event.Repeat ? 1 << 30 : 0) | 1);
}

// Presses made before the focus came back are not replayed; keys held when it went are up, as
// their release goes to another window. A desktop may repeat the news of a focus the window
// has kept (a restore, a raise): that changes nothing, so presses made meanwhile still count.
void TakeFocus(bool focused) {
  if (focused == System().Focused) return;
  System().Focused = focused;
  // Gaining focus keeps Down and clears both query flags; losing it clears everything.
  for (KeyLatch& key : System().Keys) key = focused ? KeyLatch{key.Down} : KeyLatch{};
  System().PointerPress.reset();
  // Queued on Sent, so the window procedure sees it at the next DeliverSentMessages, not during
  // this call.
  SendLater(WM_ACTIVATEAPP, focused ? 1 : 0);
}

void TakeEvent(const DriverEvent& event) {
  switch (event.Type) {
    case DriverEventType::KeyDown: TakeKeyDown(event); break;
    case DriverEventType::KeyUp:
      if (KeyLatch* key = LatchOf(event.VirtualKey)) key->Down = false;
      break;
    case DriverEventType::FocusGained: TakeFocus(true); break;
    case DriverEventType::FocusLost: TakeFocus(false); break;
    case DriverEventType::CloseRequested: PostToWindow(WM_CLOSE, 0, 0); break;
    case DriverEventType::PointerMoved: SendLater(WM_SETCURSOR, 0); break;
    case DriverEventType::PointerPressed:
      // Presses while unfocused are dropped, and a newer press replaces an unread one.
      if (System().Focused) System().PointerPress = event;
      break;
    case DriverEventType::ScreenLost: MarkScreenLost(); break;
  }
}

bool Matches(const MSG& message, HWND window, std::uint32_t first, std::uint32_t last) {
  // A range of 0 to 0 takes every message; a null window takes messages for the window and for the
  // thread alike.
  bool inRange = (first == 0 && last == 0) || (message.message >= first && message.message <= last);
  return (window ? message.hwnd == window : true) && inRange;
}

}  // namespace

// ---- for the rest of the platform layer ----

void TakeDriverEvents() {
  // The platform's own events go first, so TakeScreen's FocusGained is taken before anything the
  // driver reports after it.
  for (auto& queued = System().Queued; !queued.empty();) {
    DriverEvent event = queued.front();
    queued.pop_front();
    TakeEvent(event);
  }
  DriverEvent event{};
  while (DriverPollEvent(event)) TakeEvent(event);
}

void QueueDriverEvent(const DriverEvent& event) { System().Queued.push_back(event); }

void AnswerQuitRequests() {
  if (!ShowWindowExists()) return;
  TakeDriverEvents();
  auto& posted = System().Posted;
  // Only the earliest WM_CLOSE, or Escape key press, is taken out and handed straight to the
  // procedure; every other posted message keeps its place.
  auto quit = std::find_if(posted.begin(), posted.end(), [](const MSG& message) {
    return message.message == WM_CLOSE || (message.message == WM_KEYDOWN && (message.wParam & 0xFF) == VK_ESCAPE);
  });
  if (quit == posted.end()) return;
  MSG message = *quit;
  posted.erase(quit);
  CallProcedure(message.hwnd, message.message, message.wParam, message.lParam);
}

void DeliverSentMessages() {
  while (!System().Sent.empty()) {
    MSG message = System().Sent.front();
    System().Sent.pop_front();
    CallProcedure(message.hwnd, message.message, message.wParam, message.lParam);
  }
}

void PostToWindow(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  // Dropped when there is no live window, so posts after DestroyWindow go nowhere.
  if (ShowWindowExists()) System().Posted.push_back({System().Window.get(), message, wParam, lParam});
}

void PostToThread(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  System().Posted.push_back({nullptr, message, wParam, lParam});
}

int PendingMessages(bool toThread) {
  int count = 0;
  // Thread messages are the ones with a null window; toThread picks which kind is counted.
  for (const MSG& message : System().Posted) count += (message.hwnd == nullptr) == toThread;
  return count;
}

// A destroyed record stays until CreateWindowExA replaces it, so its handle still compares equal
// but is no longer live.
bool IsLiveWindow(HWND window) { return window && window == System().Window.get() && !window->Destroyed; }
bool ShowWindowExists() { return IsLiveWindow(System().Window.get()); }

void NoteFailure(const std::string& reason) { System().LastFailure = reason; }
void NoteDriverFailure(const std::string& what) { NoteFailure(what + ": " + DriverLastError()); }

void ResetWindowSystem() { System() = WindowSystem{}; }

// ---- the calls ----

std::uint16_t RegisterClassA(const WNDCLASSA* windowClass) {
  const char* name = windowClass ? windowClass->lpszClassName : nullptr;
  if (CallVerdict verdict = Enter(PlatformCall::RegisterClassA, name); verdict.Decided()) {
    return verdict.Or<std::uint16_t>(0);
  }
  if (!name || !windowClass->lpfnWndProc) {
    NoteFailure("a window class needs a name and a procedure");
    return 0;
  }
  System().Classes[name] = windowClass->lpfnWndProc;
  // The class count serves as the answer. A name registered again replaces its procedure without
  // adding a class: registering A, B and then A again answers 1, 2, 2.
  return std::uint16_t(System().Classes.size());
}

HWND CreateWindowExA(std::uint32_t exStyle, const char* className, const char* title,
                     std::uint32_t style, int x, int y, int width, int height, HWND parent,
                     void* menu, void* instance, void* param) {
  if (Enter(PlatformCall::CreateWindowExA, Hex{exStyle}, className, title, Hex{style}, x, y, width,
            height, parent, menu, instance, param).Decided()) {
    return nullptr;
  }
  WindowSystem& system = System();
  auto found = className ? system.Classes.find(className) : system.Classes.end();
  if (found == system.Classes.end()) {
    NoteFailure("no window class of that name");
    return nullptr;
  }
  // Only one live window at a time; a destroyed one may be replaced.
  if (ShowWindowExists()) {
    NoteFailure("there is one show window, and it is open");
    return nullptr;
  }
  if (!DriverOpenWindow(title ? title : "")) {
    NoteDriverFailure("no window");
    return nullptr;
  }
  system.Window = std::make_unique<WindowRecord>(WindowRecord{found->second});
  HWND window = system.Window.get();
  // The window is refused when WM_NCCREATE answers 0 or WM_CREATE answers -1; it is then
  // destroyed, which still sends WM_DESTROY to the procedure.
  if (!CallProcedure(window, WM_NCCREATE, 0, 0) || CallProcedure(window, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(window);
    NoteFailure("the window procedure refused the window");
    return nullptr;
  }
  return window;
}

LRESULT DefWindowProcA(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (CallVerdict verdict = Enter(PlatformCall::DefWindowProcA, window, Hex{message}, Hex{wParam}, lParam);
      verdict.Decided()) {
    return verdict.Or<LRESULT>(0);
  }
  // WM_NCCREATE answers 1 so creation goes on; WM_CLOSE destroys the window, and every other
  // message answers 0.
  if (message == WM_NCCREATE) return 1;
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  // A non-null cursor shows the pointer and null hides it. No previous cursor is ever reported.
  if (!Enter(PlatformCall::SetCursor, cursor).Decided()) DriverShowCursor(cursor != nullptr);
  return nullptr;
}

int DestroyWindow(HWND window) {
  if (CallVerdict verdict = Enter(PlatformCall::DestroyWindow, window); verdict.Decided()) return verdict.Or(0);
  if (!IsLiveWindow(window)) {
    NoteFailure("no such window");
    return 0;
  }
  // WM_DESTROY is sent before the window is marked destroyed, because CallProcedure skips
  // destroyed windows.
  CallProcedure(window, WM_DESTROY, 0, 0);
  window->Destroyed = true;
  DriverCloseWindow();
  return 1;
}

int PeekMessageA(MSG* message, HWND window, std::uint32_t first, std::uint32_t last, std::uint32_t remove) {
  if (CallVerdict verdict = Enter(PlatformCall::PeekMessageA, window, first, last, remove); verdict.Decided()) {
    return verdict.Or(0);
  }
  TakeDriverEvents();
  DeliverSentMessages();
  auto& posted = System().Posted;
  // The first match in posting order is returned. Without PM_REMOVE it stays for the next peek.
  for (auto it = posted.begin(); it != posted.end(); ++it) {
    if (!Matches(*it, window, first, last)) continue;
    *message = *it;
    if (remove & PM_REMOVE) posted.erase(it);
    return 1;
  }
  return 0;
}

int TranslateMessage(const MSG* message) {
  Enter(PlatformCall::TranslateMessage, Hex{message->message});
  return 0;  // no character messages: nothing here reads them
}

LRESULT DispatchMessageA(const MSG* message) {
  if (CallVerdict verdict = Enter(PlatformCall::DispatchMessageA, Hex{message->message}); verdict.Decided()) {
    return verdict.Or<LRESULT>(0);
  }
  return CallProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}

void Sleep(std::uint32_t milliseconds) {
  if (Enter(PlatformCall::Sleep, milliseconds).Decided()) return;
  // A nonzero wait, while the live window is in the background, becomes a wait for events of at
  // least InactiveWaitMs. If platform events are already queued, it returns at once so they are
  // taken. Sleep(0) and foreground waits go to DriverSleep.
  bool idle = milliseconds > 0 && ShowWindowExists() && !System().Focused;
  if (!idle) return DriverSleep(milliseconds);
  if (System().Queued.empty()) DriverWaitForEvent(std::max(milliseconds, InactiveWaitMs));
}

std::int16_t GetAsyncKeyState(int virtualKey) {
  if (CallVerdict verdict = Enter(PlatformCall::GetAsyncKeyState, Hex{std::uint32_t(virtualKey)});
      verdict.Decided()) {
    return verdict.Or<std::int16_t>(0);
  }
  TakeDriverEvents();
  KeyLatch* key = LatchOf(virtualKey);
  if (!key) return 0;
  std::uint16_t state = (key->Down ? KeyIsDown : 0) | (key->PressedSinceQuery ? KeyWasPressed : 0) |
                        (key->RepeatedSinceQuery ? KeyRepeated : 0);
  // Reading clears the press and repeat flags but not Down, so a held key keeps reporting
  // KeyIsDown.
  key->PressedSinceQuery = key->RepeatedSinceQuery = false;
  return std::int16_t(state);
}

bool GetPointerPress(int& x, int& y) {
  if (CallVerdict verdict = Enter(PlatformCall::GetPointerPress); verdict.Decided()) return verdict.Or(false);
  TakeDriverEvents();
  std::optional<DriverEvent>& press = System().PointerPress;
  if (!press) return false;
  x = press->X, y = press->Y;
  // Each press is answered once; a second call finds none until another press arrives.
  press.reset();
  return true;
}

std::uint32_t GetTickCount() {
  if (CallVerdict verdict = Enter(PlatformCall::GetTickCount); verdict.Decided()) return verdict.Or(0u);
  return DriverTicks();
}

HWND GetForegroundWindow() {
  if (Enter(PlatformCall::GetForegroundWindow).Decided()) return nullptr;
  // The window counts as foreground only while it is live and has the focus.
  return ShowWindowExists() && System().Focused ? System().Window.get() : nullptr;
}

const char* GetLastErrorText() {
  Enter(PlatformCall::GetLastErrorText);
  return System().LastFailure.c_str();
}

HMODULE LoadLibraryA(const char* name) {
  if (Enter(PlatformCall::LoadLibraryA, name).Decided()) return nullptr;
  // The module name is matched without regard to case, so "DDRAW.DLL" also loads; entry names
  // below are matched exactly.
  if (!name || strcasecmp(name, "ddraw.dll") != 0) {
    NoteFailure(std::string("no module ") + (name ? name : "(null)"));
    return nullptr;
  }
  return &System().DirectDrawModule;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (Enter(PlatformCall::GetProcAddress, name).Decided()) return nullptr;
  if (module != &System().DirectDrawModule || !name || std::strcmp(name, "DirectDrawCreate") != 0) {
    NoteFailure(std::string("no entry ") + (name ? name : "(null)"));
    return nullptr;
  }
  // The single entry is CreateDirectDraw; a caller must cast the FARPROC back to that function's
  // type before calling it.
  return reinterpret_cast<FARPROC>(&CreateDirectDraw);
}

int FreeLibrary(HMODULE module) {
  if (CallVerdict verdict = Enter(PlatformCall::FreeLibrary, module); verdict.Decided()) return verdict.Or(0);
  // Answers 1 only for the handle LoadLibraryA gives out, and 0 for anything else.
  return module == &System().DirectDrawModule;
}

void ExitProcess(std::uint32_t exitCode) {
  // The verdict is not consulted: the process always ends through DriverExit with the given code.
  Enter(PlatformCall::ExitProcess, exitCode);
  DriverExit(int(exitCode));
}
