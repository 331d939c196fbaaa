// The one 32-bit frame into which every frame is composed before it is presented.
#pragma once
#include <cstdint>

#include "platform/additions.h"

// The default layout's frame (DefaultFrameWidth x DefaultFrameHeight, additions.h); a show of
// one's own is made at the screen's size.
constexpr int DefaultFramePixelCount = DefaultFrameWidth * DefaultFrameHeight;
// The frame and its black stand-in at the default layout's size, where FrameBuffer and
// BlackFrame point at start; another size has them on the heap.
extern std::uint32_t DefaultFrame[DefaultFramePixelCount];
extern const std::uint32_t DefaultBlack[DefaultFramePixelCount];

// The frame's size: DefaultFrameWidth x DefaultFrameHeight until start-up sets another.
extern int FrameWidth;
extern int FrameHeight;
inline int FramePixelCount() { return FrameWidth * FrameHeight; }

// 0x00RRGGBB pixels, row 0 at the top, a stride of FrameWidth pixels; all zero at start.
extern std::uint32_t* FrameBuffer;
// Counts the writes into the FrameBuffer (from 1): the same count, the same frame. Whoever
// writes into it adds one (Picture::Render, FrameBufferDrawnOn, SetFrameSize).
extern std::uint64_t FrameBufferChanges;
// FramePixelCount() black pixels that nobody writes: what a picture without memory of its own shows.
extern const std::uint32_t* BlackFrame;

// Start-up sizes the frame before any picture exists (the tests again between their runs): a
// FrameBuffer of width x height, all zero. False, with the frame left as it was, when there is
// no memory for one of that size.
bool SetFrameSize(int width, int height);
