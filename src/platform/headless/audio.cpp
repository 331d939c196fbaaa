// The headless driver's audio output: the callback's frames rendered offline, as far as the
// virtual clock has come, and kept when the controls ask for them; and a sound server behind it
// that the controls can suspend, stop and end.
#include <algorithm>

#include "platform/headless/headless_driver.h"

namespace {

// Caps each callback call at this many frames, so a long stretch of virtual time is rendered in
// several calls whose count fits the callback's int.
constexpr std::uint64_t RenderChunkFrames = 65536;
constexpr int LateCallbackFrames = 1024;

// Calls the callback until every frame up to and including `frame` is rendered: with Rendered at 0
// and `frame` 99999, one call of 65536 frames and one of 34464. The frames go to Kept with
// KeepAudio, else into a scratch buffer emptied after each call.
void RenderThrough(std::uint64_t frame) {
  HeadlessAudio& audio = Headless().Audio;
  std::vector<float> scratch;
  std::vector<float>& target = Headless().Config.KeepAudio ? audio.Kept : scratch;
  while (audio.Rendered <= frame) {
    std::uint64_t count = std::min(frame + 1 - audio.Rendered, RenderChunkFrames);
    std::size_t start = target.size();
    target.resize(start + AudioChannels * count);
    audio.Callback(target.data() + start, int(count));
    audio.Rendered += count;
    scratch.clear();
  }
}

// SoundServerLife grows each time the server goes Gone, so an output opened in an earlier life is
// lost for good; a pending close does not count as lost.
bool OutputLost() {
  const HeadlessAudio& audio = Headless().Audio;
  return audio.Callback && !audio.Closing && audio.ServerLife != Headless().SoundServerLife;
}

bool TakingFrames() {
  const HeadlessAudio& audio = Headless().Audio;
  return audio.Started && !audio.Closing && Headless().SoundServer == HeadlessSoundServer::Running && !OutputLost();
}

// A close that waited for the server ends once it runs; the callback may be called once more
// before, with frames that go nowhere.
void FinishClose() {
  HeadlessAudio& audio = Headless().Audio;
  if (!audio.Closing) return;
  if (audio.Started) {
    std::vector<float> late(AudioChannels * LateCallbackFrames);
    audio.Callback(late.data(), LateCallbackFrames);
  }
  audio.Closing = false;
  audio.Callback = nullptr;
}

}  // namespace

// Time heard is the virtual time since start less the paused time, frozen at PausedSince while no
// frames are taken; std::min keeps it from going below zero. At 44100 Hz, 500 ms heard gives frame
// 22050, rendered before it is returned, so the frame is never past what the callback produced.
std::uint64_t FrameHeardNow() {
  HeadlessAudio& audio = Headless().Audio;
  if (!audio.Started || !audio.Callback || audio.Closing) return audio.HeardAtClose;
  std::uint64_t now = TakingFrames() ? Headless().ElapsedUnits : audio.PausedSince;
  std::uint64_t played = now - std::min(now, audio.StartUnits + audio.PausedUnits);
  std::uint64_t frame = played * std::uint64_t(audio.Rate) / (1000 * UnitsPerMs());
  RenderThrough(frame);
  return frame;
}

void HeadlessSetSoundServer(HeadlessSoundServer server) {
  HeadlessState& state = Headless();
  HeadlessAudio& audio = state.Audio;
  // Taken before the change, so that comparing it with the state after opens or closes a pause
  // interval.
  bool taking = TakingFrames();
  state.SoundServer = server;
  if (server == HeadlessSoundServer::Gone) ++state.SoundServerLife;
  // Any state but Stopped lets a close that waited finish.
  if (server != HeadlessSoundServer::Stopped) FinishClose();
  if (taking && !TakingFrames()) audio.PausedSince = state.ElapsedUnits;
  if (!taking && TakingFrames()) audio.PausedUnits += state.ElapsedUnits - audio.PausedSince;
}

// The wait is not used: a stopped server answers Pending at once. An opening replaces the whole
// output state, so Started, Rendered and Kept begin afresh.
DriverAudioOpening DriverOpenAudio(int rate, DriverAudioCallback callback, std::uint32_t) {
  HeadlessState& state = Headless();
  if (state.SoundServer == HeadlessSoundServer::Stopped) return DriverAudioOpening::Pending;
  if (state.SoundServer == HeadlessSoundServer::Gone) {
    DriverFail("no audio device: the sound server does not run");
    return DriverAudioOpening::Absent;
  }
  state.Audio = {.Callback = callback, .Rate = rate, .ServerLife = state.SoundServerLife};
  return DriverAudioOpening::Open;
}

void DriverCloseAudio() {
  HeadlessAudio& audio = Headless().Audio;
  // Noted first, while the output still runs; this also renders up to that frame.
  audio.HeardAtClose = FrameHeardNow();
  // With a stopped server the close stays pending and keeps the callback for FinishClose's late
  // call.
  audio.Closing = audio.Callback && Headless().SoundServer == HeadlessSoundServer::Stopped;
  if (!audio.Closing) audio.Callback = nullptr;
}

void DriverStartAudio() {
  HeadlessAudio& audio = Headless().Audio;
  // A second start keeps the first start's time.
  if (audio.Started) return;
  audio.Started = true;
  audio.StartUnits = Headless().ElapsedUnits;
  audio.PausedSince = audio.StartUnits;
}

std::uint64_t DriverAudibleFrame() { return FrameHeardNow(); }

bool DriverAudioLost() { return OutputLost(); }
