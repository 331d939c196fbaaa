#include "picture/frame_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/additions.h"

alignas(64) const std::uint32_t DefaultBlack[DefaultFramePixelCount] = {};

#define FRAME_TABLE(type, name, count) alignas(64) type name[count];
#define FRAME_GLOBAL(type, name, value) type name = value;
#include "globals.def"

namespace {

constexpr std::align_val_t PixelAlignment{64};

// A frame of another size than the default layout's takes memory that the screen shows as it
// is, else the heap's; its black stand-in comes from calloc: pages that the system hands out
// zeroed and that, only ever read, take no memory.
std::uint32_t* NewFrame(std::size_t count) {
  std::size_t bytes = count * sizeof(std::uint32_t);
  if (void* shown = AllocateScreenFrame(bytes)) return static_cast<std::uint32_t*>(shown);
  return static_cast<std::uint32_t*>(::operator new[](bytes, PixelAlignment, std::nothrow));
}

void FreeFrame(std::uint32_t* frame) {
  if (frame && !FreeScreenFrame(frame)) ::operator delete[](frame, PixelAlignment);
}

void FreeOwnFrame() {
  if (FrameBuffer == DefaultFrame) return;
  FreeFrame(FrameBuffer);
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
    std::uint32_t* frame = NewFrame(count);
    auto* black = static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t)));
    if (!frame || !black) {
      FreeFrame(frame);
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
