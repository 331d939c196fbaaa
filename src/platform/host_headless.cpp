// The headless host: window system, surfaces and sound in memory, on a virtual clock.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "platform/headless.h"
#include "platform/music.h"
#include "platform/sound.h"
#include "platform/surface.h"
#include "platform/window.h"

// The one window's record, which the HWND points at. DestroyWindow marks it as destroyed rather
// than freeing it. Queued messages that point at it can then still be checked at dispatch.
struct WindowRecord {
  WNDPROC procedure = nullptr;
  bool destroyed = false;
};
// Only its address matters. LoadLibraryA hands out the host's one instance, and GetProcAddress and
// FreeLibrary compare against it.
struct ModuleRecord {};

namespace {

struct Exit {  // thrown by ExitProcess and HeadlessStop, caught by HeadlessRun
  int code;
};

// down follows key down and key up. pressedSinceQuery is set by every press and cleared by the
// next GetAsyncKeyState, which reports it in the low bit.
struct KeyState {
  bool down = false;
  bool pressedSinceQuery = false;
};

class Surface;
class Display;

// Everything one run changes. HeadlessReset rebuilds it whole, and the window, queue, display and
// keys it owns are what the window system and DirectDraw functions below act on.
struct Host {
  HeadlessConfig config;
  std::uint64_t elapsedUnits = 0;  // virtual time in units of 1 / (1000 x UnitsPerMs()) s
  std::uint64_t stalledPumps = 0;
  // Registered class names mapped to their window procedures, looked up by CreateWindowExA.
  std::map<std::string, WNDPROC> classes;
  std::unique_ptr<WindowRecord> window;
  ModuleRecord directDrawModule;
  std::deque<MSG> queue;
  std::map<int, KeyState> keys;
  // Timed events keyed by virtual milliseconds; several may share one time.
  std::multimap<std::uint64_t, std::function<void()>> events;
  std::unique_ptr<Display> display;
  std::vector<std::string> calls;
  std::vector<HeadlessFrame> frames;
  HeadlessFrame flipped;  // the latest flip
  int flips = 0;
  // Counts every Lock call, failing or not, so FailingLocks can name locks by zero-based index.
  int locks = 0;
  // Index into the scripted positions; it stops mattering once the last position is reached.
  std::size_t positionCalls = 0;
};

Host& TheHost() {
  static Host host;
  return host;
}

// Formats a value for the recorded call text in uppercase hex with a 0x prefix, so 255 becomes
// 0xFF.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

void Record(std::string call) {
  if (TheHost().config.RecordCalls) TheHost().calls.push_back(std::move(call));
}

// Fails every call of the named operation for the whole run, unlike FailingLocks, which picks
// single calls.
bool Failing(const char* operation) {
  return TheHost().config.FailingOperations.count(operation) != 0;
}

// Whole milliseconds, or finer when frames at a rate must end exactly.
std::uint64_t UnitsPerMs() {
  std::uint32_t frameRate = TheHost().config.FrameRateNumerator;
  return frameRate ? frameRate : 1;
}

std::uint64_t ElapsedMs() { return TheHost().elapsedUnits / UnitsPerMs(); }

// Each due event is moved out and erased before it runs. An event that adds another event already
// due therefore sees it run in the same pass.
void FireDueEvents() {
  Host& host = TheHost();
  while (!host.events.empty() && host.events.begin()->first <= ElapsedMs()) {
    auto event = std::move(host.events.begin()->second);
    host.events.erase(host.events.begin());
    event();
  }
}

// A zero advance leaves the stall count alone, so only time actually passing clears it. The time
// limit is checked after the due events have run, so events at the limit still fire.
void Advance(std::uint64_t units) {
  Host& host = TheHost();
  host.elapsedUnits += units;
  if (units) host.stalledPumps = 0;
  FireDueEvents();
  if (ElapsedMs() >= host.config.StopAfterMs) HeadlessStop();
}

// With a rate of N/D frames per second, a unit is 1/(1000N) s and a frame lasts exactly 1000D
// units. A rate of 60000/1001 gives 1001000 units per frame, about 16.68 ms. Without a rate, a
// frame lasts FlipMs whole milliseconds.
std::uint64_t FrameUnits() {
  const HeadlessConfig& config = TheHost().config;
  if (config.FrameRateNumerator) return 1000 * std::uint64_t(config.FrameRateDenominator);
  return config.FlipMs * UnitsPerMs();
}

// Calls the window procedure directly, as a sent message bypassing the queue. It answers 0 when
// there is no live window or procedure.
LRESULT SendToWindow(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* window = TheHost().window.get();
  if (!window || window->destroyed || !window->procedure) return 0;
  return window->procedure(window, message, wParam, lParam);
}

// A configured format wins over the depth. Otherwise 16 bits gives a 5-6-5 layout, and any other
// depth gives 8 bits per channel.
DDPIXELFORMAT FormatForDepth(std::uint32_t depth) {
  const HeadlessConfig& config = TheHost().config;
  if (config.Format.dwSize != 0) return config.Format;
  if (depth == 16) return {32, DDPF_RGB, 0, 16, 0xF800, 0x7E0, 0x1F, 0};
  return {32, DDPF_RGB, 0, depth, 0xFF0000, 0xFF00, 0xFF, 0};
}

// The memory behind a flipping chain: the buffer on screen and the ones behind it.
struct Chain {
  int width, height, pitch;
  DDPIXELFORMAT format;
  std::vector<std::vector<std::uint8_t>> buffers;  // buffers[0] is on screen
  // HeadlessLoseSurfaces sets this through Display::LoseChain. Every Lock then answers
  // DDERR_SURFACELOST until Restore clears it.
  bool lost = false;
};

// The primary and back surfaces share one Chain, and the primary owns the back surface object it
// hands out. Drawing goes only through the back surface's Lock, into the last buffer, and Flip on
// the primary rotates that buffer on screen.
class Surface final : public IDirectDrawSurface {
 public:
  Surface(std::shared_ptr<Chain> chain, bool primary) : chain_(std::move(chain)), primary_(primary) {}

