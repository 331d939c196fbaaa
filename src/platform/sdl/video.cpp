// The SDL driver's window and screen: a borderless window made desktop-full-screen (or, with
// --window, a resizable window), the frame shown on it with the aspect kept: on the software
// renderer taken by the X server from the frame's own memory (shared_frame.cpp), else drawn into
// the window's own memory (scaled by ScaleFrame where the sizes differ), else a streaming texture
// that the renderer scales.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/additions.h"
#include "platform/icon.h"
#include "platform/scale_frame.h"
#include "platform/sdl/sdl_driver.h"

namespace {

// A window's size as it opens: the frame's, or --size's.
int WindowWidth = DefaultFrameWidth, WindowHeight = DefaultFrameHeight;
int ChosenWidth = 0, ChosenHeight = 0;  // --size, 0 when not given

bool InWindow = false;  // in a window rather than on the full screen: --window, or F11 since

// How the frame last drawn reaches the screen: the frame's own memory shared with the X server
// at 1:1 (the lock gives it, with the frame in it), locked in the window's own memory at 1:1, in
// a frame that is scaled into that memory (the frame's own memory, else the driver's), or in a
// texture for the renderer.
enum class Route { Shared, Window, Scaled, Texture };

struct Video {
  SDL_Window* Window = nullptr;
  SDL_Renderer* Renderer = nullptr;
  SDL_Texture* Texture = nullptr;
  std::uint32_t TextureFormat = 0;
  int Width = 0, Height = 0;
  double RefreshPeriod = 1.0 / 60;
  double LastPresent = 0;
  bool KeepsOutput = false;  // a software renderer: what it drew stays until drawn over
  int ClearedWidth = 0, ClearedHeight = 0;  // the output size last cleared whole
  Route Locked = Route::Texture, Drawn = Route::Texture;  // the frame locked now, and the one last unlocked
  std::vector<std::uint32_t> Frame;         // the Scaled route's frame, where the frame's own is not at hand
  bool ScalesOwnFrame = false;              // the Scaled route scales the frame's own memory
  FrameScaler Scaler;
  // Presents only what is new: a frame drawn since the last present, or the last one again once
  // the window was exposed, resized or refocused.
  bool FrameDrawn = false;
  bool WindowStale = true;
};

Video TheVideo;

// The icon that task bars and window switchers show for the window (_NET_WM_ICON on X).
void SetShowIcon(SDL_Window* window) {
  constexpr int Size = 64;
  std::vector<std::uint32_t> pixels = DrawIcon(Size);
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), Size, Size, 32, Size * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

bool InvisibleVideoDriver(const char* name) {
  for (const char* invisible : {"offscreen", "dummy", "evdev"}) {
    if (std::strcmp(name, invisible) == 0) return true;
  }
  return false;
}

std::string VisibleVideoDrivers() {
  std::string drivers;
  for (int index = 0; index < SDL_GetNumVideoDrivers(); ++index) {
    const char* name = SDL_GetVideoDriver(index);
    if (InvisibleVideoDriver(name)) continue;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  }
  return drivers;
}

// The bounds of the monitor under the pointer, else of the first one.
SDL_Rect CurrentMonitorBounds() {
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  SDL_Point pointer{x, y};
  SDL_Rect bounds{0, 0, 0, 0};
  for (int index = SDL_GetNumVideoDisplays() - 1; index >= 0; --index) {
    if (SDL_GetDisplayBounds(index, &bounds) == 0 && SDL_PointInRect(&pointer, &bounds)) return bounds;
  }
  SDL_GetDisplayBounds(0, &bounds);
  return bounds;
}

// Desktop full screen, the window first covering its monitor without a border, so that it
// fills the screen even where no window manager makes it full screen.
bool EnterFullScreen(SDL_Window* window) {
  SDL_Rect monitor{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &monitor) == 0) {
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowPosition(window, monitor.x, monitor.y);
    SDL_SetWindowSize(window, monitor.w, monitor.h);
  }
  InWindow = false;
  // Without a window manager nobody acts on the request, which SDL would wait 100 ms for.
  if (!WindowManagerRuns(window)) return true;
  return SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

double RefreshPeriod(SDL_Window* window) {
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window, &mode) != 0 || mode.refresh_rate <= 0) return 1.0 / 60;
  return 1.0 / mode.refresh_rate;
}

