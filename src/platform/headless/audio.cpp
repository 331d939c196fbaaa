// The headless driver's audio output: the callback's frames rendered offline, as far as the
// virtual clock has come, and kept when the controls ask for them.
#include <algorithm>

#include "platform/headless/headless_driver.h"

namespace {

constexpr std::uint64_t RenderChunkFrames = 65536;

void RenderThrough(std::uint64_t frame) {
  HeadlessAudio& audio = Headless().Audio;
  std::vector<float> scratch;
  std::vector<float>& target = Headless().Config.KeepAudio ? audio.Kept : scratch;
  while (audio.Rendered <= frame) {
    std::uint64_t count = std::min(frame + 1 - audio.Rendered, RenderChunkFrames);
    std::size_t start = target.size();
    target.resize(start + 2 * count);
    audio.Callback(target.data() + start, int(count));
    audio.Rendered += count;
    scratch.clear();
  }
}

}  // namespace

std::uint64_t FrameHeardNow() {
  HeadlessAudio& audio = Headless().Audio;
  if (!audio.Started || !audio.Callback) return audio.HeardAtClose;
  std::uint64_t since = Headless().ElapsedUnits - std::min(Headless().ElapsedUnits, audio.StartUnits);
  std::uint64_t frame = since * std::uint64_t(audio.Rate) / (1000 * UnitsPerMs());
  RenderThrough(frame);
  return frame;
}

bool DriverOpenAudio(int rate, DriverAudioCallback callback) {
  if (!Headless().Config.AudioDevicePresent) return DriverFail("no audio device");
  HeadlessAudio& audio = Headless().Audio;
  audio = HeadlessAudio{};
  audio.Callback = callback;
  audio.Rate = rate;
  return true;
}

void DriverCloseAudio() {
  HeadlessAudio& audio = Headless().Audio;
  audio.HeardAtClose = FrameHeardNow();
  audio.Callback = nullptr;
}

void DriverStartAudio() {
  HeadlessAudio& audio = Headless().Audio;
  if (audio.Started) return;
  audio.Started = true;
  audio.StartUnits = Headless().ElapsedUnits;
}

std::uint64_t DriverAudibleFrame() { return FrameHeardNow(); }