  HRESULT Restore() override {
    Record("Restore()");
    if (Failing("Restore")) return DDERR_GENERIC;
    chain_->lost = false;
    return DD_OK;
  }

  HRESULT Lock(RECT* rect, DDSURFACEDESC* description, std::uint32_t flags, void* event) override {
    // The index is taken before any check, so a lost or refused lock still uses up its number.
    int index = TheHost().locks++;
    Record("Lock(" + std::string(rect ? "rect" : "null") + "," + std::to_string(description->dwSize) +
           "," + Hex(flags) + "," + (event ? "event" : "null") + ")");
    if (chain_->lost) return DDERR_SURFACELOST;
    if (TheHost().config.FailingLocks.count(index)) return DDERR_GENERIC;
    // Only the back surface can be locked, and only with a description of the expected size.
    if (primary_ || description->dwSize != sizeof(DDSURFACEDESC)) return DDERR_GENERIC;
    description->lpSurface = chain_->buffers.back().data();
    description->lPitch = chain_->pitch;
    description->dwWidth = chain_->width;
    description->dwHeight = chain_->height;
    description->ddpfPixelFormat = chain_->format;
    return DD_OK;
  }

  HRESULT Unlock(void* surface) override {
    // Records whether the pointer unlocked is the buffer Lock handed out.
    Record(std::string("Unlock(") + (surface == chain_->buffers.back().data() ? "locked" : "other") + ")");
    return Failing("Unlock") ? DDERR_GENERIC : DD_OK;
  }

  HRESULT Flip(IDirectDrawSurface* overrideSurface, std::uint32_t flags) override {
    Record(std::string("Flip(") + (overrideSurface ? "surface" : "null") + "," + Hex(flags) + ")");
    // A flip needs the primary and at least one back buffer.
    if (Failing("Flip") || !primary_ || chain_->buffers.size() < 2) return DDERR_GENERIC;
    auto& buffers = chain_->buffers;
    std::rotate(buffers.begin(), buffers.end() - 1, buffers.end());  // the back buffer goes on screen
    // The capture comes after the rotate, so the frame holds the newly shown buffer. Its time is
    // taken before the clock moves by one frame, which may fire timed events or stop the run.
    CaptureFrame();
    Advance(FrameUnits());
    return DD_OK;
  }

