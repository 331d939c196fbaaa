// The SDL driver's audio output: the callback's frames on SDL's audio device.
//
// SDL's own calls wait on the sound server for as long as it hangs: the opening connects to it,
// and the close joins the device's thread, which may wait for the server to take a buffer. So
// they run one at a time on a thread of their own; the main thread waits for an opening only as
// long as the sound library asks, and never for a close. A call that takes longer goes on, and
// the process may end while it does. The libraries' own lines stay off the terminal for the
// whole of each call, however long it takes.
#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audio_clock.h"
#include "platform/sdl/sdl_driver.h"

namespace {

constexpr int BufferFrames = 2048;

// One opening or close on a thread of its own. What an opening found is read once it has ended.
struct AudioCall {
  std::mutex Mutex;
  std::condition_variable Ended;
  bool Done = false;
  SDL_AudioDeviceID Device = 0;
  std::uint64_t QueuedAtDelivery = 0;
  std::string Failure;
};

struct Audio {
  SDL_AudioDeviceID Device = 0;
  int Rate = 0;
  DriverAudioCallback Callback = nullptr;
  std::uint64_t Delivered = 0;  // the output's thread only
  std::uint64_t QueuedAtDelivery = 0;
  AudioDelivery Delivery;
  std::shared_ptr<AudioCall> Call;  // the latest opening or close, which may still run
  bool Opening = false;             // Call is an opening whose outcome has not been taken
  std::string SdlDriver;            // the audio driver that opened the first output
};

Audio TheAudio;

void OnAudio(void*, std::uint8_t* stream, int bytes) {
  int frames = bytes / int(sizeof(float) * AudioChannels);
  TheAudio.Callback(reinterpret_cast<float*>(stream), frames);
  TheAudio.Delivered += std::uint64_t(frames);
  TheAudio.Delivery.Publish(TheAudio.Delivered, SdlSeconds());
}

// A sound card still holds about one buffer when the callback returns; the file and null
// drivers take each buffer whole and then wait, so they hold nothing.
bool DeviceHoldsABuffer() {
  const char* driver = SDL_GetCurrentAudioDriver();
  return !driver || (std::strcmp(driver, "disk") != 0 && std::strcmp(driver, "dummy") != 0);
}

void CloseDevice(SDL_AudioDeviceID device) {
  SDL_CloseAudioDevice(device);  // joins the device's thread
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// On the call's thread.
void OpenDevice(AudioCall& call, int rate) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    call.Failure = std::string("no audio: ") + SDL_GetError();
    return;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = AudioChannels;
  wanted.samples = BufferFrames;
  wanted.callback = OnAudio;
  SDL_AudioSpec obtained{};
  call.Device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (call.Device == 0) {
    call.Failure = std::string("no audio device: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  call.QueuedAtDelivery = DeviceHoldsABuffer() ? obtained.samples : 0;
}

void WaitUntilEnded(AudioCall& call) {
  std::unique_lock lock(call.Mutex);
  call.Ended.wait(lock, [&call] { return call.Done; });
}

template <class Work>
void StartCall(Work work) {
  auto call = std::make_shared<AudioCall>();
  TheAudio.Call = call;
  std::thread([call, work] {
    WithLibraryLinesHidden([&] { work(*call); });
    std::lock_guard lock(call->Mutex);
    call->Done = true;
    call->Ended.notify_all();
  }).detach();
}

// Whether the latest call has ended, waiting for it at most `waitMs`.
bool CallEnded(std::uint32_t waitMs) {
  AudioCall* call = TheAudio.Call.get();
  if (!call) return true;
  std::unique_lock lock(call->Mutex);
  return call->Ended.wait_for(lock, std::chrono::milliseconds(waitMs), [call] { return call->Done; });
}

DriverAudioOpening TakeOpening() {
  AudioCall& call = *TheAudio.Call;
  TheAudio.Opening = false;
  if (call.Device == 0) {
    DriverFail(call.Failure);
    return DriverAudioOpening::Absent;
  }
  TheAudio.Device = call.Device;
  TheAudio.QueuedAtDelivery = call.QueuedAtDelivery;
  if (TheAudio.SdlDriver.empty()) TheAudio.SdlDriver = SDL_GetCurrentAudioDriver();
  return DriverAudioOpening::Open;
}

}  // namespace

bool AudioCallRunning() { return !CallEnded(0); }

// Starts an opening unless one (or a close) is under way, and waits for it at most `waitMs`.
DriverAudioOpening DriverOpenAudio(int rate, DriverAudioCallback callback, std::uint32_t waitMs) {
  if (!TheAudio.Opening) {
    if (!CallEnded(waitMs)) return DriverAudioOpening::Pending;  // a close goes on
    TheAudio.Rate = rate;
    TheAudio.Callback = callback;
    TheAudio.Delivered = 0;
    TheAudio.Delivery.Publish(0, 0);
    // An output opened again goes through the same audio driver, which prints nothing when
    // its server is away (another may print a line a second).
    if (!TheAudio.SdlDriver.empty()) {
      SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, TheAudio.SdlDriver.c_str(), SDL_HINT_OVERRIDE);
    }
    TheAudio.Opening = true;
    StartCall([rate](AudioCall& call) { OpenDevice(call, rate); });
  }
  return CallEnded(waitMs) ? TakeOpening() : DriverAudioOpening::Pending;
}

void DriverCloseAudio() {
  if (TheAudio.Opening) {  // closes what the opening opens, once it has
    TheAudio.Opening = false;
    StartCall([opening = TheAudio.Call](AudioCall&) {
      WaitUntilEnded(*opening);
      if (opening->Device) CloseDevice(opening->Device);
    });
  } else if (TheAudio.Device) {
    SDL_AudioDeviceID device = TheAudio.Device;
    StartCall([device](AudioCall&) { CloseDevice(device); });
  }
  TheAudio.Device = 0;
}

void DriverStartAudio() { SDL_PauseAudioDevice(TheAudio.Device, 0); }

std::uint64_t DriverAudibleFrame() {
  std::uint64_t delivered = 0;
  double deliveredAt = 0;
  TheAudio.Delivery.Read(delivered, deliveredAt);
  return AudibleFrame(delivered, deliveredAt, TheAudio.QueuedAtDelivery, SdlSeconds(), TheAudio.Rate);
}

bool DriverAudioLost() {
  return TheAudio.Device && SDL_GetAudioDeviceStatus(TheAudio.Device) == SDL_AUDIO_STOPPED;
}
