#include "picture/frame_buffer.h"

alignas(64) std::uint32_t FrameBuffer[FramePixelCount];