  HRESULT GetAttachedSurface(DDSCAPS* caps, IDirectDrawSurface** surface) override {
    Record("GetAttachedSurface(" + Hex(caps->dwCaps) + ")");
    if (Failing("GetAttachedSurface") || caps->dwCaps != DDSCAPS_BACKBUFFER ||
        chain_->buffers.size() < 2) {
      return DDERR_NOTFOUND;
    }
    // The back surface shares the chain, so what is drawn through it is what the primary flips on
    // screen.
    back_ = std::make_unique<Surface>(chain_, false);
    *surface = back_.get();
    return DD_OK;
  }

  HRESULT GetPixelFormat(DDPIXELFORMAT* format) override {
    Record("GetPixelFormat(" + std::to_string(format->dwSize) + ")");
    if (Failing("GetPixelFormat") || format->dwSize != sizeof(DDPIXELFORMAT)) return DDERR_GENERIC;
    *format = chain_->format;
    return DD_OK;
  }

  std::uint32_t Release() override;

  void Lose() { chain_->lost = true; }

 private:
  // The frame is filled in place, so that a long run does not allocate one per flip.
  void CaptureFrame() {
    Host& host = TheHost();
    HeadlessFrame& frame = host.flipped;
    frame.Index = host.flips++;
    frame.ElapsedMs = ElapsedMs();
    frame.Format = chain_->format;
    frame.Width = chain_->width, frame.Height = chain_->height, frame.Pitch = chain_->pitch;
    // Copies buffers[0], which the rotate has just made the shown buffer, into the reused frame.
    frame.Bytes.assign(chain_->buffers.front().begin(), chain_->buffers.front().end());
    // With KeepFrames each flip is copied into frames. OnFlip gets the shared frame, which the
    // next flip overwrites.
    if (host.config.KeepFrames) host.frames.push_back(frame);
    if (host.config.OnFlip) host.config.OnFlip(frame);
  }

  std::shared_ptr<Chain> chain_;
  bool primary_;
  std::unique_ptr<Surface> back_;
};

class Display final : public IDirectDraw {
 public:
  // Only the exclusive full-screen request can fail or activate the window; other flag sets are
  // accepted as they are. A nonzero ActivateOnExclusive is sent to the window as WM_ACTIVATEAPP's
  // wParam before this returns.
  HRESULT SetCooperativeLevel(HWND window, std::uint32_t flags) override {
    Record("SetCooperativeLevel(" + std::string(window ? "window" : "null") + "," + Hex(flags) + ")");
    if (flags == (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN)) {
      if (Failing("SetCooperativeLevel")) return DDERR_GENERIC;
      WPARAM activation = TheHost().config.ActivateOnExclusive;
      if (activation) SendToWindow(WM_ACTIVATEAPP, activation, 0);
    }
    return DD_OK;
  }

  HRESULT SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t depth) override {
    Record("SetDisplayMode(" + std::to_string(width) + "," + std::to_string(height) + "," +
           std::to_string(depth) + ")");
    // A depth missing from AcceptedDepths is refused, and the earlier mode stays in place.
    if (!TheHost().config.AcceptedDepths.count(depth)) return DDERR_GENERIC;
    width_ = width, height_ = height, depth_ = depth;
    return DD_OK;
  }

