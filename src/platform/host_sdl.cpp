// The SDL2 host: a real window, keyboard and screen, and the module played on the audio device.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/music.h"
#include "platform/sound.h"
#include "platform/surface.h"
#include "platform/window.h"

// The record an HWND points to. The destroyed flag keeps the record in place after DestroyWindow,
// so a stale handle still passes through WindowAlive as dead instead of pointing at freed memory.
// The procedure is copied from the registered class when the window is made.
struct WindowRecord {
  WNDPROC procedure = nullptr;
  SDL_Window* sdlWindow = nullptr;
  bool destroyed = false;
};
// Carries no data: its address is the HMODULE handed out for ddraw.dll, and LoadLibraryA,
// GetProcAddress and FreeLibrary compare handles against it.
struct ModuleRecord {};

namespace {

// down follows the key as it is now. pressedSinceQuery latches any press until GetAsyncKeyState
// reads it, so a tap that starts and ends between two queries is still seen once.
struct KeyState {
  bool down = false;
  bool pressedSinceQuery = false;
};

class Display;

// The process-wide host state. keys is indexed by virtual-key code, so codes 0 to 255 fit. queue
// holds posted messages oldest first, for PeekMessageA. classes maps a registered class name to
// its window procedure.
struct Host {
  std::map<std::string, WNDPROC> classes;
  std::unique_ptr<WindowRecord> window;
  std::deque<MSG> queue;
  std::array<KeyState, 256> keys{};
  ModuleRecord directDrawModule;
  std::unique_ptr<Display> display;
};

// A function-local static, built on first use.
Host& TheHost() {
  static Host host;
  return host;
}

// The signal handler only sets this flag. TakeCloseSignal later turns it into a WM_CLOSE on the
// main thread, inside the event pump.
volatile std::sig_atomic_t CloseSignalled = 0;

void OnCloseSignal(int) { CloseSignalled = 1; }

std::string LastFailure;  // for GetLastErrorText

// Call straight after the failing SDL call, while SDL's error text still describes that failure.
void NoteFailure(const std::string& what) { LastFailure = what + ": " + SDL_GetError(); }

// Seconds on the performance counter. Present pacing, audio delivery stamps and the silent music
// clock only compare or subtract these values, so the starting point does not matter.
double NowSeconds() {
  return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

bool WindowAlive(const WindowRecord* window) { return window && !window->destroyed; }

// Synchronous, like SendMessage: the procedure runs now and its result is returned. With no live
// window or no procedure, nothing runs and the result is 0.
LRESULT SendToWindow(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* window = TheHost().window.get();
  if (!WindowAlive(window) || !window->procedure) return 0;
  return window->procedure(window, message, wParam, lParam);
}

// Queued for the program's own message loop, addressed to the current window. Nothing is queued
// once that window is destroyed.
void PostToWindow(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* window = TheHost().window.get();
  if (WindowAlive(window)) TheHost().queue.push_back({window, message, wParam, lParam});
}

// ---- SDL events into window messages ----

int VirtualKey(SDL_Scancode code) {
  // Only these keys are mapped; keypad Enter, 8 and 2 double as Return, Up and Down. Every other
  // key gives 0, and TakeKeyEvent then ignores it.
  switch (code) {
    case SDL_SCANCODE_ESCAPE: return VK_ESCAPE;
    case SDL_SCANCODE_SPACE: return VK_SPACE;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return VK_RETURN;
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8: return VK_UP;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2: return VK_DOWN;
    default: return 0;
  }
}

// A release only clears down and posts nothing. Every SDL key-down, key repeats included, sets
// both flags and posts a WM_KEYDOWN.
void TakeKeyEvent(const SDL_KeyboardEvent& event) {
  int virtualKey = VirtualKey(event.keysym.scancode);
  if (!virtualKey) return;
  KeyState& key = TheHost().keys[virtualKey];
  if (event.type == SDL_KEYUP) {
    key.down = false;
    return;
  }
  key.down = true;
  key.pressedSinceQuery = true;
  PostToWindow(WM_KEYDOWN, WPARAM(virtualKey), 0);
}

// Gaining focus and being restored both report the app as active (wParam 1); losing focus and
// minimising report it inactive. The pointer entering the window sends WM_SETCURSOR to the
// procedure, and the close button becomes a posted WM_CLOSE.
void TakeWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED: SendToWindow(WM_ACTIVATEAPP, 1, 0); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED: SendToWindow(WM_ACTIVATEAPP, 0, 0); break;
    case SDL_WINDOWEVENT_ENTER: SendToWindow(WM_SETCURSOR, 0, 0); break;
    case SDL_WINDOWEVENT_CLOSE: PostToWindow(WM_CLOSE, 0, 0); break;
    default: break;
  }
}

void TakeEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: TakeKeyEvent(event.key); break;
    case SDL_WINDOWEVENT: TakeWindowEvent(event.window); break;
    case SDL_MOUSEMOTION: SendToWindow(WM_SETCURSOR, 0, 0); break;
    case SDL_QUIT: PostToWindow(WM_CLOSE, 0, 0); break;
    default: break;
  }
}

// The flag is left set until a live window exists. A signal that arrives before the window is made
// therefore becomes a WM_CLOSE at the first pump after it. Clearing the flag before posting means
// one signal gives one WM_CLOSE.
void TakeCloseSignal() {
  if (!CloseSignalled || !WindowAlive(TheHost().window.get())) return;
  CloseSignalled = 0;
  PostToWindow(WM_CLOSE, 0, 0);
}

// Before video starts there is no event subsystem. In that case only the close signal is checked,
// and polling is skipped.
void PumpAllEvents() {
  TakeCloseSignal();
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) TakeEvent(event);
}

// Key state must see presses made since the last frame's pump; other events wait for it.
void PumpKeyEvents() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  // SDL_PumpEvents gathers pending OS events into SDL's queue. The range SDL_KEYDOWN to SDL_KEYUP
  // then removes only the keyboard events, leaving window and quit events queued for the next
  // PumpAllEvents.
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP) > 0) TakeKeyEvent(event.key);
}

// ---- surfaces ----

struct PixelLayout {
  // sdlFormat is the texture's format. format is the DirectDraw description reported to the
  // program for the same bytes.
  std::uint32_t sdlFormat;
  DDPIXELFORMAT format;
};

// Only 16, 24 and 32 bits have a layout. Any other depth returns false, which makes SetDisplayMode
// fail. The masks say where each colour lies in a pixel: at 16 bits, red is 0xF800 (5 bits), green
// 0x7E0 (6 bits) and blue 0x1F (5 bits).
bool LayoutForDepth(std::uint32_t depth, PixelLayout& layout) {
  switch (depth) {
    // The 32-bit pixel is 0x00RRGGBB: the top byte is unused and there is no alpha mask.
    case 32: layout = {SDL_PIXELFORMAT_RGB888, {32, DDPF_RGB, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0}}; return true;
    // Packed 0xRRGGBB values put blue first in memory, as BGR24 lays its bytes out.
    case 24: layout = {SDL_PIXELFORMAT_BGR24, {32, DDPF_RGB, 0, 24, 0xFF0000, 0xFF00, 0xFF, 0}}; return true;
    case 16: layout = {SDL_PIXELFORMAT_RGB565, {32, DDPF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0}}; return true;
    default: return false;
  }
}

// The whole flipping chain is one streaming texture: the back buffer is its locked memory.
struct Chain {
  // width and height stay 0 until SetDisplayMode, and CreateSurface refuses while they are 0.
  // locked is true between Lock and Unlock; it blocks a second Lock and any Flip. refreshPeriod is
  // 1/60 s until TakeScreen reads the real rate.
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  DDPIXELFORMAT format{};
  std::uint32_t backBuffers = 0;
  bool locked = false;
  double refreshPeriod = 1.0 / 60;
  double lastPresent = 0;
};

// Presents the texture; when the driver ignores vsync the refresh rate still caps the pace.
void Present(Chain& chain) {
  // The whole texture is copied into the renderer's logical size. For pacing, take a period of
  // 1/60 s, lastPresent 10.000 and now 10.005: the delay is 11 ms, since the fraction is
  // truncated. If SDL_Delay wakes a little early, max() still records 10.0167, so the pace stays
  // steady. When now is already past earliest, there is no delay and now is recorded as is.
  SDL_RenderClear(chain.renderer);
  SDL_RenderCopy(chain.renderer, chain.texture, nullptr, nullptr);
  SDL_RenderPresent(chain.renderer);
  double earliest = chain.lastPresent + chain.refreshPeriod;
  double now = NowSeconds();
  if (now < earliest) {
    SDL_Delay(std::uint32_t((earliest - now) * 1000));
    now = std::max(NowSeconds(), earliest);
  }
  chain.lastPresent = now;
}

