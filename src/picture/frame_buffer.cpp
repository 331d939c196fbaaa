#include "picture/frame_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::align_val_t PixelAlignment{64};
constexpr std::size_t DefaultPixelCount = std::size_t(DefaultFrameWidth) * DefaultFrameHeight;

// A frame of the default layout's size needs no memory of its own. Another size takes its frame
// from the heap, and its black stand-in too, from calloc: pages that the system hands out zeroed
// and that, only ever read, take no memory.
alignas(64) std::uint32_t DefaultFrame[DefaultPixelCount];
alignas(64) const std::uint32_t DefaultBlack[DefaultPixelCount] = {};
std::uint32_t* OwnFrame;
std::uint32_t* OwnBlack;

void FreeOwnFrame() {
  ::operator delete[](OwnFrame, PixelAlignment);
  std::free(OwnBlack);
  OwnFrame = OwnBlack = nullptr;
}

}  // namespace

int FrameWidth = DefaultFrameWidth;
int FrameHeight = DefaultFrameHeight;
std::uint32_t* FrameBuffer = DefaultFrame;
const std::uint32_t* BlackFrame = DefaultBlack;
std::uint64_t FrameBufferChanges = 1;

bool SetFrameSize(int width, int height) {
  std::size_t count = std::size_t(width) * std::size_t(height);
  if (count == DefaultPixelCount) {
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
    FrameBuffer = OwnFrame = frame;
    BlackFrame = OwnBlack = black;
  }
  FrameWidth = width;
  FrameHeight = height;
  std::memset(FrameBuffer, 0, count * sizeof(std::uint32_t));
  ++FrameBufferChanges;
  return true;
}