  HRESULT CreateSurface(DDSURFACEDESC* description, IDirectDrawSurface** surface, void* outer) override {
    // The back buffer count is read only when its flag is set; otherwise it is taken as 0.
    bool counted = description->dwFlags & DDSD_BACKBUFFERCOUNT;
    std::uint32_t backBuffers = counted ? description->dwBackBufferCount : 0;
    Record("CreateSurface(" + std::to_string(description->dwSize) + "," + Hex(description->dwFlags) +
           "," + (counted ? std::to_string(backBuffers) : "-") + "," +
           Hex(description->ddsCaps.dwCaps) + "," + (outer ? "outer" : "null") + ")");
    bool flipping = description->ddsCaps.dwCaps & DDSCAPS_FLIP;
    // A surface needs the expected description size, a display mode set first, and the primary
    // caps. It also needs the flip cap exactly when back buffers are asked for, and a count the
    // config grants. DDSCAPS_FLIP with a count of 0 is refused.
    if (description->dwSize != sizeof(DDSURFACEDESC) || depth_ == 0 ||
        !(description->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) || flipping != (backBuffers > 0) ||
        !TheHost().config.GrantedBackBufferCounts.count(backBuffers)) {
      return DDERR_GENERIC;
    }
    auto chain = std::make_shared<Chain>();
    chain->width = width_, chain->height = height_;
    // The pitch is width times bytes per pixel plus padding. A width of 640 at 16 bits with
    // padding 64 gives 1280 + 64 = 1344.
    chain->pitch = int(width_ * (depth_ / 8)) + TheHost().config.PitchPadding;
    chain->format = FormatForDepth(depth_);
    // One buffer on screen plus the back buffers, each filled with FreshSurfaceByte.
    chain->buffers.assign(1 + backBuffers, std::vector<std::uint8_t>(std::size_t(chain->pitch) * height_,
                                                                     TheHost().config.FreshSurfaceByte));
    // Replacing primary_ destroys the earlier primary and the back surface it owned.
    primary_ = std::make_unique<Surface>(chain, true);
    *surface = primary_.get();
    return DD_OK;
  }

  HRESULT RestoreDisplayMode() override {
    Record("RestoreDisplayMode()");
    return DD_OK;
  }

  std::uint32_t Release() override {
    Record("Release(display)");
    return 0;
  }

  // Called from Surface::Release; it destroys the primary, and with it the back surface.
  void ReleasePrimary() { primary_.reset(); }
  void LoseChain() {
    if (primary_) primary_->Lose();
  }

 private:
  std::uint32_t width_ = 0, height_ = 0, depth_ = 0;
  std::unique_ptr<Surface> primary_;
};

// Releasing the primary drops it from the display. Releasing the back surface only records the
// call, since the primary owns it.
std::uint32_t Surface::Release() {
  Record(primary_ ? "Release(primary)" : "Release(back)");
  if (primary_ && TheHost().display) TheHost().display->ReleasePrimary();  // deletes this
  return 0;
}

// A negative configured result fails without creating a display. A nonnegative one creates the
// display and is passed back as the result.
HRESULT CreateDisplay(void* driver, IDirectDraw** object, void* outer) {
  Record(std::string("DirectDrawCreate(") + (driver ? "driver" : "null") + "," +
         (outer ? "outer" : "null") + ")");
  HRESULT result = TheHost().config.DirectDrawCreateResult;
  if (result < 0) return result;
  TheHost().display = std::make_unique<Display>();
  *object = TheHost().display.get();
  return result;
}

// Widens one channel to 8 bits. The 5-bit red mask 0xF800 has shift 11, so a value of 31 becomes
// 31 << 3 = 248. A channel wider than 8 bits drops its low bits.
std::uint32_t WidenChannel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  int shift = __builtin_ctz(mask);
  int bits = __builtin_popcount(mask);
  std::uint32_t value = (pixel & mask) >> shift;
  return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

// Messages for a missing or destroyed window are dropped. Each queued entry carries the window
// pointer, which PeekMessageA filters on.
void PostToWindow(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* window = TheHost().window.get();
  if (window && !window->destroyed) TheHost().queue.push_back({window, message, wParam, lParam});
}

}  // namespace

// ---- controls ----

void HeadlessReset(HeadlessConfig config) {
  Host& host = TheHost();
  // The host is destroyed and built again in its own static storage, so every field returns to its
  // default. This also frees the window, display and classes of the previous run.
  host.~Host();
  new (&host) Host{};
  host.config = std::move(config);
}

