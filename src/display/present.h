// Bringing one composed frame to the screen.
#pragma once
#include <cstdint>

// `changes` of a frame that may be new: every frame is drawn.
constexpr std::uint64_t UncountedFrame = 0;

// Called once per frame by the frame loop and the menu's transitions, with the FrameBuffer and
// its FrameBufferChanges: dispatches the show window's messages (which may end the process),
// then, while the application is active, converts the frame into the back buffer and flips it.
// A frame of the same `changes` as the one on the screen is neither drawn nor flipped again: the
// call waits for the screen's refresh instead, which keeps the pace. Returns 0 when the back
// buffer could not be locked, else 1.
int PresentFrame(const std::uint32_t* source, std::uint64_t changes = UncountedFrame);

// The menu asks once per frame where on the frame the pointer was pressed since it last asked
// (GetPointerPress): the screen's point taken into the frame's place on it. False for no press,
// and for one beside the frame.
bool FramePointerPress(int& x, int& y);
