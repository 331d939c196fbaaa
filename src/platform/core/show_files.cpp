// Choosing the show's files: the default layout's, or a show of one's own from a folder of
// photos or a list of them. Written for every platform, the web page's dropped files included.
#include "platform/show_files.h"

#include <dirent.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "platform/core/sound_library.h"
#include "platform/description_text.h"
#include "platform/jpeg.h"
#include "platform/music.h"
#include "platform/read_file.h"

namespace {

// Built on first use and never destroyed, so no destructor runs at exit; SetShowFiles replaces its
// contents and GetShowFiles reads them.
ShowFiles& Chosen() {
  static ShowFiles& files = *new ShowFiles;  // a worker may still read a path while the process exits
  return files;
}


// What separates a path's folders: Windows takes either slash.
#ifdef _WIN32
constexpr const char* Separators = "/\\";
#else
constexpr const char* Separators = "/";
#endif

bool IsSeparator(char c) { return std::strchr(Separators, c) != nullptr; }

// Trailing separators go first, so "photos/trip//" gives "trip"; a path of one character is kept
// as it is.
std::string BaseName(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  std::size_t slash = path.find_last_of(Separators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder part of a path, "" for a name alone.
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of(Separators);
  // The trailing separator stays, so "trip/1.jpg" gives "trip/", ready for Joined.
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string Joined(const std::string& folder, const std::string& name) {
  // A folder that already ends in a separator gets no second one, so "trip/" and "trip" both join
  // to "trip/name".
  return !folder.empty() && IsSeparator(folder.back()) ? folder + name : folder + "/" + name;
}

// A file's name or the command line's text as text for the show's pages: made safe to show as
// a description is. Windows gives both in the system's code page, where the pages take UTF-8.
std::string ShownText(const std::string& given) {
#ifdef _WIN32
  // Each conversion runs twice: once with no buffer to measure, then to fill. The explicit sizes
  // mean no terminator is counted, so the result has no trailing NUL.
  int wideLength = MultiByteToWideChar(CP_ACP, 0, given.data(), int(given.size()), nullptr, 0);
  std::wstring wide(std::size_t(wideLength), L'\0');
  MultiByteToWideChar(CP_ACP, 0, given.data(), int(given.size()), wide.data(), wideLength);
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string text(std::size_t(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, text.data(), length, nullptr, nullptr);
  return DescriptionText(text);
#else
  return DescriptionText(given);
#endif
}

// The title page's text: --title, else the name of the photos' folder.
std::string TitleOf(const ShowRequest& request, const std::string& folder) {
  // --title wins even when the folder is known; with neither, the title is empty.
  return ShownText(!request.Title.empty() ? request.Title : folder.empty() ? "" : BaseName(folder));
}

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  // stat follows links, so a link to a regular file counts as one.
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The names in `folder`, or false when it cannot be listed.
bool ListFolder(const std::string& folder, std::vector<std::string>& names) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return false;
  // readdir gives no particular order; ChooseShow sorts the names afterwards.
  while (dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);  // hidden files and . ..
  }
  ::closedir(listing);
  return true;
}

}  // namespace

bool IsShowFileName(std::string_view name) { return IsPictureFileName(name) || IsModuleName(name); }

// Runs of digits compare by value and other characters compare without case, so "img2" sorts
// before "img10": the runs "2" and "10" differ in length, 1 < 2.
bool NaturalNameOrder(const std::string& a, const std::string& b) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (digit(a[i]) && digit(b[j])) {
      std::size_t endA = i, endB = j;
      while (endA < a.size() && digit(a[endA])) ++endA;
      while (endB < b.size() && digit(b[endB])) ++endB;
      std::string_view runA(a.data() + i, endA - i), runB(b.data() + j, endB - j);
      // The min guards an all-zero run: find_first_not_of gives npos, the whole run is removed,
      // and "000" ties with "0".
      runA.remove_prefix(std::min(runA.find_first_not_of('0'), runA.size()));
      runB.remove_prefix(std::min(runB.find_first_not_of('0'), runB.size()));
      if (runA.size() != runB.size()) return runA.size() < runB.size();
      if (runA != runB) return runA < runB;
      i = endA;
      j = endB;
      continue;
    }
    int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[j]));
    if (x != y) return x < y;
    ++i;
    ++j;
  }
  // When one name ends first, the shorter remainder sorts first, so "a" comes before "a1".
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  // Names equal apart from case or leading zeros still get a fixed order from the plain
  // comparison: "A.jpg" before "a.jpg", "007" before "7".
  return a < b;
}

