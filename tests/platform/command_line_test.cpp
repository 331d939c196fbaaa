// The command line that picshow and its tools share.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/command_line.h"
#include "scratch_folder.h"

namespace {

// One option named out with value name FILE that the trailing true makes required (the usage shows
// it unbracketed and leaving it out gives "--out is required"), one flag fast with no value name,
// and the shared data folder option, which the usage spells --data DIR.
const CommandLineSpec Spec{
    .Program = "tool",
    .About = "Does things.",
    .Options = {{"out", "FILE", "where", true}, {"fast", "", "hurry"}, DataFolderOption},
    .Details = "More words.\n",
};

// Puts the program's name in front as argv[0], so each test lists only the arguments a person
// would type.
CommandLine Read(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "tool");
  return ReadCommandLine(Spec, int(arguments.size()), arguments.data());
}

TEST(CommandLine, ReadsValuesInBothSpellingsAndFlags) {
  // Mixes "--out VALUE" with "--data=VALUE" (its value holds a space) and gives --out twice.
  CommandLine line = Read({"--out", "a.y4m", "--data=my show", "--fast", "--out", "b.y4m"});
  // -1 is what every successful read in these tests leaves, so the program goes on; the reply is
  // printed only when it fails.
  EXPECT_EQ(line.ExitCode, -1) << line.Reply;
  EXPECT_EQ(line.Value("out"), "b.y4m") << "the last one counts";
  EXPECT_EQ(line.Value("data"), "my show");
  EXPECT_TRUE(line.Has("fast"));
  EXPECT_FALSE(Read({"--out", "x"}).Has("fast"));
  // An option that takes a value consumes the next argument whatever it looks like, so "--fast"
  // here is the value and not the flag.
  EXPECT_EQ(Read({"--out", "--fast"}).Value("out"), "--fast") << "a value may look like an option";
}

TEST(CommandLine, HelpAndVersionAnswerAndEndWithZero) {
  CommandLine help = Read({"--help"});
  // Help answers even though the required --out is absent.
  EXPECT_EQ(help.ExitCode, 0) << "no required option asked for";
  // rfind at position 0 checks that the reply starts with the usage line and then the About text.
  EXPECT_EQ(help.Reply.rfind("usage: tool --out FILE [--fast] [--data DIR] [--help] [--version]\nDoes things.\n", 0), 0u)
      << help.Reply;
  // The descriptions line up two spaces after the widest option column: "--out FILE" and "--data
  // DIR" are both 10 characters, so "--fast" is padded with 6 spaces.
  EXPECT_NE(help.Reply.find("\n  --out FILE  where\n  --fast      hurry\n  --data DIR  the show's folder"), std::string::npos)
      << help.Reply;
  EXPECT_NE(help.Reply.find("\nMore words.\n"), std::string::npos);
  CommandLine version = Read({"--version"});
  EXPECT_EQ(version.ExitCode, 0);
  EXPECT_EQ(version.Reply, "tool " + std::string(PicshowVersion()) + "\n");
  // Arguments are checked in order, so the unknown --bad stops the read with 2 before --help is
  // reached.
  EXPECT_EQ(Read({"--bad", "--help"}).ExitCode, 2) << "a problem before --help is still reported";
  // -h gives the same reply as --help.
  EXPECT_EQ(Read({"-h"}).Reply, help.Reply);
}

TEST(CommandLine, ProblemsNameTheArgumentThenGiveTheUsageAndExitTwo) {
  struct {
    std::vector<const char*> arguments;
    const char* firstLine;
  } cases[] = {
      {{"--out", "x", "--slow"}, "tool: unknown option --slow"},
      {{"--out", "x", "-x"}, "tool: unexpected argument '-x'"},
      {{"--out="}, "tool: empty FILE after --out"},
      {{"--out", "x", "--data="}, "tool: empty DIR after --data"},
      {{"--out", "x", "extra"}, "tool: unexpected argument 'extra'"},
      {{"--out", "x", "--"}, "tool: unknown option --"},
      {{"--out"}, "tool: missing FILE after --out"},
      {{"--out", "x", "--fast=yes"}, "tool: --fast takes no value"},
      {{"--fast"}, "tool: --out is required"},
      {{"--out", "x", "--data"}, "tool: missing DIR after --data"},
  };
  for (const auto& c : cases) {
    CommandLine line = Read(c.arguments);
    EXPECT_EQ(line.ExitCode, 2) << c.firstLine;
    // A problem gives only the one-line reason and the usage line; the option list and Details are
    // left out.
    EXPECT_EQ(line.Reply, std::string(c.firstLine) + "\nusage: tool --out FILE [--fast] [--data DIR] [--help] [--version]\n");
  }
}

