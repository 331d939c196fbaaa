// Sleep on Windows, picshow's own as elsewhere. The show yields with Sleep(0) after each frame
// (flipped, or left on show after a wait for the vertical blank) and sleeps 1 ms a pass while it
// is inactive. A flip or a wait that waits for the display's refresh paces the frames by itself;
// one that does not (Wine's return at once) would let the loop spin as fast as the processor
// goes, so the yield also waits out the rest of a refresh period since the frame before. While the show is inactive the thread waits for its next message instead, up to
// InactiveWaitMs, as the other platforms do.
//
// Each pass also looks after the show window: under Wine another X client can destroy the X
// window behind it (`xdotool windowclose`, a window manager's kill), which Wine does not tell the
// window. It only drops its own record of that X window, a property of the window; when it goes,
// the window is sent the close request that its destruction means on the other platforms. On
// Windows no other program can destroy the show's window.
#include "platform/windows/windows_driver.h"  // first: the system's headers after <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <cmath>

#include "platform/core/window_system.h"

namespace {

constexpr double DefaultRefreshHz = 60;  // where the display does not say
constexpr const char* WineXWindowProperty = "__wine_x11_whole_window";

struct Pacing {
  bool Running = false;  // a shown frame came last: the next waits for the refresh period
  double Period = 1 / DefaultRefreshHz;
  double LastFrame = 0;
  bool FineTimer = false;  // sleeps end within a millisecond, not on the default 15.6 ms tick
};

Pacing ThePacing;
HWND WatchedWindow = nullptr;

// Read whenever frames start to be shown, as the show's display mode may have changed meanwhile.
double RefreshPeriod() {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  bool known = EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1;
  return 1 / (known ? double(mode.dmDisplayFrequency) : DefaultRefreshHz);
}

void WaitForRefresh() {
  Pacing& pacing = ThePacing;
  double now = DriverSeconds();
  if (!pacing.Running) {
    if (!pacing.FineTimer) pacing.FineTimer = timeBeginPeriod(1) == TIMERR_NOERROR;
    pacing.Running = true;
    pacing.Period = RefreshPeriod();
    pacing.LastFrame = now;
    return;
  }
  double earliest = pacing.LastFrame + pacing.Period;
  if (now < earliest) {
    Sleep(DWORD(std::ceil((earliest - now) * 1000)));
    now = std::max(DriverSeconds(), earliest);
  }
  pacing.LastFrame = now;
}

bool UnderWine() {
  static bool wine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

BOOL CALLBACK WatchIfShown(HWND window, LPARAM) {
  if (!IsWindowVisible(window) || !GetPropA(window, WineXWindowProperty)) return TRUE;
  WatchedWindow = window;
  return FALSE;
}

void LookAfterShowWindow() {
  if (!UnderWine()) return;
  if (!WatchedWindow) {
    EnumThreadWindows(GetCurrentThreadId(), WatchIfShown, 0);
  } else if (!GetPropA(WatchedWindow, WineXWindowProperty)) {
    PostMessageA(WatchedWindow, WM_CLOSE, 0, 0);
    WatchedWindow = nullptr;
  }
}

}  // namespace

void PicshowSleep(std::uint32_t milliseconds) {
  LookAfterShowWindow();
  if (milliseconds == 0) {
    WaitForRefresh();
    return;
  }
  ThePacing.Running = false;
  if (GetFocus()) {
    Sleep(milliseconds);
  } else {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, std::max(milliseconds, InactiveWaitMs), QS_ALLINPUT);
  }
}
