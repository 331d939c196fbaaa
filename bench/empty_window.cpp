// The yardstick of the show's memory and CPU: an empty SDL window on the full screen, presented
// 60 times a second through the renderer the show would choose (PICSHOW_PRESENT applies), until
// SIGTERM or SIGINT. Where the show would stream its frames through a texture (every renderer
// but the software one), a black frame goes the same way.
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "picture/frame_buffer.h"
#include "platform/sdl/sdl_driver.h"

namespace {

volatile std::sig_atomic_t Stopped = 0;

}  // namespace

int main() {
  std::signal(SIGTERM, [](int) { Stopped = 1; });
  std::signal(SIGINT, [](int) { Stopped = 1; });
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "picshow-empty-window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("empty", 0, 0, FrameWidth, FrameHeight, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_Renderer* renderer = window ? CreateShowRenderer(window) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "picshow-empty-window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  SDL_Texture* frame = (info.flags & SDL_RENDERER_SOFTWARE)
                           ? nullptr
                           : SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, FrameWidth,
                                             FrameHeight);
  while (!Stopped) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    SDL_RenderClear(renderer);
    void* pixels = nullptr;
    int pitch = 0;
    if (frame && SDL_LockTexture(frame, nullptr, &pixels, &pitch) == 0) {
      std::memset(pixels, 0, std::size_t(pitch) * FrameHeight);
      SDL_UnlockTexture(frame);
      SDL_RenderCopy(renderer, frame, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer);
    SDL_Delay(16);
  }
  if (frame) SDL_DestroyTexture(frame);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