TEST(CommandLine, ALongUsageWrapsUnderItsFirstOption) {
  CommandLineSpec wide = Spec;
  // Six more options of " [--name VALUE]" push the usage line past 79 columns, so it has to wrap.
  for (const char* name : {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot"}) wide.Options.push_back({name, "VALUE", ""});
  std::vector<const char*> arguments = {"tool", "--nope"};
  std::string reply = ReadCommandLine(wide, 2, arguments.data()).Reply;
  // Drops the reply's first line, "tool: unknown option --nope", and keeps only the usage lines.
  std::string usage = reply.substr(reply.find('\n') + 1);
  std::size_t lineStart = 0;
  // The reply ends with a newline, so each line is found by its own newline and nothing is left
  // after the last.
  for (std::size_t end = usage.find('\n'); end != std::string::npos; end = usage.find('\n', lineStart)) {
    std::string line = usage.substr(lineStart, end - lineStart);
    EXPECT_LE(line.size(), 79u) << line;
    if (lineStart > 0) {
      // Continuation lines are indented to the width of "usage: tool ", 12 spaces, so they start
      // under the first option.
      EXPECT_EQ(line.find_first_not_of(' '), std::string("usage: tool ").size()) << line;
    }
    lineStart = end + 1;
  }
  // lineStart has moved past the end of the first line only if a second line was read.
  EXPECT_GT(lineStart, usage.find('\n') + 1) << "more than one line";
}

// A program that plays the show takes its folder as --data or as its operand, and says in one
// line when that is not a folder it can read.
TEST(CommandLine, TheShowsFolderIsReadableOrOneLineSaysWhyNot) {
  CommandLineSpec spec = Spec;
  // With an operand named, the data folder can also be given without --data.
  spec.Operand = "FOLDER";
  std::filesystem::path base = ScratchPath("folders");
  std::filesystem::create_directories(base / "show");
  std::ofstream(base / "file.jpg") << "x";
  // A link that points to itself makes opening fail with ELOOP, whose system text the reply
  // carries.
  std::filesystem::create_symlink(base / "loop", base / "loop");
  std::string show = (base / "show").string(), file = (base / "file.jpg").string(), missing = (base / "none").string(),
              loop = (base / "loop").string();
  struct {
    std::vector<const char*> arguments;
    std::string folderOrProblem;
  } cases[] = {
      {{"--data", show.c_str()}, show},
      {{show.c_str()}, show},
      {{file.c_str()}, "tool: the data folder " + file + " is not a folder\n"},
      {{"--data", missing.c_str()}, "tool: the data folder " + missing + ": No such file or directory\n"},
      {{"--data", loop.c_str()}, "tool: the data folder " + loop + ": Too many levels of symbolic links\n"},
      {{show.c_str(), "--data", show.c_str()}, "tool: the data folder is named twice: '" + show + "' and --data\n"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> arguments = c.arguments;
    // Puts "tool --out x" first so the required option never causes the failure.
    arguments.insert(arguments.begin(), {"tool", "--out", "x"});
    CommandLine line = ReadCommandLine(spec, int(arguments.size()), arguments.data());
    std::string folder = ShowDataFolder(spec, line);
    // On success the folder comes back as given; on a problem ShowDataFolder leaves the folder
    // unused, writes the one-line reason into the line's Reply and sets its exit code.
    EXPECT_EQ(line.ExitCode < 0 ? folder : line.Reply, c.folderOrProblem);
    // The exit code is only ever -1 or 2 after ShowDataFolder.
    EXPECT_EQ(line.ExitCode, line.ExitCode < 0 ? -1 : 2);
  }
  std::vector<const char*> two = {"tool", "--out", "x", "a", "b"};
  // Without OperandRepeats only one operand is taken, so the second, b, is reported.
  EXPECT_EQ(ReadCommandLine(spec, 5, two.data()).Reply.rfind("tool: unexpected argument 'b'\n", 0), 0u);
}

TEST(CommandLine, WithoutAFolderNamedADataFolderInTheWorkingFolderIsRead) {
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::path here = ScratchPath("working");
  std::filesystem::create_directories(here / "data");
  std::filesystem::current_path(here);
  CommandLine line = Read({"--out", "x"});
  EXPECT_EQ(ShowDataFolder(Spec, line), "data");
  std::filesystem::current_path(before);
}

}  // namespace
