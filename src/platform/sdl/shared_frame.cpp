// The SDL driver's frame in memory shared with the X server (MIT-SHM): where the show window is
// an X window of the frame's size and pixel layout, the server takes each frame straight from the
// frame buffer's own memory, and presenting it copies nothing in picshow.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "platform/sdl/sdl_driver.h"

namespace {

struct SharedFrame {
  void* Memory = nullptr;  // DriverAllocateFrame's, or null
  std::size_t Bytes = 0;
  XShmSegmentInfo Segment{};
  // The window that the frame is put on: its server, which has the segment attached, the image
  // over the segment and a drawing context. Server is null until the first put.
  Display* Server = nullptr;
  Window Target = 0;
  int Width = 0, Height = 0;
  XImage* Image = nullptr;
  GC Context = nullptr;
  bool Refused = false;  // that window cannot take the frame as it is
};

SharedFrame TheFrame;

bool AttachRefused = false;

int OnAttachError(Display*, XErrorEvent*) {
  AttachRefused = true;
  return 0;
}

void DropImage(SharedFrame& frame) {
  frame.Image->data = nullptr;  // the segment is the frame's, not the image's
  XDestroyImage(frame.Image);
  frame.Image = nullptr;
}

void ForgetWindow(SharedFrame& frame) {
  if (frame.Image) {
    XShmDetach(frame.Server, &frame.Segment);
    DropImage(frame);
  }
  if (frame.Context) XFreeGC(frame.Server, frame.Context);
  frame.Server = nullptr, frame.Target = 0, frame.Context = nullptr, frame.Refused = false;
}

// A window of 24 bits in 32-bit pixels of 0x00RRGGBB, on a server that can attach the segment
// (a local one): an image of width x height over it and a context to put it with.
bool AttachToWindow(SharedFrame& frame, int width, int height) {
  XWindowAttributes attributes;
  if (!XShmQueryExtension(frame.Server) || !XGetWindowAttributes(frame.Server, frame.Target, &attributes)) return false;
  const Visual* visual = attributes.visual;
  if (attributes.depth != 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF) {
    return false;
  }
  frame.Image = XShmCreateImage(frame.Server, attributes.visual, 24, ZPixmap, static_cast<char*>(frame.Memory),
                                &frame.Segment, unsigned(width), unsigned(height));
  if (!frame.Image) return false;
  if (frame.Image->bits_per_pixel != 32 || frame.Image->bytes_per_line != width * 4 ||
      frame.Image->byte_order != LSBFirst) {
    DropImage(frame);
    return false;
  }
  // A remote server cannot attach it: its refusal comes as an error, which is expected here.
  XSync(frame.Server, False);
  AttachRefused = false;
  XErrorHandler previous = XSetErrorHandler(OnAttachError);
  bool attached = XShmAttach(frame.Server, &frame.Segment);
  XSync(frame.Server, False);
  XSetErrorHandler(previous);
  if (!attached || AttachRefused) {
    DropImage(frame);
    return false;
  }
  frame.Context = XCreateGC(frame.Server, frame.Target, 0, nullptr);
  return true;
}

}  // namespace

// System V shared memory, removed at once: it goes with its last detachment (the frame's free,
// the end of the process, the server's), so that no segment is left behind whatever happens;
// Linux lets the X server attach it until then.
void* DriverAllocateFrame(std::size_t bytes) {
  SharedFrame& frame = TheFrame;
  if (frame.Memory || bytes == 0) return nullptr;
  int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* memory = shmat(id, nullptr, 0);
  shmctl(id, IPC_RMID, nullptr);
  if (memory == reinterpret_cast<void*>(-1)) return nullptr;
  frame.Memory = memory;
  frame.Bytes = bytes;
  frame.Segment.shmid = id;
  frame.Segment.shmaddr = static_cast<char*>(memory);
  frame.Segment.readOnly = True;  // the server only reads it
  return memory;
}

bool DriverFreeFrame(void* memory) {
  SharedFrame& frame = TheFrame;
  if (!memory || memory != frame.Memory) return false;
  if (frame.Server) ForgetWindow(frame);
  shmdt(memory);
  frame = SharedFrame{};
  return true;
}

void* FrameMemoryOfSize(int width, int height) {
  const SharedFrame& frame = TheFrame;
  return frame.Bytes == std::size_t(width) * std::size_t(height) * 4 ? frame.Memory : nullptr;
}

void* SharedFrameFor(SDL_Window* window, int width, int height) {
  SharedFrame& frame = TheFrame;
  if (!FrameMemoryOfSize(width, height)) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  if (frame.Server != info.info.x11.display || frame.Target != info.info.x11.window || frame.Width != width ||
      frame.Height != height) {
    if (frame.Server) ForgetWindow(frame);
    frame.Server = info.info.x11.display, frame.Target = info.info.x11.window;
    frame.Width = width, frame.Height = height;
    frame.Refused = !AttachToWindow(frame, width, height);
  }
  return frame.Refused ? nullptr : frame.Memory;
}

void PutSharedFrame() {
  SharedFrame& frame = TheFrame;
  if (!frame.Image) return;
  XShmPutImage(frame.Server, frame.Target, frame.Context, frame.Image, 0, 0, 0, 0, unsigned(frame.Width),
               unsigned(frame.Height), False);
  XSync(frame.Server, False);  // the server has the frame before the next one is drawn into the memory
}

void ForgetSharedFrameWindow() {
  if (TheFrame.Server) ForgetWindow(TheFrame);
}
