// The pictures of the default show: procedural art with captions in our own font.
#pragma once
#include <string>

#include "canvas.h"
#include "show/show_data.h"

namespace demo {

constexpr int PictureWidth = 640;
constexpr int PictureHeight = 480;

// Show picture `index` (0 to ShowPictureCount - 1).
Canvas DrawShowPicture(int index);
// The menu: the label of each entry on its marker's row, right of column 100.
Canvas DrawMenuPicture();

}  // namespace demo
