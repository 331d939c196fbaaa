// picshow's icon, drawn at any size: the window's icon (the SDL driver) and the icon files that
// the build installs (tools/icon).
#pragma once
#include <cstdint>
#include <vector>

// `size` x `size` pixels, each 0xAARRGGBB with straight (not premultiplied) alpha, row 0 at the
// top: a photo with a sun over hills, and a pair of beamed notes in front of it.
std::vector<std::uint32_t> DrawIcon(int size);
