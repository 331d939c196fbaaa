// Files that a test or a benchmark process writes: a folder of its own below the temporary
// folder, which goes with everything in it when the process ends.
#pragma once
#include <filesystem>
#include <string>

// Made with a unique name on first use.
const std::filesystem::path& ScratchFolder();
// A path in that folder.
std::string ScratchPath(const std::string& name);
