#include "picture/frame_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

alignas(64) const std::uint32_t DefaultBlack[DefaultFramePixelCount] = {};

#define FRAME_TABLE(type, name, count) alignas(64) type name[count];
#define FRAME_GLOBAL(type, name, value) type name = value;
#include "globals.def"

namespace {

constexpr std::align_val_t PixelAlignment{64};

// A frame of another size than the default layout's takes its memory from the heap, and its
// black stand-in too, from calloc: pages that the system hands out zeroed and that, only ever
// read, take no memory.
void FreeOwnFrame() {
  if (FrameBuffer == DefaultFrame) return;
  ::operator delete[](FrameBuffer, PixelAlignment);
  std::free(const_cast<std::uint32_t*>(BlackFrame));
}

}  // namespace

bool SetFrameSize(int width, int height) {
  std::size_t count = std::size_t(width) * std::size_t(height);
  if (count == DefaultFramePixelCount) {
    FreeOwnFrame();
    FrameBuffer = DefaultFrame;
    BlackFrame = DefaultBlack;
  } else {
    auto* frame = static_cast<std::uint32_t*>(
        ::operator new[](count * sizeof(std::uint32_t), PixelAlignment, std::nothrow));
    auto* black = static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t)));
    if (!frame || !black) {
      ::operator delete[](frame, PixelAlignment);
      std::free(black);
      return false;
    }
    FreeOwnFrame();
    FrameBuffer = frame;
    BlackFrame = black;
  }
  FrameWidth = width;
  FrameHeight = height;
  std::memset(FrameBuffer, 0, count * sizeof(std::uint32_t));
  ++FrameBufferChanges;
  return true;
}
