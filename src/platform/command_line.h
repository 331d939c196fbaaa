// The command line of picshow and its tools, read the same way in each: options --NAME,
// --NAME VALUE or --NAME=VALUE, --help (or -h) and --version in every program, and where a
// program takes one, an operand. The programs' mains read it; the show itself never sees it.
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

struct ExitCodeHelp {
  int Code;
  std::string_view Meaning;  // one line
};

struct CommandLineSpec {
  std::string_view Program;
  std::string_view About;     // --help's first line after the usage
  std::vector<CommandOption> Options;
  std::string_view Details;   // --help's text after the options
  std::string_view Operand = {};  // the name of the one argument without dashes, e.g. "FOLDER"; empty: none
  bool OperandRepeats = false;     // the operand may be given more than once
  std::vector<ExitCodeHelp> ExitCodes = {};  // --help's last list; the man pages and README say the same
};

struct CommandLine {
  std::map<std::string, std::string, std::less<>> Values;  // an option without a value maps to ""
  std::vector<std::string> Operands;  // in their order
  int ExitCode = -1;  // -1: go on; else the program exits with it after printing Reply
  std::string Reply;  // --help, --version, or the problem and the usage

  bool Has(std::string_view name) const { return Values.find(name) != Values.end(); }
  std::string Value(std::string_view name, std::string fallback = "") const {
    auto found = Values.find(name);
    return found == Values.end() ? fallback : found->second;
  }
};

// --data DIR, the same in the programs that play the show: the folder that holds its files.
extern const CommandOption DataFolderOption;

// --size WxH in picshow and picshow-capture: the size that a show of one's own photos is made at,
// in place of the screen's.
extern const CommandOption SizeOption;
// Reads "WxH" within the frame's limits (additions.h); false, with the problem for a person in
// `problem`, when it is not such a size.
bool ParseFrameSize(const std::string& text, int& width, int& height, std::string& problem);

// The program's version, "1.2.3", from the build.
std::string_view PicshowVersion();

// Reads argv against `spec`. After --help or --version, ExitCode is 0; after an unknown
// option, a missing or empty value, an operand too many or a missing required option, ExitCode
// is 2 and Reply names it.
CommandLine ReadCommandLine(const CommandLineSpec& spec, int argc, const char* const* argv);
// The problem that the program found in a value, as ReadCommandLine reports its own: one line
// naming it, then the usage.
CommandLine RejectCommandLine(const CommandLineSpec& spec, const std::string& problem);
// A problem with a value that the program found turns `line` into it, alone on its line (the
// usage would not help): exit code 2.
void RejectValue(const CommandLineSpec& spec, CommandLine& line, const std::string& problem);
// For the programs that play the show: the data folder to read. That is --data's, or the
// operand's; without either, "data" when the working folder has one, else the default show that
// comes with the program (ProgramShowFolder), else "data" (whose files are then each missing).
// A folder asked for that cannot be read as one turns `line` into that problem: one line, exit
// code 2.
std::string ShowDataFolder(const CommandLineSpec& spec, CommandLine& line);
// The default show installed with the programs (share/picshow/show beside their bin/ folder;
// for picshow.exe, data/ beside it); "" when it is not there.
std::string ProgramShowFolder();
// Prints Reply (to stdout when ExitCode is 0, else to stderr) and returns ExitCode.
int ReplyToCommandLine(const CommandLine& line);
// The arguments after the program's name, joined by spaces: the command line that the show's
// WinMain gets from the mains of the SDL and Windows drivers.
std::string CommandLineAfterProgram(int argc, const char* const* argv);
