#include "platform/additions.h"

namespace {

// Never destroyed: a worker may still read a picture while the process exits.
std::string& DataFolder() {
  static std::string& folder = *new std::string(DefaultDataFolder);
  return folder;
}

}  // namespace

void SetDataFolder(const char* folder) { DataFolder() = folder; }

std::string DataFilePath(const char* path) {
  std::string_view name = path;
  if (!name.starts_with(DataFolderPrefix)) return path;
  std::string resolved = DataFolder();
  if (!resolved.empty() && !resolved.ends_with('/')) resolved += '/';
  return resolved + std::string(name.substr(DataFolderPrefix.size()));
}
