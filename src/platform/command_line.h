// The command line of picshow and its tools, read the same way in each: options --NAME,
// --NAME VALUE or --NAME=VALUE, and --help and --version in every program. The
// programs' mains read it; the show itself never sees it.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct CommandOption {
  std::string_view Name;       // without the dashes
  std::string_view ValueName;  // e.g. "DIR"; empty for an option without a value
  std::string_view Help;       // one line
  bool Required = false;
};

struct CommandLineSpec {
  std::string_view Program;
  std::string_view About;     // --help's first line after the usage
  std::vector<CommandOption> Options;
  std::string_view Details;   // --help's text after the options
};

struct CommandLine {
  std::map<std::string, std::string, std::less<>> Values;  // an option without a value maps to ""
  int ExitCode = -1;  // -1: go on; else the program exits with it after printing Reply
  std::string Reply;  // --help, --version, or the problem and the usage

  bool Has(std::string_view name) const { return Values.find(name) != Values.end(); }
  std::string Value(std::string_view name, std::string fallback = "") const {
    auto found = Values.find(name);
    return found == Values.end() ? fallback : found->second;
  }
};

// --data DIR, the same in every program: the folder that holds the show's files.
extern const CommandOption DataFolderOption;

// The program's version, "1.2.3", from the build.
std::string_view PicshowVersion();

// Reads argv against `spec`. After --help or --version, ExitCode is 0; after an unknown
// option, a missing value or a missing required option, ExitCode is 2 and Reply names it.
CommandLine ReadCommandLine(const CommandLineSpec& spec, int argc, const char* const* argv);
// The problem that the program found in a value, as ReadCommandLine reports its own: one line
// naming it, then the usage.
CommandLine RejectCommandLine(const CommandLineSpec& spec, const std::string& problem);
// Prints Reply (to stdout when ExitCode is 0, else to stderr) and returns ExitCode.
int ReplyToCommandLine(const CommandLine& line);
// The arguments after the program's name, joined by spaces: the command line that the show's
// WinMain gets from the mains of the SDL and Windows drivers.
std::string CommandLineAfterProgram(int argc, const char* const* argv);
