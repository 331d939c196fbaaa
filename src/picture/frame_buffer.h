// The one 32-bit frame into which every frame is composed before it is presented.
#pragma once
#include <cstdint>

constexpr int FrameWidth = 640;
constexpr int FrameHeight = 480;
constexpr int FramePixelCount = FrameWidth * FrameHeight;

// 0x00RRGGBB pixels, row 0 at the top, a stride of FrameWidth pixels; all zero at start.
extern std::uint32_t FrameBuffer[FramePixelCount];