// The texture format that holds pixels laid out as `format` says; 0 for none.
std::uint32_t TextureFormatFor(const DDPIXELFORMAT& format) {
  struct Layout {
    std::uint32_t bits, red, green, blue, sdlFormat;
  };
  // Packed 0xRRGGBB values put blue first in memory, as BGR24 lays its bytes out.
  constexpr Layout layouts[] = {{32, 0xFF0000, 0xFF00, 0xFF, SDL_PIXELFORMAT_RGB888},
                                {24, 0xFF0000, 0xFF00, 0xFF, SDL_PIXELFORMAT_BGR24},
                                {16, 0xF800, 0x7E0, 0x1F, SDL_PIXELFORMAT_RGB565}};
  for (const Layout& layout : layouts) {
    if (format.dwRGBBitCount == layout.bits && format.dwRBitMask == layout.red &&
        format.dwGBitMask == layout.green && format.dwBBitMask == layout.blue) {
      return layout.sdlFormat;
    }
  }
  return 0;
}

bool CreateTexture() {
  Video& video = TheVideo;
  video.Texture = SDL_CreateTexture(video.Renderer, video.TextureFormat, SDL_TEXTUREACCESS_STREAMING, video.Width,
                                    video.Height);
  return video.Texture || SdlFail("no picture surface");
}

// Whether the output must be cleared before the picture is copied in: not at 1:1, where the
// copy covers every pixel, nor around a scaled picture on a software renderer once that size
// was cleared (a GPU's back buffer must be cleared every frame). A clear is a pass over the screen.
bool NeedsClear(Video& video) {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(video.Renderer, &width, &height);
  if (width == video.Width && height == video.Height) return false;
  if (video.KeepsOutput && width == video.ClearedWidth && height == video.ClearedHeight) return false;
  video.ClearedWidth = width, video.ClearedHeight = height;
  return true;
}

// On the software renderer the frame goes into the window's own memory, which
// SDL_UpdateWindowSurface puts on the screen: at 1:1 straight, else scaled by ScaleFrame, several
// times cheaper than the renderer's smooth scaling; no texture is made then. Null where the
// window's memory does not hold the frame's pixel format.
SDL_Surface* WindowMemory() {
  Video& video = TheVideo;
  if (!video.KeepsOutput) return nullptr;
  SDL_Surface* surface = SDL_GetWindowSurface(video.Window);
  if (!surface || surface->format->format != video.TextureFormat || SDL_MUSTLOCK(surface)) return nullptr;
  return surface;
}

bool WindowHasFrameSize() {
  const Video& video = TheVideo;
  int width = 0, height = 0;
  SDL_GetWindowSize(video.Window, &width, &height);
  return width == video.Width && height == video.Height;
}

// The frame's own memory, where the software renderer's window takes it as it is at 1:1.
void* SharedFrame() {
  const Video& video = TheVideo;
  if (!video.KeepsOutput || video.TextureFormat != SDL_PIXELFORMAT_RGB888 || !WindowHasFrameSize()) return nullptr;
  return SharedFrameFor(video.Window, video.Width, video.Height);
}

Route RouteInto(const SDL_Surface* window) {
  Video& video = TheVideo;
  if (!window) return Route::Texture;
  if (window->w == video.Width && window->h == video.Height) return Route::Window;
  return window->format->BytesPerPixel == 4 ? Route::Scaled : Route::Texture;
}