const CommandOption MusicOption{"music", "FILE", "the module to play, in place of the folder's"};
const CommandOption TitleOption{"title", "TEXT", "the title page's text (default: the folder's name)"};

// No operand, or one that is an existing folder, picks the data-folder show. Otherwise every
// operand must be an existing regular file with a picture name, and the first that fails is
// rejected and ends the checks.
ShowRequest ShowRequestFrom(const CommandLineSpec& spec, CommandLine& line) {
  ShowRequest request{"", {}, line.Value(MusicOption.Name), line.Value(TitleOption.Name)};
  // A command line already answered, for help or an error, gets no operand checks.
  if (line.ExitCode >= 0) return request;
  const std::vector<std::string>& named = line.Operands;
  struct stat status {};
  bool aFolder = named.size() == 1 && ::stat(named[0].c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  if (named.empty() || aFolder) {
    request.Folder = ShowDataFolder(spec, line);
    return request;
  }
  if (line.Has(DataFolderOption.Name)) {
    RejectValue(spec, line, "photos named one by one take no --data");
    return request;
  }
  for (const std::string& photo : named) {
    bool exists = ::stat(photo.c_str(), &status) == 0;
    if (!exists || !S_ISREG(status.st_mode) || !IsPictureFileName(photo)) {
      RejectValue(spec, line, photo + (exists ? ": not a picture file (JPEG or PNG)" : ": no such file or folder"));
      return request;
    }
  }
  request.Photos = named;
  return request;
}

// Photos named one by one take music only from --music. A folder show takes the first module in
// name order, and --music replaces it.
bool ChooseShow(const ShowRequest& request, std::string& error) {
  ShowFiles files;
  if (!request.Photos.empty()) {
    files.Source = ShowFiles::Photos;
    files.Pictures = request.Photos;
    files.Music = request.Music;
    if (files.Music.empty()) SayNoMusic("no module named (--music FILE)");
    std::string folder = FolderOf(request.Photos.front());
    files.Title = TitleOf(request, folder);
    SetShowFiles(files);
    return true;
  }
  std::string folder = request.Folder.empty() ? DefaultDataFolder : request.Folder;
  SetDataFolder(folder.c_str());
  std::vector<std::string> names;
  // A folder that cannot be listed still returns true, with the empty ShowFiles set.
  if (!ListFolder(folder, names)) {
    SetShowFiles(files);
    return true;
  }
  std::sort(names.begin(), names.end(), NaturalNameOrder);
  files.Source = ShowFiles::Folder;
  for (const std::string& name : names) {
    std::string path = Joined(folder, name);
    if (!IsRegularFile(path)) continue;
    // The else means a name that matches both tests counts as a picture, and only the first module
    // in sorted order is kept.
    if (IsPictureFileName(name)) files.Pictures.push_back(path);
    else if (files.Music.empty() && IsModuleName(name)) files.Music = path;
  }
  if (files.Pictures.empty()) {
    error = folder + " holds no picture (JPEG or PNG)";
    return false;
  }
  if (!request.Music.empty()) files.Music = request.Music;
  if (files.Music.empty()) SayNoMusic("no module in " + folder);
  files.Title = TitleOf(request, folder);
  SetShowFiles(files);
  return true;
}

void SetShowFiles(ShowFiles files) { Chosen() = std::move(files); }

const ShowFiles& GetShowFiles() { return Chosen(); }

std::string GetPictureCaption(const char* path) {
  std::vector<unsigned char> head;
  if (ReadFileHead(DataFilePath(path).c_str(), DescriptionHeadBytes, head)) {
    std::string description = PictureDescription(head.data(), head.size());
    if (!description.empty()) return description;
  }
  std::string name = BaseName(path);
  std::size_t dot = name.rfind('.');
  // Used when the file's head gives no description: the last extension goes, so "beach.day.jpg"
  // shows "beach.day", while a name starting with its only dot, like ".jpg", is kept whole.
  return ShownText(dot == std::string::npos || dot == 0 ? name : name.substr(0, dot));
}
