// The Windows driver: the clock, picshow's own GetLastErrorText over the system's last error,
// and picshow's start and end.
#include <string>

#include "platform/additions.h"
#include "platform/core/window_system.h"
#include "platform/windows/windows_driver.h"

namespace {

// The system's one-line text for an error code, "" when it has none.
std::string SystemText(unsigned long code) {
  char text[256] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ')) --length;
  return std::string(text, length);
}

int ChosenWidth = 0, ChosenHeight = 0;  // --size WxH; 0 when not given

}  // namespace

double DriverSeconds() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return double(counter.QuadPart) / double(frequency.QuadPart);
}

// --size's choice, else the desktop's mode, in the screen's own pixels whatever the desktop's
// scaling.
bool GetScreenSize(int& width, int& height) {
  if (ChosenWidth > 0) {
    width = ChosenWidth, height = ChosenHeight;
    return true;
  }
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) || mode.dmPelsWidth == 0) return false;
  width = int(mode.dmPelsWidth), height = int(mode.dmPelsHeight);
  return true;
}

// The system's surfaces are lent by DirectDraw for each lock: a frame takes the heap's memory.
void* AllocateScreenFrame(std::size_t) { return nullptr; }
bool FreeScreenFrame(void*) { return false; }

const char* GetLastErrorText() {
  static std::string text;
  DWORD code = GetLastError();
  text = code ? SystemText(code) : "";
  return text.c_str();
}

// The system keeps the key state that the show reads (GetAsyncKeyState) apart from the queue: the
// waiting thread may hand every message to the window procedure, as the message pump does.
void AnswerQuitRequests() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// The system's window is the full screen alone (no --window), and its keys are the show's.
const std::vector<CommandOption> DriverOptions = {SizeOption};
const std::string_view DriverKeysHelp;

bool DriverStartProgram(const CommandLine& options) {
  std::string ignored;  // core's main has checked the size
  ParseFrameSize(options.Value(SizeOption.Name), ChosenWidth, ChosenHeight, ignored);
  return true;
}

int DriverEndProgram(int code) { return code; }
