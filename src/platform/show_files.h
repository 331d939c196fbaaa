// Which files make the show: the default layout's in its data folder, or a show of one's own
// made from a folder of photos or a list of them. The programs' mains (and the web page, for a
// folder of dropped files) choose once before the show starts; the show asks GetShowFiles
// (additions.h).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/additions.h"
#include "platform/command_line.h"

struct ShowRequest {
  std::string Folder;               // the data folder, "" for the default
  std::vector<std::string> Photos;  // photos named one by one, in show order; then no folder is read
  std::string Music;                // --music: the module, in place of the folder's
  std::string Title;                // --title: the title page's text, in place of the folder's name
};

// A folder's show is every JPEG and PNG picture in it, in natural name order ("2.jpg" before
// "10.jpg"), and the first module in it by name, titled with the folder's name; whether those
// are the default layout's files is the show's to say. False, with a line for a person in
// `error`, for a folder without a picture. A folder that cannot be listed leaves each of the
// default layout's files to be read (and missed) by its name.
bool ChooseShow(const ShowRequest& request, std::string& error);
// The tests set the show's files directly, and go back to the default with {}.
void SetShowFiles(ShowFiles files);
// Whether a file so named is one that a show is made of: a picture (JPEG, PNG) or a module.
bool IsShowFileName(std::string_view name);
// Whether `a` comes before `b` in natural name order: runs of digits by their value, letters
// without regard to case, and bytes as they are where that leaves a tie.
bool NaturalNameOrder(const std::string& a, const std::string& b);

// picshow's and picshow-capture's way to name the show: a folder (--data DIR or the operand), or
// photos one by one as operands, and --music FILE and --title TEXT.
extern const CommandOption MusicOption;
extern const CommandOption TitleOption;
constexpr std::string_view ShowOperand = "FOLDER | PHOTO...";  // with OperandRepeats
// The request that the command line makes. A folder is as ShowDataFolder (command_line.h) finds
// it; photos must be pictures that are files, and take no --data. A problem turns `line` into
// it (one line, exit code 2), as ShowDataFolder does.
ShowRequest ShowRequestFrom(const CommandLineSpec& spec, CommandLine& line);
