// The yardstick of the show's memory and CPU: the show's own display, set up and presented as the
// show presents (picshow's command line and PICSHOW_PRESENT apply), with nothing on it: black
// frames, no pictures, no music. It ends as the show does: Escape, a close, SIGTERM or SIGINT.
#include "display/display.h"
#include "display/present.h"
#include "picture/frame_buffer.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, char*, int) {
  if (!InitDisplay("picshow-empty-window", FrameWidth, FrameHeight)) return 1;
  for (;;) PresentFrame(FrameBuffer, FrameBufferChanges);  // black: the frame buffer starts zeroed
}
