// Test support: files of a test process, in a folder of its own that goes when it ends.
#pragma once
#include <filesystem>
#include <string>

// The process's own folder below the temporary folder, made with a unique name on first use.
const std::filesystem::path& TestFolder();
// A path in that folder.
std::string TempPath(const std::string& name);
