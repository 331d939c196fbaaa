// The pictures of the default show: procedural art with captions in our own font.
#pragma once
#include <string>

#include "canvas.h"

namespace demo {

constexpr int PictureWidth = 640;
constexpr int PictureHeight = 480;
constexpr int ShowPictureCount = 13;
constexpr int FirstMenuEntry = 2;

// The file name of show picture `index` (0..12) without folder, e.g. "titel.jpg".
std::string ShowPictureFileName(int index);
constexpr const char* MenuPictureFileName = "menu.jpg";

Canvas DrawShowPicture(int index);
// The menu: the label of entry i on the marker's row 24 i + 20, right of column 100.
Canvas DrawMenuPicture();

// The marker row of menu entry `entry` (2..12).
constexpr int MenuEntryRow(int entry) { return 24 * entry + 20; }

}  // namespace demo
