// The default show data: fourteen pictures and the module, made in memory and written out.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace demo {

// The fifteen file names of the set: the show pictures in list order, the menu, the module.
std::vector<std::string> DemoFileNames();
// The bytes of one file of the set; empty for a name not in the set.
std::vector<std::uint8_t> MakeDemoFile(const std::string& name);

struct WriteReport {
  int Written = 0;
  std::vector<std::string> Missing;  // when the folder held some of the files: the others
  std::string Error;                 // empty on success
};

// Writes the set into `folder`, creating it. Without `overwrite` it writes only into a folder
// that holds none of the set's files: a folder with some of them is the user's own show, whose
// missing files are reported and left missing, and one with all of them is left alone.
WriteReport WriteDemoSet(const std::filesystem::path& folder, bool overwrite);

}  // namespace demo
