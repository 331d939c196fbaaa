// Window system: the show window and its messages, keyboard state, the millisecond clock,
// run-time modules and process exit. Implemented once, in core/window_system.cpp, over the
// driver that the program is linked with (driver.h). On Windows it is the system's own, and
// this header gives the show the system's declarations instead, but for two calls that are
// picshow's own there too (windows/keys.cpp, windows/sleep.cpp).
//
// Conventions for this header: handles are opaque pointers and null means "none"; calls that
// report success return nonzero for success and 0 for failure.
#pragma once
#include <cstdint>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max stay usable
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

// The show's code calls these by the system's names; the platform layer's own files see the
// system's calls. GetAsyncKeyState answers from the show window's own key messages, so that no
// other program's query takes a press, no press made in another window counts, and the desktop's
// auto-repeat sets KeyRepeated (additions.h). Sleep(0), the yield after a shown frame, also keeps
// the frames to the display's refresh rate where the flip does not wait for it; a longer Sleep,
// while the show is inactive, waits for the next message as long as elsewhere (window_system.cpp).
std::int16_t PicshowGetAsyncKeyState(int virtualKey);
void PicshowSleep(std::uint32_t milliseconds);
#ifndef PICSHOW_PLATFORM_INTERNALS
#define GetAsyncKeyState PicshowGetAsyncKeyState
#define Sleep PicshowSleep
#endif
#else

// The calling convention of the program's entry and of window procedures: Windows' own on
// 32-bit x86, the compiler's default elsewhere.
#define WINAPI
#define CALLBACK

struct WindowRecord;
struct ModuleRecord;
using HWND = WindowRecord*;
using HMODULE = ModuleRecord*;
using HCURSOR = void*;
using HINSTANCE = void*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using WNDPROC = LRESULT(CALLBACK*)(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
using FARPROC = void (*)();  // an entry of a run-time module; cast to its real type before calling

struct WNDCLASSA {
  std::uint32_t style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  void* hInstance;
  void* hIcon;
  HCURSOR hCursor;
  void* hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct MSG {
  HWND hwnd;  // null for a message posted to the thread rather than to a window
  std::uint32_t message;
  WPARAM wParam;
  LPARAM lParam;
};

constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr std::uint32_t WM_SETCURSOR = 0x0020;
constexpr std::uint32_t WM_NCCREATE = 0x0081;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t PM_REMOVE = 1;

constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;  // Page Up
constexpr int VK_NEXT = 0x22;   // Page Down
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;

// The program's entry, defined by the program: the host's process start-up calls it once and
// ends the process with its result.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, char* commandLine, int showCommand);

// Display set-up registers the show window's class once; the result is an atom, 0 on failure.
std::uint16_t RegisterClassA(const WNDCLASSA* windowClass);
// Display set-up creates the one show window; messages for it go to its class's procedure,
// starting with WM_NCCREATE and WM_CREATE during the call.
HWND CreateWindowExA(std::uint32_t exStyle, const char* className, const char* title,
                     std::uint32_t style, int x, int y, int width, int height, HWND parent,
                     void* menu, void* instance, void* param);
// The window procedure hands every message it does not handle here, for the default handling:
// WM_NCCREATE answers 1 (go on creating), WM_CLOSE destroys the window, the rest answer 0.
LRESULT DefWindowProcA(HWND window, std::uint32_t message, WPARAM wParam, LPARAM lParam);
// The window procedure hides the pointer with a null cursor; returns the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
// Display shutdown destroys the show window (its procedure gets WM_DESTROY); 0 for a window
// that is not there.
int DestroyWindow(HWND window);

// The frame's message pump: moves the next message for `window` (all windows when null)
// into `message`; nonzero when one was there. Messages posted to the thread match only a
// null filter. `first`/`last` of 0, 0 mean every message.
int PeekMessageA(MSG* message, HWND window, std::uint32_t first, std::uint32_t last,
                 std::uint32_t remove);
// The message pump translates each message before dispatching it.
int TranslateMessage(const MSG* message);
// The message pump runs the window procedure of the message's window and returns its result.
LRESULT DispatchMessageA(const MSG* message);
// Presentation gives up the processor: 0 for the rest of the time slice, else milliseconds.
void Sleep(std::uint32_t milliseconds);

// The show polls keys once per frame; the bits of the answer are in additions.h. Keys count
// only while the show window has the focus.
std::int16_t GetAsyncKeyState(int virtualKey);
// The show clock: milliseconds since an arbitrary start, wrapping modulo 2^32.
std::uint32_t GetTickCount();
// Music set-up hands the foreground window to the sound library.
HWND GetForegroundWindow();

// Display set-up binds the surface API at run time: a module by name, null when absent.
HMODULE LoadLibraryA(const char* name);
// An entry of a loaded module by name, null when it has none.
FARPROC GetProcAddress(HMODULE module, const char* name);
// Display shutdown unloads the module.
int FreeLibrary(HMODULE module);
// The window procedure ends the process with this exit code after shutdown; never returns.
[[noreturn]] void ExitProcess(std::uint32_t exitCode);

#endif  // _WIN32
