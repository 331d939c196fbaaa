// The web driver's audio output: the callback's frames, rendered on the show's thread whenever
// it yields, queued to the page, which plays them as buffers of the browser's own one after the
// other and tells how many frames it has handed to the output by when; the output's latency is
// the browser's own report.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/audio_clock.h"
#include "platform/web/web_driver.h"

namespace {

// Each chunk is one buffer of the browser's, which costs the page about as much as rendering it.
constexpr int ChunkFrames = 4096;
// A quarter of a second queued covers the longest pauses of the page (a picture decoded, a
// slow frame); the position heard does not depend on it.
constexpr double QueuedSeconds = 0.25;

struct Audio {
  int Rate = 0;
  DriverAudioCallback Callback = nullptr;
  bool Started = false;
  std::uint64_t Produced = 0;
  std::vector<float> Chunk;
};

Audio TheAudio;

// Opens the page's audio context at `rate`, silent; 0 when the browser has none.
EM_ASYNC_JS(int, PageOpenAudio, (int rate), { return await Module.page.audio.open(rate) ? 1 : 0; });
// Returns when the person has let the page play (its first click or key), with the output running.
EM_ASYNC_JS(void, PageStartAudio, (), { await Module.page.audio.start(); });
EM_JS(void, PageCloseAudio, (), { Module.page.audio.close(); });
EM_JS(void, PageQueueAudio, (const float* samples, int count), {
  Module.page.audio.queue(HEAPF32.slice(samples >> 2, (samples >> 2) + count));
});
EM_JS(double, PageAudioConsumed, (), { return Module.page.audio.consumed(); });
EM_JS(double, PageAudioConsumedAt, (), { return Module.page.audio.consumedAt; });
EM_JS(double, PageAudioNow, (), { return Module.page.audio.now(); });
EM_JS(double, PageAudioLatency, (), { return Module.page.audio.latency(); });

std::uint64_t Consumed() { return std::uint64_t(PageAudioConsumed()); }

}  // namespace

// The show loads its files and music before the person's first click; the start waits for it (see
// web/page.js). A context that the browser does not run takes no frames, and the sound library's
// clock takes over.
DriverAudioOpening DriverOpenAudio(int rate, DriverAudioCallback callback, std::uint32_t) {
  if (!PageOpenAudio(rate)) {
    DriverFail("the browser gives no audio output");
    return DriverAudioOpening::Absent;
  }
  TheAudio = {.Rate = rate, .Callback = callback, .Chunk = std::vector<float>(ChunkFrames * AudioChannels)};
  return DriverAudioOpening::Open;
}

void DriverCloseAudio() {
  if (!TheAudio.Callback) return;
  PageCloseAudio();
  TheAudio = Audio{};
}

void DriverStartAudio() {
  PageStartAudio();
  TheAudio.Started = true;
  FeedAudio();
}

void FeedAudio() {
  Audio& audio = TheAudio;
  if (!audio.Started) return;
  std::uint64_t wanted = Consumed() + std::uint64_t(audio.Rate * QueuedSeconds);
  while (audio.Produced < wanted) {
    audio.Callback(audio.Chunk.data(), ChunkFrames);
    PageQueueAudio(audio.Chunk.data(), int(audio.Chunk.size()));
    audio.Produced += ChunkFrames;
  }
}

double SecondsUntilHeard(std::uint64_t frame) {
  Audio& audio = TheAudio;
  if (!audio.Started || frame == 0) return 0;
  std::uint64_t heard = DriverAudibleFrame();
  frame = std::min(frame, audio.Produced);
  return frame > heard ? double(frame - heard) / audio.Rate : 0;
}

double LongestUnfedSeconds() { return QueuedSeconds / 2; }

// The frames handed to the output by a context time, and everything the output still holds, are
// heard after the output's latency.
std::uint64_t DriverAudibleFrame() {
  Audio& audio = TheAudio;
  if (!audio.Started) return 0;
  auto held = std::uint64_t(PageAudioLatency() * audio.Rate);
  std::uint64_t consumed = Consumed();  // which sets the time of the answer
  return AudibleFrame(consumed, PageAudioConsumedAt(), held, PageAudioNow(), audio.Rate);
}

bool DriverAudioLost() { return false; }