// The buffer that the next present shows: the frame's own memory where `shared` allows it (the
// lock of a frame about to be drawn), else one that the frame is drawn into.
bool LockFrame(void*& pixels, int& pitch, bool shared) {
  Video& video = TheVideo;
  if (void* frame = shared ? SharedFrame() : nullptr) {
    video.Locked = Route::Shared;
    pixels = frame;
    pitch = video.Width * 4;
    return true;
  }
  SDL_Surface* window = WindowMemory();
  video.Locked = RouteInto(window);
  if (video.Locked == Route::Window) {
    pixels = window->pixels;
    pitch = window->pitch;
  } else if (video.Locked == Route::Scaled) {
    pixels = shared ? FrameMemoryOfSize(video.Width, video.Height) : nullptr;
    video.ScalesOwnFrame = pixels != nullptr;
    if (!pixels) {
      video.Frame.resize(std::size_t(video.Width) * std::size_t(video.Height));
      pixels = video.Frame.data();
    }
    pitch = video.Width * 4;
  } else {
    // The texture is made when first needed: a show drawn into the window's memory never needs one.
    if (!video.Texture && !CreateTexture()) return false;
    return SDL_LockTexture(video.Texture, nullptr, &pixels, &pitch) == 0;
  }
  return true;
}

void UnlockFrame() {
  Video& video = TheVideo;
  video.FrameDrawn = true;
  video.Drawn = video.Locked;
  if (video.Drawn == Route::Window || video.Drawn == Route::Shared) {
    video.ClearedWidth = video.ClearedHeight = 0;  // the window holds no black border now
  } else if (video.Drawn == Route::Texture) {
    SDL_UnlockTexture(video.Texture);
  }
}

// The largest rectangle of the frame's aspect in the middle of a window of that size.
SDL_Rect FittedPlace(int windowWidth, int windowHeight) {
  const Video& video = TheVideo;
  SDL_Rect place{0, 0, windowWidth, windowHeight};
  if (std::int64_t(windowWidth) * video.Height > std::int64_t(windowHeight) * video.Width) {
    place.w = int((std::int64_t(windowHeight) * video.Width + video.Height / 2) / video.Height);
  } else {
    place.h = int((std::int64_t(windowWidth) * video.Height + video.Width / 2) / video.Width);
  }
  place.w = std::max(place.w, 1), place.h = std::max(place.h, 1);
  place.x = (windowWidth - place.w) / 2, place.y = (windowHeight - place.h) / 2;
  return place;
}

// What the Scaled route scales: the frame's own memory where the lock gave it, else the driver's
// frame; null when neither holds one.
const std::uint32_t* ScaledFrame(const Video& video) {
  void* own = video.ScalesOwnFrame ? FrameMemoryOfSize(video.Width, video.Height) : nullptr;
  if (own) return static_cast<const std::uint32_t*>(own);
  return video.Frame.empty() ? nullptr : video.Frame.data();
}

// The Scaled route's frame into the window's memory, the black around it once for each size,
// and only what changed to the screen.
void PresentScaled(Video& video) {
  SDL_Surface* window = WindowMemory();  // of any size now, the frame's own too (scaled 1:1)
  const std::uint32_t* frame = ScaledFrame(video);
  if (!window || !frame) return;
  bool cleared = window->w == video.ClearedWidth && window->h == video.ClearedHeight;
  if (!cleared) {
    SDL_FillRect(window, nullptr, 0);
    video.ClearedWidth = window->w, video.ClearedHeight = window->h;
  }
  SDL_Rect place = FittedPlace(window->w, window->h);
  PrepareFrameScaler(video.Scaler, video.Width, video.Height, place.w, place.h);
  auto* corner = static_cast<std::uint8_t*>(window->pixels) + std::ptrdiff_t(place.y) * window->pitch + place.x * 4;
  ScaleFrame(video.Scaler, frame, video.Width * 4, reinterpret_cast<std::uint32_t*>(corner),
             window->pitch);
  if (cleared) {
    SDL_UpdateWindowSurfaceRects(video.Window, &place, 1);
  } else {
    SDL_UpdateWindowSurface(video.Window);
  }
}

