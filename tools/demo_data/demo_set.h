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
  int Kept = 0;        // already there and left alone
  std::string Error;   // empty on success
};

// Writes the set into `folder`, creating it; a file already there is kept unless `overwrite`.
WriteReport WriteDemoSet(const std::filesystem::path& folder, bool overwrite);

}  // namespace demo
