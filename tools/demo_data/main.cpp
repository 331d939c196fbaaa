// picshow-demo-data: writes the default show data into the data folder.
#include <cstdio>

#include "demo_set.h"
#include "platform/additions.h"
#include "platform/command_line.h"

namespace {

// The help text and option table given to ReadCommandLine: --data names the folder and --force
// turns on overwriting in WriteDemoSet. main itself returns 0 and 1.
const CommandLineSpec DemoDataCommandLine{
    .Program = "picshow-demo-data",
    .About = "Writes picshow's default show (fourteen pictures and a module) into the data folder.",
    .Options = {{"data", "DIR", "the folder to write the show into (default: data)"},
                {"force", "", "write the whole set over what is there"}},
    .Details = "Without --force it writes only into a folder that holds none of the show's files; of\n"
               "a folder with some of them it names the missing ones (they show black) and writes\n"
               "nothing. It never writes into a folder that holds other pictures or a module.\n",
    .ExitCodes = {{0, "written, or nothing to write"}, {1, "the folder could not be written"}, {2, "bad arguments"}},
};

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  // Puts ", " between names and nothing before the first; an empty list gives an empty string.
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line = ReadCommandLine(DemoDataCommandLine, argc, argv);
  // A non-negative ExitCode means the run ends with the command line's own reply, and nothing is
  // written.
  if (line.ExitCode >= 0) return ReplyToCommandLine(line);
  std::string folder = line.Value("data", DefaultDataFolder);
  demo::WriteReport report = demo::WriteDemoSet(folder, line.Has("force"));
  if (!report.Error.empty()) {
    std::fprintf(stderr, "picshow-demo-data: %s\n", report.Error.c_str());
    return 1;
  }
  // Missing files are reported on stderr, but the exit code is still 0 because no write failed.
  if (!report.Missing.empty()) {
    std::fprintf(stderr, "picshow-demo-data: %s lacks %s (shown black); --force writes the default set over the folder\n",
                 folder.c_str(), JoinNames(report.Missing).c_str());
  } else if (report.Written > 0) {
    std::printf("picshow-demo-data: the default show written into %s\n", folder.c_str());
  }
  return 0;
}
