// Bringing one composed frame to the screen.
#pragma once
#include <cstdint>

// Called once per frame by the frame loop and the menu's transitions, with the FrameBuffer:
// dispatches the show window's messages (which may end the process), then, while the
// application is active, converts the frame into the back buffer and flips it. Returns 0
// when the back buffer could not be locked, else 1.
int PresentFrame(const std::uint32_t* source);
