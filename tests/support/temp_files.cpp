#include "support/temp_files.h"

#include <cstdlib>
#include <stdexcept>

const std::filesystem::path& TestFolder() {
  // Never destroyed: a static path would be gone by the time the removal at exit names it.
  static const std::filesystem::path& folder = *[] {
    std::string pattern = (std::filesystem::temp_directory_path() / "picshow-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder for the test's files");
    auto* made = new std::filesystem::path(pattern);
    std::atexit([] { std::filesystem::remove_all(TestFolder()); });
    return made;
  }();
  return folder;
}

std::string TempPath(const std::string& name) { return (TestFolder() / name).string(); }