int HeadlessRun(const std::function<int()>& entry) {
  try {
    return entry();
  } catch (const Exit& exit) {
    return exit.code;
  }
}

void HeadlessStop() { throw Exit{HeadlessStopped}; }

void HeadlessPressKey(int virtualKey) {
  // A press sets the sticky bit and posts WM_KEYDOWN with a zero lParam. It does not change down.
  TheHost().keys[virtualKey].pressedSinceQuery = true;
  PostToWindow(WM_KEYDOWN, virtualKey, 0);
}

void HeadlessKeyDown(int virtualKey) {
  // Holding sets down and then counts as a press as well.
  TheHost().keys[virtualKey].down = true;
  HeadlessPressKey(virtualKey);
}

// A release posts nothing. It clears down, while the sticky bit survives until the next query.
void HeadlessKeyUp(int virtualKey) { TheHost().keys[virtualKey].down = false; }

void HeadlessPost(std::uint32_t message, WPARAM wParam, LPARAM lParam, bool toThread) {
  // A null hwnd marks a thread message, which is how HeadlessPendingMessages tells the two kinds
  // apart.
  if (toThread) TheHost().queue.push_back({nullptr, message, wParam, lParam});
  else PostToWindow(message, wParam, lParam);
}

void HeadlessLoseSurfaces() {
  if (TheHost().display) TheHost().display->LoseChain();
}

void HeadlessAt(std::uint64_t elapsedMs, std::function<void()> event) {
  TheHost().events.emplace(elapsedMs, std::move(event));
}

std::uint64_t HeadlessElapsedMs() { return ElapsedMs(); }
void HeadlessSetFlipMs(std::uint32_t milliseconds) { TheHost().config.FlipMs = milliseconds; }
const std::vector<std::string>& HeadlessCalls() { return TheHost().calls; }
const std::vector<HeadlessFrame>& HeadlessFrames() { return TheHost().frames; }
int HeadlessFlipCount() { return TheHost().flips; }
bool HeadlessWindowExists() { return TheHost().window && !TheHost().window->destroyed; }

int HeadlessPendingMessages(bool toThread) {
  int count = 0;
  // Counts the thread messages when toThread is set, and the window messages otherwise.
  for (const MSG& message : TheHost().queue) count += (message.hwnd == nullptr) == toThread;
  return count;
}

std::uint32_t HeadlessPixel(const HeadlessFrame& frame, int x, int y) {
  int bytesPerPixel = int(frame.Format.dwRGBBitCount / 8);
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, &frame.Bytes[std::size_t(y) * frame.Pitch + std::size_t(x) * bytesPerPixel],
              bytesPerPixel);
  return WidenChannel(pixel, frame.Format.dwRBitMask) << 16 |
         WidenChannel(pixel, frame.Format.dwGBitMask) << 8 |
         WidenChannel(pixel, frame.Format.dwBBitMask);
}

// ---- window system ----

std::uint16_t RegisterClassA(const WNDCLASSA* windowClass) {
  Record(std::string("RegisterClassA(") + windowClass->lpszClassName + ")");
  // Registering a name again replaces its procedure.
  TheHost().classes[windowClass->lpszClassName] = windowClass->lpfnWndProc;
  return 1;
}

const char* GetLastErrorText() {
  Record("GetLastErrorText()");
  return "";
}

HWND CreateWindowExA(std::uint32_t exStyle, const char* className, const char* title,
                     std::uint32_t style, int x, int y, int width, int height, HWND parent,
                     void* menu, void* instance, void* param) {
  Record("CreateWindowExA(" + Hex(exStyle) + ",'" + className + "','" + title + "'," + Hex(style) +
         "," + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
         std::to_string(height) + "," + (parent ? "parent" : "null") + "," + (menu ? "menu" : "null") +
         "," + (instance ? "instance" : "null") + "," + (param ? "param" : "null") + ")");
  // Only a registered class makes a window, and a new window replaces the earlier record.
  auto found = TheHost().classes.find(className);
  if (found == TheHost().classes.end()) return nullptr;
  TheHost().window = std::make_unique<WindowRecord>(WindowRecord{found->second});
  return TheHost().window.get();
}