// A black screen at once, and the first real frame does not pay for the renderer's warm-up.
void PresentBlack(Chain& chain) {
  // If the lock fails, the black frame is skipped without any error. The clear covers pitch times
  // height bytes, so any row padding is cleared too.
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(chain.texture, nullptr, &pixels, &pitch) != 0) return;
  std::memset(pixels, 0, std::size_t(pitch) * std::size_t(chain.height));
  SDL_UnlockTexture(chain.texture);
  Present(chain);
}

// Both the primary (front) and the back buffer are this one class. The primary answers only Flip
// and GetAttachedSurface; the back buffer answers only Lock and Unlock. Both refer to the
// Display's Chain, which the Display owns. The Display owns the primary, and the primary owns the
// back buffer.
class Surface final : public IDirectDrawSurface {
 public:
  Surface(Chain& chain, bool primary) : chain_(chain), primary_(primary) {}

  // Always succeeds without doing anything; Lock reports DDERR_SURFACELOST only when
  // SDL_LockTexture fails.
  HRESULT Restore() override { return DD_OK; }

  // The rectangle and flags are ignored, so the whole texture is always locked. The pitch comes
  // from SDL and can be wider than width times the pixel size, so rows must be stepped by lPitch.
  // The pointer is valid only until Unlock.
  HRESULT Lock(RECT*, DDSURFACEDESC* description, std::uint32_t, void*) override {
    if (primary_ || chain_.locked || description->dwSize != sizeof(DDSURFACEDESC)) return DDERR_GENERIC;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(chain_.texture, nullptr, &pixels, &pitch) != 0) return DDERR_SURFACELOST;
    chain_.locked = true;
    description->lpSurface = pixels;
    description->lPitch = pitch;
    description->dwWidth = std::uint32_t(chain_.width);
    description->dwHeight = std::uint32_t(chain_.height);
    description->ddpfPixelFormat = chain_.format;
    return DD_OK;
  }

  // Gives the written pixels back to the texture. This must happen before Flip, which refuses
  // while the chain is locked.
  HRESULT Unlock(void*) override {
    if (primary_ || !chain_.locked) return DDERR_GENERIC;
    SDL_UnlockTexture(chain_.texture);
    chain_.locked = false;
    return DD_OK;
  }

  // No buffers are swapped. The back buffer's memory is the texture itself, so Flip just presents
  // it, paced by Present.
  HRESULT Flip(IDirectDrawSurface*, std::uint32_t) override {
    if (!primary_ || chain_.backBuffers == 0 || chain_.locked) return DDERR_GENERIC;
    Present(chain_);
    return DD_OK;
  }

  // Only an exact DDSCAPS_BACKBUFFER request is found. The back surface is made once, on first
  // request, and reused: every later call returns the same pointer, owned by this primary.
  HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface) override {
    if (!primary_ || caps->dwCaps != DDSCAPS_BACKBUFFER || chain_.backBuffers == 0) return DDERR_NOTFOUND;
    if (!back_) back_ = std::make_unique<Surface>(chain_, false);
    *surface = back_.get();
    return DD_OK;
  }

  HRESULT GetPixelFormat(DDPIXELFORMAT* format) override {
    if (format->dwSize != sizeof(DDPIXELFORMAT)) return DDERR_GENERIC;
    *format = chain_.format;
    return DD_OK;
  }

  // Defined after Display, because it calls Display::ReleasePrimary.
  std::uint32_t Release() override;

 private:
  Chain& chain_;
  bool primary_;
  std::unique_ptr<Surface> back_;
};

// Accepts only a primary surface whose FLIP flag agrees with its back-buffer count. Either there
// are no buffers and no FLIP, or there are 1 or 2 buffers with FLIP. For example, a count of 1
// with FLIP passes, a count of 3 fails, and a count of 1 without FLIP fails. If
// DDSD_BACKBUFFERCOUNT is absent, the count is taken as 0.
bool ValidChainRequest(const DDSURFACEDESC& description) {
  std::uint32_t backBuffers = (description.dwFlags & DDSD_BACKBUFFERCOUNT) ? description.dwBackBufferCount : 0;
  bool flipping = description.ddsCaps.dwCaps & DDSCAPS_FLIP;
  return description.dwSize == sizeof(DDSURFACEDESC) && (description.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) &&
         flipping == (backBuffers > 0) && backBuffers <= 2;
}