// Presents the frame when it is new or the window needs it again; the refresh rate caps the
// pace either way, also where the driver ignores vsync.
void Present() {
  Video& video = TheVideo;
  bool presents = video.FrameDrawn || video.WindowStale;
  video.FrameDrawn = video.WindowStale = false;
  if (presents && video.Drawn == Route::Shared) {
    PutSharedFrame();
  } else if (presents && video.Drawn == Route::Window) {
    SDL_UpdateWindowSurface(video.Window);
  } else if (presents && video.Drawn == Route::Scaled) {
    PresentScaled(video);
  } else if (presents) {
    if (NeedsClear(video)) SDL_RenderClear(video.Renderer);
    SDL_RenderCopy(video.Renderer, video.Texture, nullptr, nullptr);
    SDL_RenderPresent(video.Renderer);
  }
  double earliest = video.LastPresent + video.RefreshPeriod;
  double now = SdlSeconds();
  if (now < earliest) {
    SDL_Delay(std::uint32_t((earliest - now) * 1000));
    now = std::max(SdlSeconds(), earliest);
  }
  video.LastPresent = now;
}

// A black screen at once, and the first real frame does not pay for the renderer's warm-up.
void PresentBlack() {
  void* pixels = nullptr;
  int pitch = 0;
  if (!LockFrame(pixels, pitch, false)) return;  // not the frame's own memory, which is the show's
  std::memset(pixels, 0, std::size_t(pitch) * std::size_t(TheVideo.Height));
  UnlockFrame();
  Present();
}

}  // namespace

// Video comes up once. An invisible driver is used only when the user names it in
// SDL_VIDEODRIVER; set but empty, it names none.
bool DriverStartVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  auto initVideo = [] { return WithLibraryLinesHidden([] { return SDL_InitSubSystem(SDL_INIT_VIDEO); }); };
  CatchXErrors();
  const char* named = std::getenv("SDL_VIDEODRIVER");
  if (named && *named) return initVideo() == 0 || SdlFail("no display");
  std::string drivers = VisibleVideoDrivers();
  // Over the environment's empty SDL_VIDEODRIVER, which SDL would otherwise read as "any driver".
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  // A server started just before picshow may not take connections yet.
  constexpr std::uint32_t RetryMs = 20;
  for (std::uint32_t waited = 0; initVideo() != 0; waited += RetryMs) {
    if (!XServerStarting(waited)) {
      std::string noX = WhyNoXDisplay();
      return DriverFail((noX.empty() ? "none of the video drivers " + drivers + " could start" : noX) +
                        "; picshow-capture renders the show into a video file without a screen");
    }
    SDL_Delay(RetryMs);
  }
  return true;
}

