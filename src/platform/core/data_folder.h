// Where the program's data files are read from (additions.h: SetDataFolder).
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "core headers belong to the platform layer"
#endif
#include <string>

// `path` with a leading "data/" taken from the data folder; any other path as it is.
std::string DataFilePath(const char* path);
