// The Windows driver: the clock, the reason of the latest failure, picshow's own
// GetLastErrorText over the system's last error, and the program's start.
#include <cstdio>
#include <string>

#include "platform/additions.h"
#include "platform/command_line.h"
#include "platform/windows/windows_driver.h"

namespace {

std::string LastError;

// The system's one-line text for an error code, "" when it has none.
std::string SystemText(unsigned long code) {
  char text[256] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ')) --length;
  return std::string(text, length);
}

}  // namespace

void NoteWindowsFailure(const std::string& reason) { LastError = reason; }

double DriverSeconds() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return double(counter.QuadPart) / double(frequency.QuadPart);
}

const char* DriverLastError() { return LastError.c_str(); }

const char* GetLastErrorText() {
  static std::string text;
  DWORD code = GetLastError();
  text = code ? SystemText(code) : "";
  return text.c_str();
}

// The Windows build reads picshow's command line itself, so that --data works as elsewhere.
int main(int argc, char** argv) {
  const CommandLineSpec spec{
      .Program = "picshow",
      .About = "A full-screen picture show with tracker music.",
      .Options = {DataFolderOption},
      .Details = "Keys: Space opens the menu, Up and Down move its marker, Enter opens a picture and\n"
                 "goes back, Escape quits.\n",
  };
  CommandLine options = ReadCommandLine(spec, argc, argv);
  if (options.ExitCode >= 0) return ReplyToCommandLine(options);
  if (options.Has(DataFolderOption.Name)) SetDataFolder(options.Value(DataFolderOption.Name).c_str());
  std::string arguments = CommandLineAfterProgram(argc, argv);
  return WinMain(GetModuleHandleA(nullptr), nullptr, arguments.data(), SW_SHOWDEFAULT);
}
