// The Windows driver's audio output: the callback's frames through waveOut as 16-bit stereo,
// fed from a ring of buffers by a thread of ours that the device wakes as it finishes each one.
#include "platform/windows/windows_driver.h"  // first: the system's headers after <windows.h>

#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int BufferFrames = 1024;
constexpr int BufferCount = 4;
constexpr DWORD WakeEveryMs = 100;  // the feeder looks for the end even if the device is silent

struct Audio {
  HWAVEOUT Device = nullptr;
  HANDLE BufferDone = nullptr;
  std::thread Feeder;
  std::atomic<bool> Stopping{false};
  DriverAudioCallback Callback = nullptr;
  WAVEHDR Headers[BufferCount]{};
  std::vector<std::int16_t> Samples[BufferCount];
  std::vector<float> Rendered = std::vector<float>(BufferFrames * AudioChannels);
  std::atomic<std::uint64_t> Delivered{0};
  std::uint64_t Heard = 0;  // the main thread's widened copy of the device's 32-bit count
};

Audio TheAudio;

std::int16_t ToSample(float value) {
  return std::int16_t(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

void NoteAudioFailure(const char* what, MMRESULT result) {
  char text[MAXERRORLENGTH] = "";
  waveOutGetErrorTextA(result, text, sizeof text);
  DriverFail(std::string(what) + ": " + text);
}

void Deliver(WAVEHDR& header, std::vector<std::int16_t>& samples) {
  TheAudio.Callback(TheAudio.Rendered.data(), BufferFrames);
  std::transform(TheAudio.Rendered.begin(), TheAudio.Rendered.end(), samples.begin(), ToSample);
  header.dwFlags &= ~WHDR_DONE;
  waveOutWrite(TheAudio.Device, &header, sizeof header);
  TheAudio.Delivered.fetch_add(BufferFrames, std::memory_order_release);
}

// Each buffer goes to the device once at the start and again whenever the device is done with it.
void Feed() {
  for (int index = 0; index < BufferCount; ++index) Deliver(TheAudio.Headers[index], TheAudio.Samples[index]);
  while (!TheAudio.Stopping.load(std::memory_order_acquire)) {
    WaitForSingleObject(TheAudio.BufferDone, WakeEveryMs);
    for (int index = 0; index < BufferCount && !TheAudio.Stopping.load(std::memory_order_acquire); ++index) {
      if (TheAudio.Headers[index].dwFlags & WHDR_DONE) Deliver(TheAudio.Headers[index], TheAudio.Samples[index]);
    }
  }
}

bool PrepareBuffers() {
  for (int index = 0; index < BufferCount; ++index) {
    TheAudio.Samples[index].assign(BufferFrames * AudioChannels, 0);
    WAVEHDR& header = TheAudio.Headers[index];
    header = {};
    header.lpData = reinterpret_cast<char*>(TheAudio.Samples[index].data());
    header.dwBufferLength = DWORD(BufferFrames * AudioChannels * sizeof(std::int16_t));
    MMRESULT result = waveOutPrepareHeader(TheAudio.Device, &header, sizeof header);
    if (result != MMSYSERR_NOERROR) {
      NoteAudioFailure("cannot prepare the audio buffers", result);
      return false;
    }
  }
  return true;
}

void ReleaseDevice() {
  for (WAVEHDR& header : TheAudio.Headers) {
    if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(TheAudio.Device, &header, sizeof header);
  }
  waveOutClose(TheAudio.Device);
  CloseHandle(TheAudio.BufferDone);
  TheAudio.Device = nullptr;
  TheAudio.BufferDone = nullptr;
}

}  // namespace

// waveOut answers at once; a device that stops taking buffers leaves the callback uncalled, and
// the sound library's clock takes over.
DriverAudioOpening DriverOpenAudio(int rate, DriverAudioCallback callback, std::uint32_t) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = AudioChannels;
  format.nSamplesPerSec = DWORD(rate);
  format.wBitsPerSample = 16;
  format.nBlockAlign = AudioChannels * sizeof(std::int16_t);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  TheAudio.BufferDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  MMRESULT result = waveOutOpen(&TheAudio.Device, WAVE_MAPPER, &format, DWORD_PTR(TheAudio.BufferDone), 0,
                                CALLBACK_EVENT);
  if (result != MMSYSERR_NOERROR) {
    NoteAudioFailure("no audio device", result);
    CloseHandle(TheAudio.BufferDone);
    TheAudio.Device = nullptr;
    TheAudio.BufferDone = nullptr;
    return DriverAudioOpening::Absent;
  }
  TheAudio.Callback = callback;
  if (!PrepareBuffers()) {
    ReleaseDevice();
    return DriverAudioOpening::Absent;
  }
  return DriverAudioOpening::Open;
}

void DriverCloseAudio() {
  if (!TheAudio.Device) return;
  TheAudio.Stopping.store(true, std::memory_order_release);
  SetEvent(TheAudio.BufferDone);
  if (TheAudio.Feeder.joinable()) TheAudio.Feeder.join();
  waveOutReset(TheAudio.Device);  // hands back every buffer still queued
  ReleaseDevice();
  TheAudio.Stopping.store(false);
  TheAudio.Delivered.store(0);
  TheAudio.Heard = 0;
}

void DriverStartAudio() {
  if (TheAudio.Device && !TheAudio.Feeder.joinable()) TheAudio.Feeder = std::thread(Feed);
}

std::uint64_t DriverAudibleFrame() {
  if (!TheAudio.Device) return 0;
  MMTIME time{};
  time.wType = TIME_SAMPLES;
  if (waveOutGetPosition(TheAudio.Device, &time, sizeof time) == MMSYSERR_NOERROR) {
    std::uint32_t count = time.wType == TIME_SAMPLES ? time.u.sample : time.u.cb / (AudioChannels * sizeof(std::int16_t));
    // The device counts in 32 bits, wrapping after about 27 hours at 44.1 kHz: take the step
    // forward modulo 2^32, and never a step back.
    std::uint32_t step = count - std::uint32_t(TheAudio.Heard);
    if (step < 0x80000000u) TheAudio.Heard += step;
  }
  return std::min(TheAudio.Heard, TheAudio.Delivered.load(std::memory_order_acquire));
}

bool DriverAudioLost() { return false; }
