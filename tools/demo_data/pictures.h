// The pictures of the default show: procedural art with captions in our own font.
#pragma once
#include <string>

#include "canvas.h"
#include "picture/frame_buffer.h"
#include "show/show_data.h"

namespace demo {

constexpr int PictureWidth = DefaultFrameWidth, PictureHeight = DefaultFrameHeight;  // the default layout's frame

// Show picture `index` (0 to ShowPictureCount - 1).
Canvas DrawShowPicture(int index);
// The menu: the label of each entry on its marker's row, right of column 100.
Canvas DrawMenuPicture();

}  // namespace demo
