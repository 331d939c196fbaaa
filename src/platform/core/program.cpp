// picshow's main, once for the drivers that run it (sdl/, web/, windows/): its command line,
// the data folder, and the show's entry between the driver's start and end.
#include <cstdio>
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/additions.h"
#include "platform/driver_program.h"
#include "platform/show_files.h"
#include "platform/window.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // Loading a picture borrows a buffer of about a megabyte; with a fixed threshold each such
  // buffer goes back to the system when freed instead of staying in the heap for the show's life.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  const std::string keys = "Keys: Space opens the menu, Up and Down move its marker, Enter opens a picture and\n"
                           "goes back, Escape quits.\n" + std::string(DriverKeysHelp);
  CommandLineSpec spec{
      .Program = "picshow",
      .About = "A full-screen picture show with tracker music.",
      .Options = {DataFolderOption, MusicOption, TitleOption},
      .Details = keys,
      .Operand = ShowOperand,
      .OperandRepeats = true,
      .ExitCodes = {{0, "you quit: Escape, closing the window, SIGINT or SIGTERM"},
                    {1, "the display could not be set up"},
                    {2, "a bad command line, or a data folder that is not one"},
                    {3, "the display went away under the running show"}},
  };
  spec.Options.insert(spec.Options.end(), DriverOptions.begin(), DriverOptions.end());
  CommandLine options = ReadCommandLine(spec, argc, argv);
  ShowRequest request = ShowRequestFrom(spec, options);
  if (options.ExitCode >= 0) return ReplyToCommandLine(options);
  int width = 0, height = 0;
  std::string problem;
  if (options.Has(SizeOption.Name) && !ParseFrameSize(options.Value(SizeOption.Name), width, height, problem)) {
    return ReplyToCommandLine(RejectCommandLine(spec, problem));
  }
  if (!ChooseShow(request, problem)) {
    std::fprintf(UserLines(), "picshow: %s\n", problem.c_str());
    return DriverEndProgram(1);
  }
  if (!DriverStartProgram(options)) return DriverEndProgram(1);
  // The show reads none of WinMain's arguments; they are given as the system would give them.
  constexpr int ShowDefault = 10;  // SW_SHOWDEFAULT
  std::string commandLine = CommandLineAfterProgram(argc, argv);
  return DriverEndProgram(WinMain(nullptr, nullptr, commandLine.data(), ShowDefault));
}