LRESULT DefWindowProcA(HWND, std::uint32_t message, WPARAM wParam, LPARAM) {
  Record("DefWindowProcA(" + Hex(message) + "," + Hex(std::uint32_t(wParam)) + ")");
  return HeadlessDefaultResult(message);
}

HCURSOR SetCursor(HCURSOR cursor) {
  Record(std::string("SetCursor(") + (cursor ? "cursor" : "null") + ")");
  return nullptr;
}

int DestroyWindow(HWND window) {
  Record("DestroyWindow()");
  // Only the current window can be destroyed. It is marked and kept, so its queued messages are
  // skipped at dispatch and later posts to it are dropped.
  if (!window || window != TheHost().window.get()) return 0;
  window->destroyed = true;
  return 1;
}

int PeekMessageA(MSG* message, HWND window, std::uint32_t first, std::uint32_t last, std::uint32_t remove) {
  Host& host = TheHost();
  Record(std::string("PeekMessageA(") + (window ? "window" : "null") + "," + std::to_string(first) +
         "," + std::to_string(last) + "," + std::to_string(remove) + ")");
  // Every peek counts as stalled until a message is found or time advances. A loop that only polls
  // is stopped once the count passes StopAfterStalledPumps.
  if (++host.stalledPumps > host.config.StopAfterStalledPumps) HeadlessStop();
  for (auto it = host.queue.begin(); it != host.queue.end(); ++it) {
    // A null window filter matches every message, thread messages included.
    bool matches = window ? it->hwnd == window : true;
    // A range of 0 to 0 means no message filter.
    bool inRange = (first == 0 && last == 0) || (it->message >= first && it->message <= last);
    if (!matches || !inRange) continue;
    *message = *it;
    // The loop returns right after the erase, so the iterator is not used again.
    if (remove & PM_REMOVE) host.queue.erase(it);
    host.stalledPumps = 0;
    return 1;
  }
  return 0;
}

int TranslateMessage(const MSG* message) {
  Record("TranslateMessage(" + Hex(message->message) + ")");
  return 0;
}

