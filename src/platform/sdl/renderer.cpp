// The SDL driver's renderer: the cheapest way to present on the machine at hand.
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/sdl/sdl_driver.h"

namespace {

// Presentation goes through SDL's software renderer where OpenGL would be drawn by the CPU: at
// 1:1 it costs about one copy of the frame, a software OpenGL driver many times that.
// PICSHOW_PRESENT=software or =gpu chooses for measuring.
enum class PresentPath { Automatic, Software, Gpu };

PresentPath ChosenPresentPath() {
  const char* chosen = std::getenv("PICSHOW_PRESENT");
  if (!chosen) return PresentPath::Automatic;
  if (std::strcmp(chosen, "software") == 0) return PresentPath::Software;
  if (std::strcmp(chosen, "gpu") == 0) return PresentPath::Gpu;
  return PresentPath::Automatic;
}

// Without a DRI device no OpenGL driver can reach a GPU, so there is nothing to ask it.
bool SurelyWithoutGpu() {
#if defined(__linux__)
  return access("/dev/dri", F_OK) != 0;
#else
  return false;
#endif
}

bool IsSoftwareOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned GlRenderer = 0x1F01;
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const char* name = getString ? reinterpret_cast<const char*>(getString(GlRenderer)) : nullptr;
  if (!name) return false;
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (std::strstr(name, software)) return true;
  }
  return false;
}

// Its window surface must be the window system's own memory: SDL would otherwise test for, and
// then draw it through, an OpenGL driver.
SDL_Renderer* CreateSoftwareRenderer(SDL_Window* window) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

SDL_Renderer* CreateShowRenderer(SDL_Window* window) {
  PresentPath path = ChosenPresentPath();
  if (path == PresentPath::Software || (path == PresentPath::Automatic && SurelyWithoutGpu())) {
    return CreateSoftwareRenderer(window);
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) return CreateSoftwareRenderer(window);
  if (path == PresentPath::Automatic && IsSoftwareOpenGl(renderer)) {
    SDL_DestroyRenderer(renderer);
    return CreateSoftwareRenderer(window);
  }
  return renderer;
}