// The bounds of the monitor under the pointer, else of the first one.
SDL_Rect CurrentMonitorBounds() {
  // Displays are tried from the last to the first, and the first whose bounds contain the pointer
  // wins. If none does, display 0 is used; if that lookup fails too, the rect stays all zero.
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

// A mode that cannot be read, or a rate of 0, falls back to 60 Hz. At 144 Hz the period is about
// 6.94 ms.
double RefreshPeriod(SDL_Window* window) {
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(window, &mode) != 0 || mode.refresh_rate <= 0) return 1.0 / 60;
  return 1.0 / mode.refresh_rate;
}

// The program's calls must come in this order. SetCooperativeLevel with exclusive and full screen
// creates the renderer; SetDisplayMode needs that renderer; CreateSurface needs the size that
// SetDisplayMode sets. Release tears all of it down.
class Display final : public IDirectDraw {
 public:
  // Any flag set other than exclusive plus full screen leaves full screen and succeeds. The
  // renderer is kept.
  HRESULT SetCooperativeLevel(HWND window, std::uint32_t flags) override {
    if ((flags & DDSCL_EXCLUSIVE) && (flags & DDSCL_FULLSCREEN)) return TakeScreen(window);
    LeaveFullScreen();
    return DD_OK;
  }

  // The monitor's mode is never changed. The requested size becomes the renderer's logical size,
  // and SDL scales that picture to the desktop-sized window, keeping its aspect. For example,
  // 640x480 on a 1920x1080 screen shows at 1440x1080 with bars at the sides. The depth only picks
  // layout_; the chain's format is taken from it in CreateSurface.
  HRESULT SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t depth) override {
    if (!chain_.renderer || !LayoutForDepth(depth, layout_) || width == 0 || height == 0) return DDERR_GENERIC;
    if (SDL_RenderSetLogicalSize(chain_.renderer, int(width), int(height)) != 0) return DDERR_GENERIC;
    chain_.width = int(width), chain_.height = int(height);
    return DD_OK;
  }

  // Only one primary can exist at a time; another is refused until ReleasePrimary. The texture
  // uses the layout and size from the last SetDisplayMode, and a black frame is shown at once.
  HRESULT CreateSurface(DDSURFACEDESC* description, IDirectDrawSurface** surface, void*) override {
    if (chain_.width == 0 || primary_ || !ValidChainRequest(*description)) return DDERR_GENERIC;
    chain_.texture = SDL_CreateTexture(chain_.renderer, layout_.sdlFormat, SDL_TEXTUREACCESS_STREAMING,
                                       chain_.width, chain_.height);
    if (!chain_.texture) {
      NoteFailure("no picture surface");
      return DDERR_GENERIC;
    }
    chain_.format = layout_.format;
    chain_.backBuffers = (description->dwFlags & DDSD_BACKBUFFERCOUNT) ? description->dwBackBufferCount : 0;
    PresentBlack(chain_);
    primary_ = std::make_unique<Surface>(chain_, true);
    *surface = primary_.get();
    return DD_OK;
  }

  HRESULT RestoreDisplayMode() override {
    LeaveFullScreen();
    return DD_OK;
  }

  // The texture is destroyed before the renderer that made it. Resetting the host's pointer then
  // deletes this object, so nothing after that line may touch a member.
  std::uint32_t Release() override {
    ReleasePrimary();
    if (chain_.renderer) SDL_DestroyRenderer(chain_.renderer);
    TheHost().display.reset();  // deletes this
    return 0;
  }

  // Resetting primary_ also destroys its back surface. Clearing locked keeps a lock left open on
  // the old texture from blocking the next chain.
  void ReleasePrimary() {
    if (chain_.texture) SDL_DestroyTexture(chain_.texture);
    chain_.texture = nullptr;
    chain_.locked = false;
    primary_.reset();
  }

 private:
  // The renderer is made on the first take and kept through later leaves and retakes. Desktop full
  // screen keeps the monitor's own mode. The window was created hidden, and this is where it is
  // shown and raised. The refresh rate is read after going full screen, and the procedure is told
  // that the app is active.
  HRESULT TakeScreen(HWND window) {
    if (!WindowAlive(window)) return DDERR_GENERIC;
    SDL_Window* sdlWindow = window->sdlWindow;
    if (!chain_.renderer && !CreateRenderer(sdlWindow)) return DDERR_GENERIC;
    if (SDL_SetWindowFullscreen(sdlWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      NoteFailure("no full screen");
      return DDERR_GENERIC;
    }
    SDL_ShowWindow(sdlWindow);
    SDL_RaiseWindow(sdlWindow);
    screenWindow_ = sdlWindow;
    chain_.refreshPeriod = RefreshPeriod(sdlWindow);
    SendToWindow(WM_ACTIVATEAPP, 1, 0);
    return DD_OK;
  }

  // The scaling hint is set before the renderer and its textures are made. Vsync is only
  // requested; Present's own pacing covers a driver that ignores the request.
  bool CreateRenderer(SDL_Window* window) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    chain_.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!chain_.renderer) NoteFailure("no renderer");
    return chain_.renderer != nullptr;
  }

  void LeaveFullScreen() {
    if (screenWindow_) SDL_SetWindowFullscreen(screenWindow_, 0);
    screenWindow_ = nullptr;
  }

  Chain chain_;
  PixelLayout layout_{};
  std::unique_ptr<Surface> primary_;
  SDL_Window* screenWindow_ = nullptr;
};

