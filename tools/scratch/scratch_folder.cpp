#include "scratch_folder.h"

#include <cstdlib>
#include <stdexcept>

const std::filesystem::path& ScratchFolder() {
  // Never destroyed: a static path would be gone by the time the removal at exit names it.
  static const std::filesystem::path& folder = *[] {
    std::string pattern = (std::filesystem::temp_directory_path() / "picshow-scratch-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the process's files");
    auto* made = new std::filesystem::path(pattern);
    std::atexit([] { std::filesystem::remove_all(ScratchFolder()); });
    return made;
  }();
  return folder;
}

std::string ScratchPath(const std::string& name) { return (ScratchFolder() / name).string(); }
