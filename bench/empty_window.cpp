// The yardstick of the show's memory and CPU: an empty SDL window on the full screen, presented
// 60 times a second through the renderer the show would choose (PICSHOW_PRESENT applies), until
// SIGTERM or SIGINT.
#include <SDL.h>

#include <csignal>
#include <cstdio>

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
  SDL_Window* window = SDL_CreateWindow("empty", 0, 0, 640, 480, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_Renderer* renderer = window ? CreateShowRenderer(window) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "picshow-empty-window: %s\n", SDL_GetError());
    return 1;
  }
  while (!Stopped) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    SDL_Delay(16);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