// Only the primary's Release frees anything: through the Display it destroys the texture and drops
// primary_, which deletes this surface and its back buffer. Releasing the back surface does
// nothing, because the primary still owns it.
std::uint32_t Surface::Release() {
  if (primary_ && TheHost().display) TheHost().display->ReleasePrimary();  // deletes this
  return 0;
}

bool InvisibleVideoDriver(const char* name) {
  for (const char* invisible : {"offscreen", "dummy", "evdev"}) {
    if (std::strcmp(name, invisible) == 0) return true;
  }
  return false;
}

// Every driver SDL lists except the invisible ones, in SDL's order, joined with commas. The result
// is empty when only invisible drivers exist.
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

// Video comes up once, for the display object or the window, whichever asks first. An
// invisible driver is used only when the user names it in SDL_VIDEODRIVER.
bool StartVideo() {
  // When SDL_VIDEODRIVER is set, SDL reads the variable itself, so no hint is set on this path.
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (std::getenv("SDL_VIDEODRIVER")) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    NoteFailure("no display");
    return false;
  }
  std::string drivers = VisibleVideoDrivers();
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
  LastFailure = "no display: none of the video drivers " + drivers + " could start";
  return false;
}

// Reached only through GetProcAddress as DirectDrawCreate. The host keeps ownership of the object,
// and Display::Release deletes it.
HRESULT CreateDisplay(void*, IDirectDraw** object, void*) {
  if (!StartVideo()) return DDERR_GENERIC;
  TheHost().display = std::make_unique<Display>();
  *object = TheHost().display.get();
  return DD_OK;
}

// ---- sound: the module player on the audio device ----

// What the audio callback last delivered, read by the main thread without ever blocking it.
struct Delivery {
  std::atomic<std::uint32_t> sequence{0};  // odd while the callback writes
  std::atomic<std::uint64_t> frames{0};
  std::atomic<double> seconds{0};
};

// device 0 means there is no audio device, and then the music runs on the silent clock.
// queuedFrames is how many delivered frames the device still holds unplayed. playing is stored
// only when a device exists.
struct Sound {
  int rate = 44100;
  SDL_AudioDeviceID device = 0;
  std::uint64_t queuedFrames = 0;
  std::string musicPath;
  MusicPlayer* player = nullptr;
  bool started = false;
  std::atomic<MusicPlayer*> playing{nullptr};  // the callback's player once the music plays
  Delivery delivery;
  // Without a device the music advances on the clock, rendered when the position is asked.
  double silentStart = 0;
  std::uint64_t silentRendered = 0;
};

Sound& TheSound() {
  static Sound sound;
  return sound;
}

// Only one module can be loaded at a time, so a single handle value is enough.
constexpr std::uint32_t MusicHandle = 1;
constexpr int AudioChannels = 2;
// 512 frames per callback; at 44100 Hz that is about 11.6 ms of sound.
constexpr int AudioBufferFrames = 512;

// The writer side of a sequence lock, run only by the audio callback. An odd value marks a write
// in progress, and the fence keeps that odd store ahead of the data stores. For example, the
// sequence goes from 4 to 5 while writing, then to 6 with the new values.
void PublishDelivery(Delivery& delivery, std::uint64_t frames, double seconds) {
  std::uint32_t sequence = delivery.sequence.load(std::memory_order_relaxed);
  delivery.sequence.store(sequence + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  delivery.frames.store(frames, std::memory_order_relaxed);
  delivery.seconds.store(seconds, std::memory_order_relaxed);
  delivery.sequence.store(sequence + 2, std::memory_order_release);
}

// Retries until it sees an even sequence that is unchanged after both reads, so frames and seconds
// always come from the same publish. It only spins during the writer's few stores and never takes
// a lock.
void ReadDelivery(const Delivery& delivery, std::uint64_t& frames, double& seconds) {
  for (;;) {
    std::uint32_t before = delivery.sequence.load(std::memory_order_acquire);
    frames = delivery.frames.load(std::memory_order_relaxed);
    seconds = delivery.seconds.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (!(before & 1) && delivery.sequence.load(std::memory_order_relaxed) == before) return;
  }
}

// Runs on SDL's audio thread. Until BASS_MusicPlayEx stores a player it writes silence and
// publishes nothing. A stereo float frame is 8 bytes, so 4096 bytes make 512 frames; these are
// added to the running total, stamped with the time.
void AudioCallback(void* userData, std::uint8_t* stream, int bytes) {
  auto& sound = *static_cast<Sound*>(userData);
  MusicPlayer* player = sound.playing.load(std::memory_order_acquire);
  int frames = bytes / int(sizeof(float) * AudioChannels);
  if (!player) {
    std::memset(stream, 0, std::size_t(bytes));
    return;
  }
  MusicRender(player, reinterpret_cast<float*>(stream), frames);
  std::uint64_t delivered = sound.delivery.frames.load(std::memory_order_relaxed) + std::uint64_t(frames);
  PublishDelivery(sound.delivery, delivered, NowSeconds());
}

// A sound card still holds about one buffer when the callback returns; the file and null
// drivers take each buffer whole and then wait, so they hold nothing.
bool DeviceHoldsABuffer() {
  // A null driver name counts as a real card.
  const char* driver = SDL_GetCurrentAudioDriver();
  return !driver || (std::strcmp(driver, "disk") != 0 && std::strcmp(driver, "dummy") != 0);
}

// With no allowed changes, SDL converts to the requested float stereo at sound.rate.
// obtained.samples is the buffer size the device actually uses. The device opens paused and plays
// only after BASS_Start. On failure the audio subsystem is shut again.
bool OpenAudio(Sound& sound) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = sound.rate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = AudioChannels;
  wanted.samples = AudioBufferFrames;
  wanted.callback = AudioCallback;
  wanted.userdata = &sound;
  SDL_AudioSpec obtained{};
  sound.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (sound.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  sound.queuedFrames = DeviceHoldsABuffer() ? obtained.samples : 0;
  return true;
}

// The target frame comes from the time since play began. Everything up to and including that frame
// is rendered into a discarded scratch buffer, at most 4096 frames at a time, so the player moves
// on as if it were heard. At 0.5 s and 44100 Hz the target is 22050; starting from 0, that is five
// chunks of 4096 and one of 1571.
std::uint64_t SilentFrameNow(Sound& sound) {
  static std::vector<float> scratch(std::size_t(AudioBufferFrames) * AudioChannels * 8);
  auto target = std::uint64_t((NowSeconds() - sound.silentStart) * sound.rate);
  while (sound.silentRendered <= target) {
    int count = int(std::min<std::uint64_t>(target + 1 - sound.silentRendered, scratch.size() / AudioChannels));
    MusicRender(sound.player, scratch.data(), count);
    sound.silentRendered += std::uint64_t(count);
  }
  return target;
}

// Hands AudibleFrame the running total of delivered frames, when they were delivered, the device's
// backlog, the time now and the rate.
std::uint64_t AudibleFrameNow(const Sound& sound) {
  std::uint64_t delivered = 0;
  double deliveredAt = 0;
  ReadDelivery(sound.delivery, delivered, deliveredAt);
  return AudibleFrame(delivered, deliveredAt, sound.queuedFrames, NowSeconds(), sound.rate);
}

// Arguments joined by single spaces without quotes: the arguments x.jpg and y give "x.jpg y".
std::string CommandLineAfterProgram(int argc, char** argv) {
  std::string line;
  for (int index = 1; index < argc; ++index) {
    if (index > 1) line += ' ';
    line += argv[index];
  }
  return line;
}

// The handlers only set CloseSignalled, which is all a signal handler may do here. Both Ctrl+C and
// a terminate request become a WM_CLOSE.
void CatchCloseSignals() {
  struct sigaction action {};
  action.sa_handler = OnCloseSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

// ---- window system ----

std::uint16_t RegisterClassA(const WNDCLASSA* windowClass) {
  // A missing name or procedure is refused with 0. Registering a name again replaces its
  // procedure, and the result is the number of distinct names: 1 for the first class, still 1 when
  // that class is registered again.
  if (!windowClass->lpszClassName || !windowClass->lpfnWndProc) return 0;
  TheHost().classes[windowClass->lpszClassName] = windowClass->lpfnWndProc;
  return std::uint16_t(TheHost().classes.size());
}

// The one show window, hidden until the screen is taken; it covers the current monitor so that
// it fills the screen even without a window manager to make it full screen.
const char* GetLastErrorText() { return LastFailure.c_str(); }

// Style, position, size and parent are ignored. The class must be registered and no other window
// may be live. The window takes the current monitor's bounds, hidden and borderless.
HWND CreateWindowExA(std::uint32_t, const char* className, const char* title, std::uint32_t, int, int, int,
                     int, HWND, void*, void*, void*) {
  Host& host = TheHost();
  auto found = host.classes.find(className);
  if (found == host.classes.end() || WindowAlive(host.window.get()) || !StartVideo()) return nullptr;
  SDL_Rect monitor = CurrentMonitorBounds();
  SDL_Window* sdlWindow = SDL_CreateWindow(title, monitor.x, monitor.y, monitor.w, monitor.h,
                                           SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  if (!sdlWindow) {
    NoteFailure("no window");
    return nullptr;
  }
  host.window = std::make_unique<WindowRecord>(WindowRecord{found->second, sdlWindow, false});
  return host.window.get();
}

// Default handling does nothing and returns 0.
LRESULT DefWindowProcA(HWND, std::uint32_t, WPARAM, LPARAM) { return 0; }

// Any non-null cursor shows the system pointer, and null hides it. The previous cursor is never
// reported.
HCURSOR SetCursor(HCURSOR cursor) {
  SDL_ShowCursor(cursor ? SDL_ENABLE : SDL_DISABLE);
  return nullptr;
}

// Only the host's current window can be destroyed. The record stays allocated and is marked
// destroyed, so messages still queued for it are ignored by DispatchMessageA.
int DestroyWindow(HWND window) {
  if (!WindowAlive(window) || window != TheHost().window.get()) return 0;
  SDL_DestroyWindow(window->sdlWindow);
  window->sdlWindow = nullptr;
  window->destroyed = true;
  return 1;
}

// Events are pumped first so that new input is queued. With first and last both 0, any message
// matches, and a null window matches any window. The oldest match is copied out; without PM_REMOVE
// it stays in the queue.
int PeekMessageA(MSG* message, HWND window, std::uint32_t first, std::uint32_t last, std::uint32_t remove) {
  PumpAllEvents();
  auto& queue = TheHost().queue;
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    bool matches = window ? it->hwnd == window : true;
    bool inRange = (first == 0 && last == 0) || (it->message >= first && it->message <= last);
    if (!matches || !inRange) continue;
    *message = *it;
    if (remove & PM_REMOVE) queue.erase(it);
    return 1;
  }
  return 0;
}

// No character messages are made from key presses.
int TranslateMessage(const MSG*) { return 0; }

LRESULT DispatchMessageA(const MSG* message) {
  if (!WindowAlive(message->hwnd) || !message->hwnd->procedure) return 0;
  return message->hwnd->procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

// A 0 ms sleep gives up the time slice instead of calling SDL_Delay(0).
void Sleep(std::uint32_t milliseconds) {
  if (milliseconds == 0) std::this_thread::yield();
  else SDL_Delay(milliseconds);
}

// A code out of range returns 0 without pumping. Bit 15 means held now, and bit 0 means pressed
// since this key was last asked about; reading clears that latch. A key tapped between two calls
// reads 0x0001 and then 0. A key held down reads 0x8001 and then 0x8000.
std::int16_t GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey >= int(TheHost().keys.size())) return 0;
  PumpKeyEvents();
  KeyState& key = TheHost().keys[std::size_t(virtualKey)];
  std::uint16_t state = (key.down ? 0x8000 : 0) | (key.pressedSinceQuery ? 1 : 0);
  key.pressedSinceQuery = false;
  return std::int16_t(state);
}

// Truncated to 32 bits, so the count wraps after about 49.7 days.
std::uint32_t GetTickCount() { return std::uint32_t(SDL_GetTicks64()); }

// The window counts as foreground only while SDL reports that it has keyboard focus.
HWND GetForegroundWindow() {
  WindowRecord* window = TheHost().window.get();
  bool focused = WindowAlive(window) && SDL_GetKeyboardFocus() == window->sdlWindow;
  return focused ? window : nullptr;
}

// Only the exact name ddraw.dll is known.
HMODULE LoadLibraryA(const char* name) {
  return std::strcmp(name, "ddraw.dll") == 0 ? &TheHost().directDrawModule : nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (module != &TheHost().directDrawModule || std::strcmp(name, "DirectDrawCreate") != 0) return nullptr;
  return reinterpret_cast<FARPROC>(&CreateDisplay);
}

// Nothing is freed; the result is 1 only for the ddraw handle.
int FreeLibrary(HMODULE module) { return module == &TheHost().directDrawModule; }

// SDL is shut down before exiting, since std::exit does not return to main.
void ExitProcess(std::uint32_t exitCode) {
  SDL_Quit();
  std::exit(int(exitCode));
}

// ---- sound library ----

int BASS_Init(int, std::uint32_t rate, std::uint32_t, HWND) {
  // The rate is kept even when no device opens, so the silent clock renders the music at the same
  // rate.
  Sound& sound = TheSound();
  sound.rate = int(rate);
  if (OpenAudio(sound)) return 1;
  std::fprintf(stderr, "picshow: no sound, the music goes on silently: %s\n", SDL_GetError());
  return 0;
}

// Only loading from a file is accepted. A second load is refused until BASS_Free clears the
// player.
std::uint32_t BASS_MusicLoad(int memory, const char* file, std::uint64_t, std::uint32_t, std::uint32_t) {
  Sound& sound = TheSound();
  if (memory || sound.player) return 0;
  std::string error;
  sound.player = MusicLoad(file, sound.rate, error);
  if (!sound.player) {
    std::fprintf(stderr, "picshow: cannot play %s: %s\n", file, error.c_str());
    return 0;
  }
  return MusicHandle;
}

// Unpauses the device so the callback starts. It succeeds even without a device.
int BASS_Start() {
  Sound& sound = TheSound();
  if (sound.device) SDL_PauseAudioDevice(sound.device, 0);
  return 1;
}

// The module is loaded at its beginning and plays from there once; there is no seeking.
int BASS_MusicPlayEx(std::uint32_t music, std::uint32_t position, int, int) {
  // Only one play from position 0 is allowed. The release store makes sure the callback's acquire
  // load sees a fully built player. silentStart is set even with a device, and it is used only
  // when there is none.
  Sound& sound = TheSound();
  if (music != MusicHandle || !sound.player || position != 0 || sound.started) return 0;
  sound.started = true;
  sound.silentStart = NowSeconds();
  if (sound.device) sound.playing.store(sound.player, std::memory_order_release);
  return 1;
}

// Before play starts the position is 0. After that, the frame comes from the device's deliveries,
// or from the clock when there is no device.
std::uint32_t BASS_ChannelGetPosition(std::uint32_t music) {
  Sound& sound = TheSound();
  if (music != MusicHandle || !sound.started) return 0;
  std::uint64_t frame = sound.device ? AudibleFrameNow(sound) : SilentFrameNow(sound);
  return MusicPositionAt(sound.player, frame);
}

// Closing the device first means no callback can still be rendering while the player is freed.
// Resetting started lets a new load be played again.
int BASS_Free() {
  Sound& sound = TheSound();
  if (sound.device) {
    SDL_CloseAudioDevice(sound.device);  // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sound.device = 0;
  }
  sound.playing.store(nullptr, std::memory_order_relaxed);
  if (sound.player) MusicFree(sound.player);
  sound.player = nullptr;
  sound.started = false;
  return 1;
}

// ---- process start-up ----

int main(int argc, char** argv) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // our own handlers turn signals into close requests
  // Installed before WinMain, so a signal at any point in the program is caught.
  CatchCloseSignals();
  std::string commandLine = CommandLineAfterProgram(argc, argv);
  // The command line is passed without the program name, as WinMain expects.
  int result = WinMain(nullptr, nullptr, commandLine.data(), 10);
  // Reached when WinMain returns; ExitProcess shuts SDL down on its own path.
  SDL_Quit();
  return result;
}