LRESULT DispatchMessageA(const MSG* message) {
  Record("DispatchMessageA(" + Hex(message->message) + ")");
  // Thread messages and messages for a destroyed window are not dispatched and give 0.
  if (!message->hwnd || message->hwnd->destroyed || !message->hwnd->procedure) return 0;
  return message->hwnd->procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

void Sleep(std::uint32_t milliseconds) {
  Record("Sleep(" + std::to_string(milliseconds) + ")");
  // Besides flips, sleeping is the way virtual time moves here.
  Advance(milliseconds * UnitsPerMs());
}

std::int16_t GetAsyncKeyState(int virtualKey) {
  Record("GetAsyncKeyState(" + Hex(virtualKey) + ")");
  KeyState& key = TheHost().keys[virtualKey];
  // The high bit means held, and the low bit means pressed since the last query. A key held and
  // pressed gives 0x8001, negative as int16. Reading clears the low bit, so each press is reported
  // once.
  std::uint16_t state = (key.down ? 0x8000 : 0) | (key.pressedSinceQuery ? 1 : 0);
  key.pressedSinceQuery = false;
  return std::int16_t(state);
}

std::uint32_t GetTickCount() {
  Record("GetTickCount()");
  // Ticks start at StartTick and wrap like a 32-bit counter.
  return TheHost().config.StartTick + std::uint32_t(ElapsedMs());
}

HWND GetForegroundWindow() {
  Record("GetForegroundWindow()");
  return HeadlessWindowExists() ? TheHost().window.get() : nullptr;
}

HMODULE LoadLibraryA(const char* name) {
  Record(std::string("LoadLibraryA(") + name + ")");
  // Only the DirectDraw library name loads, and only when DirectDrawPresent is set.
  if (std::strcmp(name, "ddraw.dll") != 0 || !TheHost().config.DirectDrawPresent) return nullptr;
  return &TheHost().directDrawModule;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  Record(std::string("GetProcAddress(") + name + ")");
  if (module != &TheHost().directDrawModule || std::strcmp(name, "DirectDrawCreate") != 0 ||
      !TheHost().config.DirectDrawCreatePresent) {
    return nullptr;
  }
  // Hands out CreateDisplay as the DirectDrawCreate entry.
  return reinterpret_cast<FARPROC>(&CreateDisplay);
}

int FreeLibrary(HMODULE module) {
  Record("FreeLibrary()");
  // Returns 1 only for the module LoadLibraryA handed out.
  return module == &TheHost().directDrawModule;
}

void ExitProcess(std::uint32_t exitCode) {
  Record("ExitProcess(" + std::to_string(exitCode) + ")");
  // The exit code becomes HeadlessRun's result.
  throw Exit{int(exitCode)};
}

// ---- sound library: a scripted position, or the module played on the virtual clock ----

namespace {

// The only handle; play and position calls with any other handle fail or answer 0.
constexpr std::uint32_t TheMusicHandle = 1;
// Rendering runs in blocks of at most this many frames.
constexpr std::uint64_t RenderChunkFrames = 65536;

// Lives from one BASS_Init to the next, so that the audio outlasts BASS_Free.
struct HeadlessMusic {
  int rate = 44100;
  MusicPlayer* player = nullptr;
  bool playing = false;
  std::uint64_t playStartUnits = 0;
  std::uint64_t renderedFrames = 0;
  // The frames before takenFrames were already handed out by HeadlessTakeAudio.
  std::uint64_t takenFrames = 0;  // audio holds frames takenFrames to renderedFrames
  std::uint64_t heardAtStop = 0;  // the frame heard at BASS_Free
  std::vector<float> audio;
};

HeadlessMusic& TheMusic() {
  static HeadlessMusic music;
  return music;
}

bool PositionsScripted() { return !TheHost().config.Positions.empty(); }

void ReleasePlayer() {
  HeadlessMusic& music = TheMusic();
  // Frees the loaded player, if any, and marks the music as not playing.
  MusicFree(music.player);
  music.player = nullptr;
  music.playing = false;
}

// The latest frame whose time has come.
std::uint64_t FrameHeardNow() {
  // Counts frames since play began at the music's rate: units since the start times rate, over
  // units per second. At 1.5 s and 44100 frames per second this gives frame 66150. Time before the
  // start counts as 0.
  const HeadlessMusic& music = TheMusic();
  std::uint64_t now = TheHost().elapsedUnits;
  std::uint64_t sincePlay = now - std::min(now, music.playStartUnits);
  return sincePlay * std::uint64_t(music.rate) / (1000 * UnitsPerMs());
}

void RenderThrough(std::uint64_t frame) {
  HeadlessMusic& music = TheMusic();
  std::vector<float> scratch;
  // Without KeepAudio the samples go to a scratch buffer, cleared after each block, so only
  // renderedFrames advances.
  std::vector<float>& target = TheHost().config.KeepAudio ? music.audio : scratch;
  // Renders up to and including frame, two floats per frame; a frame already rendered renders
  // nothing.
  while (music.renderedFrames <= frame) {
    // With 100000 frames due from 0, the blocks are 65536 and then 34464.
    std::uint64_t count = std::min(frame + 1 - music.renderedFrames, RenderChunkFrames);
    std::size_t start = target.size();
    target.resize(start + 2 * count);
    MusicRender(music.player, target.data() + start, int(count));
    music.renderedFrames += count;
    scratch.clear();
  }
}

void RenderUntilNow() {
  if (TheMusic().playing) RenderThrough(FrameHeardNow());
}

std::uint32_t PositionHeardNow() {
  // No position without playing music.
  if (!TheMusic().playing) return 0;
  std::uint64_t frame = FrameHeardNow();
  RenderThrough(frame);
  return MusicPositionAt(TheMusic().player, frame);
}

}  // namespace

std::vector<float> HeadlessTakeAudio() {
  // Renders up to the heard frame first, so the frames counted below exist.
  RenderUntilNow();
  HeadlessMusic& music = TheMusic();
  // After BASS_Free the heard frame stays at the stop, so the audio up to it can still be taken.
  std::uint64_t heard = music.playing ? FrameHeardNow() : music.heardAtStop;
  std::uint64_t count = std::min(heard, music.renderedFrames) - std::min(heard, music.takenFrames);
  count = std::min<std::uint64_t>(count, music.audio.size() / 2);
  std::vector<float> taken(music.audio.begin(), music.audio.begin() + std::ptrdiff_t(2 * count));
  music.audio.erase(music.audio.begin(), music.audio.begin() + std::ptrdiff_t(2 * count));
  music.takenFrames += count;
  return taken;
}

std::uint32_t HeadlessPosition() { return PositionHeardNow(); }

int BASS_Init(int device, std::uint32_t rate, std::uint32_t flags, HWND window) {
  Record("BASS_Init(" + std::to_string(device) + "," + std::to_string(rate) + "," +
         std::to_string(flags) + "," + (window ? "window" : "null") + ")");
  // With scripted positions nothing is touched.
  if (PositionsScripted()) return 1;
  // A new init frees the player and resets the music, dropping any audio not yet taken, and keeps
  // the rate for later loads.
  ReleasePlayer();
  TheMusic() = HeadlessMusic{};
  TheMusic().rate = int(rate);
  return 1;
}

std::uint32_t BASS_MusicLoad(int memory, const char* file, std::uint64_t offset,
                             std::uint32_t length, std::uint32_t flags) {
  Record("BASS_MusicLoad(" + std::to_string(memory) + "," + file + "," + std::to_string(offset) +
         "," + std::to_string(length) + "," + std::to_string(flags) + ")");
  if (PositionsScripted()) return TheMusicHandle;
  ReleasePlayer();
  std::string error;
  // A failed load prints the loader's error to stderr and answers 0.
  TheMusic().player = MusicLoad(file, TheMusic().rate, error);
  if (!TheMusic().player) {
    std::fprintf(stderr, "%s: %s\n", file, error.c_str());
    return 0;
  }
  return TheMusicHandle;
}

int BASS_Start() {
  Record("BASS_Start()");
  return 1;
}

// Plays from the start, whatever `position` asks for.
int BASS_MusicPlayEx(std::uint32_t music, std::uint32_t position, int flags, int reset) {
  Record("BASS_MusicPlayEx(" + std::to_string(music) + "," + std::to_string(position) + "," +
         std::to_string(flags) + "," + std::to_string(reset) + ")");
  if (PositionsScripted()) return 1;
  HeadlessMusic& state = TheMusic();
  // Playing needs the one handle and a loaded player.
  if (music != TheMusicHandle || !state.player) return 0;
  // A play while already playing keeps the start time, so the heard position does not jump back.
  if (!state.playing) state.playStartUnits = TheHost().elapsedUnits;
  state.playing = true;
  return 1;
}

std::uint32_t BASS_ChannelGetPosition(std::uint32_t music) {
  Record("BASS_ChannelGetPosition(" + std::to_string(music) + ")");
  Host& host = TheHost();
  const auto& positions = host.config.Positions;
  // Scripted positions take priority over the music, answered exactly as the controls' script
  // answers them.
  if (!positions.empty()) return positions[std::min(host.positionCalls++, positions.size() - 1)];
  return music == TheMusicHandle ? PositionHeardNow() : 0;
}

int BASS_Free() {
  Record("BASS_Free()");
  if (PositionsScripted()) return 1;
  // Renders and remembers the heard frame before freeing the player, so HeadlessTakeAudio can
  // still hand out audio up to the stop.
  RenderUntilNow();
  if (TheMusic().playing) TheMusic().heardAtStop = FrameHeardNow();
  ReleasePlayer();
  return 1;
}
