/*
 * The output's thread publishes how many frames it has handed to the device, and when, guarded by
 * a sequence counter so that the main thread reads without a lock; AudibleFrame estimates from
 * such a publication the frame heard now.
 */
#include "platform/audio_clock.h"

#include <algorithm>

void AudioDelivery::Publish(std::uint64_t frames, double seconds) {
  std::uint32_t sequence = sequence_.load(std::memory_order_relaxed);
  sequence_.store(sequence + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  frames_.store(frames, std::memory_order_relaxed);
  seconds_.store(seconds, std::memory_order_relaxed);
  sequence_.store(sequence + 2, std::memory_order_release);
}

// Retries until the sequence is even and unchanged across both reads, so that frames and seconds
// come from one publication.
void AudioDelivery::Read(std::uint64_t& frames, double& seconds) const {
  for (;;) {
    std::uint32_t before = sequence_.load(std::memory_order_acquire);
    frames = frames_.load(std::memory_order_relaxed);
    seconds = seconds_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (!(before & 1) && sequence_.load(std::memory_order_relaxed) == before) return;
  }
}

std::uint64_t AudibleFrame(std::uint64_t delivered, double deliveredAtSeconds, std::uint64_t queuedAtDelivery,
                           double nowSeconds, int rate) {
  std::uint64_t earliest = delivered - std::min(queuedAtDelivery, delivered);
  double played = std::max(0.0, (nowSeconds - deliveredAtSeconds) * rate);
  // Example at rate 48000: 4800 delivered with 960 queued, read 0.01 s later, gives 3840 + 480 =
  // 4320; the estimate never passes what was delivered.
  return std::min(delivered, earliest + std::uint64_t(std::min(played, double(delivered - earliest))));
}