// Hidden until the screen is taken; it covers the current monitor so that it fills the screen
// even without a window manager to make it full screen.
bool DriverOpenWindow(const char* title) {
  if (!DriverStartVideo()) return false;
  if (InWindow) {
    TheVideo.Window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WindowWidth,
                                       WindowHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  } else {
    SDL_Rect monitor = CurrentMonitorBounds();
    TheVideo.Window = SDL_CreateWindow(title, monitor.x, monitor.y, monitor.w, monitor.h,
                                       SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  }
  if (!TheVideo.Window) return SdlFail("no window");
  SetShowIcon(TheVideo.Window);
  WatchXWindow(TheVideo.Window);
  return true;
}

void DriverCloseWindow() {
  Video& video = TheVideo;
  ForgetSharedFrameWindow();
  if (video.Texture) SDL_DestroyTexture(video.Texture);
  if (video.Renderer) SDL_DestroyRenderer(video.Renderer);
  if (video.Window) SDL_DestroyWindow(video.Window);
  video = Video{};
}

bool DriverTakeScreen() {
  Video& video = TheVideo;
  if (!video.Renderer) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    video.Renderer = CreateShowRenderer(video.Window);
    if (!video.Renderer) return SdlFail("no renderer");
    WatchXWindow(video.Window);
    SDL_RendererInfo info{};
    video.KeepsOutput = SDL_GetRendererInfo(video.Renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  }
  if (!InWindow && !EnterFullScreen(video.Window)) return SdlFail("no full screen");
  SDL_ShowWindow(video.Window);
  SDL_RaiseWindow(video.Window);
  video.RefreshPeriod = RefreshPeriod(video.Window);
  return true;
}

void DriverReleaseScreen() {
  if (TheVideo.Window) SDL_SetWindowFullscreen(TheVideo.Window, 0);
}

bool DriverSupportsMode(int, int, int depth) { return depth == 32 || depth == 24 || depth == 16; }

bool DriverScreenSize(int& width, int& height) {
  SDL_DisplayMode mode;
  int display = TheVideo.Window ? SDL_GetWindowDisplayIndex(TheVideo.Window) : 0;
  if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0) return SdlFail("no desktop mode");
  width = mode.w, height = mode.h;
  return true;
}

bool DriverOpenScreen(int width, int height, int, DDPIXELFORMAT& format) {
  Video& video = TheVideo;
  video.TextureFormat = TextureFormatFor(format);
  if (!video.TextureFormat) return DriverFail("no texture for that pixel format");
  if (SDL_RenderSetLogicalSize(video.Renderer, width, height) != 0) return SdlFail("no picture of that size");
  video.Width = width, video.Height = height;
  if (!WindowMemory() && !CreateTexture()) return false;
  PresentBlack();
  return true;
}

void DriverCloseScreen() {
  if (TheVideo.Texture) SDL_DestroyTexture(TheVideo.Texture);
  TheVideo.Texture = nullptr;
}

bool DriverLockScreen(void*& pixels, int& pitch) {
  return LockFrame(pixels, pitch, true) || SdlFail("the texture could not be locked");
}

void DriverUnlockScreen() { UnlockFrame(); }

void DriverPresentScreen() { Present(); }
void DriverWaitForRefresh() { Present(); }  // which presents only what the window lacks

bool ShowWindowAgain() {
  Video& video = TheVideo;
  video.WindowStale = true;
  // The frame's own memory shows at its size only; the window's own, which the frame went into,
  // is renewed when its size changes.
  if (video.Drawn == Route::Shared) return WindowHasFrameSize();
  if (video.Drawn != Route::Window) return true;
  SDL_Surface* surface = SDL_GetWindowSurface(video.Window);
  return surface && surface->w == video.Width && surface->h == video.Height;
}

bool DriverRestoreScreen() {
  DriverCloseScreen();
  return WindowMemory() || CreateTexture();
}

void StartInWindow() { InWindow = true; }

void ChooseScreenSize(int width, int height) {
  ChosenWidth = WindowWidth = width;
  ChosenHeight = WindowHeight = height;
}

// The size that --size chose, the window's as it opens, or the desktop's that the full screen takes.
bool DriverShowSize(int& width, int& height) {
  if (ChosenWidth > 0 || InWindow) {
    width = WindowWidth, height = WindowHeight;
    return true;
  }
  return DriverScreenSize(width, height);
}

void ToggleFullScreen() {
  SDL_Window* window = TheVideo.Window;
  if (!window) return;
  if (InWindow) {
    EnterFullScreen(window);
    return;
  }
  InWindow = true;
  SDL_SetWindowFullscreen(window, 0);
  SDL_SetWindowBordered(window, SDL_TRUE);
  SDL_SetWindowResizable(window, SDL_TRUE);
  SDL_SetWindowSize(window, WindowWidth, WindowHeight);
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void DriverShowCursor(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }
