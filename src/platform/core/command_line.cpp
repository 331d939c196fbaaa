/*
 * Parses argv against a CommandLineSpec into option values and operands, and builds the help,
 * version and usage texts from the same spec. ReadCommandLine fills a CommandLine whose ExitCode
 * stays -1 to go on; RejectCommandLine and RejectValue set it to 2 with a reply, which
 * ReplyToCommandLine prints. ShowDataFolder and ProgramShowFolder then choose the data folder, and
 * ParseFrameSize checks --size against the frame limits.
 */
#include "platform/command_line.h"

#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/additions.h"

namespace {

constexpr std::size_t UsageWidth = 79;

const CommandOption HelpOption{"help", "", "print this help and exit"};
const CommandOption VersionOption{"version", "", "print the version and exit"};

// Every program also takes --help and --version, appended after its own options so that the help
// lists them last.
std::vector<CommandOption> AllOptions(const CommandLineSpec& spec) {
  std::vector<CommandOption> options = spec.Options;
  options.push_back(HelpOption);
  options.push_back(VersionOption);
  return options;
}

// "--name VALUE", as the help lists it.
std::string Spelling(const CommandOption& option) {
  std::string text = "--";
  text += option.Name;
  if (!option.ValueName.empty()) text.append(" ").append(option.ValueName);
  return text;
}

// As the usage shows it: in brackets unless required.
std::string Synopsis(const CommandOption& option) {
  return option.Required ? Spelling(option) : std::string("[").append(Spelling(option)).append("]");
}

// "usage: PROGRAM [--a A] ...", wrapped under the first option.
std::string Usage(const CommandLineSpec& spec) {
  std::string text = "usage: " + std::string(spec.Program);
  // Continuation lines start under the first word after the program's name: for "usage: pv" the
  // indent is 10, so each new line begins with 9 spaces and then the word's own leading space.
  std::size_t indent = text.size() + 1, lineStart = 0;
  std::vector<std::string> words;
  for (const CommandOption& option : AllOptions(spec)) words.push_back(Synopsis(option));
  if (!spec.Operand.empty()) words.push_back(std::string("[").append(spec.Operand).append("]"));
  for (const std::string& word : words) {
    // Wraps before a word when the current line plus a space and that word would pass 79 columns.
    if (text.size() - lineStart + 1 + word.size() > UsageWidth) {
      text += "\n";
      lineStart = text.size();
      text += std::string(indent - 1, ' ');
    }
    text += " " + word;
  }
  return text + "\n";
}

std::string Help(const CommandLineSpec& spec) {
  std::vector<CommandOption> options = AllOptions(spec);
  std::size_t width = 0;
  // The widest spelling sets the column where every help text starts, two spaces past it: with
  // "--data DIR" (10) the widest, "--help" is followed by 6 spaces.
  for (const CommandOption& option : options) width = std::max(width, Spelling(option).size());
  std::string text = Usage(spec) + std::string(spec.About) + "\n\n";
  for (const CommandOption& option : options) {
    std::string name = Spelling(option);
    text += "  " + name + std::string(width + 2 - name.size(), ' ') + std::string(option.Help) + "\n";
  }
  if (!spec.Details.empty()) text.append("\n").append(spec.Details);
  if (!spec.ExitCodes.empty()) text += "\nExit codes:\n";
  for (const ExitCodeHelp& exit : spec.ExitCodes) {
    std::string code = std::to_string(exit.Code);
    // Meanings line up in a column five wide after the two-space indent: code 2 is followed by
    // four spaces.
    text += "  " + code + std::string(5 - code.size(), ' ') + std::string(exit.Meaning) + "\n";
  }
  return text;
}

const CommandOption* FindOption(const std::vector<CommandOption>& options, std::string_view name) {
  for (const CommandOption& option : options) {
    if (option.Name == name) return &option;
  }
  return nullptr;
}

// The running program's file, "" when the system does not say.
std::filesystem::path ProgramFile() {
#ifdef _WIN32
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  // A length equal to the buffer means the path was cut, so it counts as unknown, like a failure
  // (0).
  return length > 0 && length < sizeof path ? std::filesystem::path(std::string(path, length)) : std::filesystem::path();
#else
  std::error_code error;
  // Elsewhere the link /proc/self/exe names the running file; an error leaves the path empty.
  return std::filesystem::read_symlink("/proc/self/exe", error);
#endif
}

bool IsFolder(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Why `folder` cannot be read as a folder, for a person; "" when it can.
std::string FolderProblem(const std::string& folder) {
  struct stat status {};
  // Each reason is written to follow the folder's name, which the caller puts before it.
  if (::stat(folder.c_str(), &status) != 0) return std::string(": ") + std::strerror(errno);
  if (!S_ISDIR(status.st_mode)) return " is not a folder";
  if (::access(folder.c_str(), R_OK | X_OK) != 0) return std::string(": ") + std::strerror(errno);
  return "";
}

}  // namespace

void RejectValue(const CommandLineSpec& spec, CommandLine& line, const std::string& problem) {
  line.ExitCode = 2;
  line.Reply = std::string(spec.Program) + ": " + problem + "\n";
}

const CommandOption DataFolderOption{"data", "DIR", "the show's folder (default: data, else the installed show)"};

const CommandOption SizeOption{"size", "WxH", "make a show of one's own photos at WxH (up to 3840x2160), not the screen's size"};

bool ParseFrameSize(const std::string& text, int& width, int& height, std::string& problem) {
  auto number = [](std::string_view digits, int& value) {
    // Only plain digits, at most five, so stoi cannot overflow and signs or spaces are refused.
    if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return false;
    value = std::stoi(std::string(digits));
    return true;
  };
  // Splits at the first 'x'; a second 'x' lands in the height and makes it not a number, as in
  // "1x2x3".
  std::size_t x = text.find('x');
  std::string_view all = text;
  int w = 0, h = 0;
  if (x == std::string::npos || !number(all.substr(0, x), w) || !number(all.substr(x + 1), h)) {
    problem = "--size: not a size such as 1920x1080: '" + text + "'";
    return false;
  }
  // Example: 3840x2160 passes with exactly the pixel limit, 2160x3840 passes too, and 4000x1000
  // fails by its side though it has fewer pixels.
  if (w < MinFrameWidth || h < MinFrameHeight || w > MaxFrameSide || h > MaxFrameSide ||
      std::int64_t(w) * h > MaxFramePixels) {
    auto size = [](int across, int down) { return std::to_string(across) + "x" + std::to_string(down); };
    problem = "--size: " + text + " is not from " + size(MinFrameWidth, MinFrameHeight) + " to " +
              size(MaxFrameSide, MaxFramePixels / MaxFrameSide) + " (at most " + std::to_string(MaxFrameSide) +
              " a side and as many pixels)";
    return false;
  }
  width = w, height = h;
  return true;
}

std::string_view PicshowVersion() { return PICSHOW_VERSION; }

CommandLine RejectCommandLine(const CommandLineSpec& spec, const std::string& problem) {
  CommandLine line;
  line.ExitCode = 2;
  line.Reply = std::string(spec.Program) + ": " + problem + "\n" + Usage(spec);
  return line;
}

CommandLine ReadCommandLine(const CommandLineSpec& spec, int argc, const char* const* argv) {
  CommandLine line;
  std::vector<CommandOption> options = AllOptions(spec);
  for (int index = 1; index < argc; ++index) {
    std::string_view argument = argv[index];
    // -h is the only single-dash option and is read as --help.
    if (argument == "-h") argument = "--help";
    if (!argument.starts_with("--")) {
      bool another = !line.Operands.empty() && !spec.OperandRepeats;
      // An argument beginning with one dash, a second operand where none repeats, or any operand
      // for a program without one ends reading with exit code 2.
      if (spec.Operand.empty() || another || argument.starts_with("-")) {
        return RejectCommandLine(spec, "unexpected argument '" + std::string(argument) + "'");
      }
      line.Operands.emplace_back(argument);
      continue;
    }
    std::size_t equals = argument.find('=');
    std::string_view name = argument.substr(0, equals);
    // Strips the two dashes; a bare "--" looks up an empty name and is reported as an unknown
    // option.
    const CommandOption* option = FindOption(options, name.substr(2));
    if (!option) return RejectCommandLine(spec, "unknown option " + std::string(name));
    std::string value;
    if (option->ValueName.empty()) {
      if (equals != std::string_view::npos) return RejectCommandLine(spec, std::string(name) + " takes no value");
    } else if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (index + 1 < argc) {
      // The next argument is taken as the value even when it begins with dashes: "--data --help"
      // names the folder "--help".
      value = argv[++index];
    } else {
      return RejectCommandLine(spec, "missing " + std::string(option->ValueName) + " after " + std::string(name));
    }
    if (!option->ValueName.empty() && value.empty()) {
      return RejectCommandLine(spec, "empty " + std::string(option->ValueName) + " after " + std::string(name));
    }
    // An option given twice keeps its later value.
    line.Values[std::string(option->Name)] = value;
  }
  // --help wins over --version, and either one skips the check for required options, so that help
  // works without them.
  if (line.Has(HelpOption.Name)) {
    line.ExitCode = 0;
    line.Reply = Help(spec);
  } else if (line.Has(VersionOption.Name)) {
    line.ExitCode = 0;
    line.Reply = std::string(spec.Program) + " " + std::string(PicshowVersion()) + "\n";
  } else {
    for (const CommandOption& option : options) {
      if (option.Required && !line.Has(option.Name)) return RejectCommandLine(spec, "--" + std::string(option.Name) + " is required");
    }
  }
  return line;
}

std::string ProgramShowFolder() {
  std::filesystem::path program = ProgramFile();
  if (program.empty()) return "";
  // The install layout's relative path from the program's folder, made plain by lexically_normal;
  // only an existing folder counts.
  std::string folder = (program.parent_path() / PICSHOW_SHOW_FROM_PROGRAMS).lexically_normal().string();
  return IsFolder(folder) ? folder : "";
}

std::string ShowDataFolder(const CommandLineSpec& spec, CommandLine& line) {
  // A line already settled (help, version or a problem) needs no folder.
  if (line.ExitCode >= 0) return "";
  if (!line.Operands.empty() && line.Has(DataFolderOption.Name)) {
    RejectValue(spec, line, "the data folder is named twice: '" + line.Operands.front() + "' and --data");
    return "";
  }
  std::string folder = !line.Operands.empty() ? line.Operands.front() : line.Value(DataFolderOption.Name);
  if (folder.empty()) {
    std::string installed = ProgramShowFolder();
    // Without a name: "data" in the working folder first, then the installed show, else "data"
    // anyway.
    return IsFolder(DefaultDataFolder) || installed.empty() ? DefaultDataFolder : installed;
  }
  std::string problem = FolderProblem(folder);
  // The folder is returned even when rejected, so the caller looks at ExitCode first.
  if (!problem.empty()) RejectValue(spec, line, "the data folder " + folder + problem);
  return folder;
}

int ReplyToCommandLine(const CommandLine& line) {
  std::fputs(line.Reply.c_str(), line.ExitCode == 0 ? stdout : stderr);
  return line.ExitCode;
}

std::string CommandLineAfterProgram(int argc, const char* const* argv) {
  std::string line;
  for (int index = 1; index < argc; ++index) {
    if (index > 1) line += ' ';
    line += argv[index];
  }
  return line;
}
