// The SDL driver's audio output: the callback's frames on SDL's audio device.
#include <SDL.h>

#include <cstring>

#include "platform/core/audio_clock.h"
#include "platform/sdl/sdl_driver.h"

namespace {

constexpr int Channels = 2;
constexpr int BufferFrames = 2048;

struct Audio {
  SDL_AudioDeviceID Device = 0;
  int Rate = 0;
  DriverAudioCallback Callback = nullptr;
  std::uint64_t Delivered = 0;  // the output's thread only
  std::uint64_t QueuedAtDelivery = 0;
  AudioDelivery Delivery;
};

Audio TheAudio;

void OnAudio(void*, std::uint8_t* stream, int bytes) {
  int frames = bytes / int(sizeof(float) * Channels);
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

}  // namespace

bool DriverOpenAudio(int rate, DriverAudioCallback callback) {
  if (WithLibraryLinesHidden([] { return SDL_InitSubSystem(SDL_INIT_AUDIO); }) != 0) return SdlFail("no audio");
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = Channels;
  wanted.samples = BufferFrames;
  wanted.callback = OnAudio;
  SDL_AudioSpec obtained{};
  TheAudio.Callback = callback;
  TheAudio.Rate = rate;
  TheAudio.Device =
      WithLibraryLinesHidden([&] { return SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0); });
  if (TheAudio.Device == 0) {
    SdlFail("no audio device");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  TheAudio.QueuedAtDelivery = DeviceHoldsABuffer() ? obtained.samples : 0;
  return true;
}

void DriverCloseAudio() {
  if (!TheAudio.Device) return;
  SDL_CloseAudioDevice(TheAudio.Device);  // waits for a running callback
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  TheAudio.Device = 0;
  TheAudio.Delivered = 0;
  TheAudio.Delivery.Publish(0, 0);
}

void DriverStartAudio() { SDL_PauseAudioDevice(TheAudio.Device, 0); }

std::uint64_t DriverAudibleFrame() {
  std::uint64_t delivered = 0;
  double deliveredAt = 0;
  TheAudio.Delivery.Read(delivered, deliveredAt);
  return AudibleFrame(delivered, deliveredAt, TheAudio.QueuedAtDelivery, SdlSeconds(), TheAudio.Rate);
}
