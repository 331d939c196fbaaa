// picshow's own, for drivers with a real audio device (sdl/, web/): which frame the listener
// hears now, from what the output's thread last handed to the device. The output's thread
// publishes after each callback; the main thread reads without ever blocking it.
#pragma once
#include <atomic>
#include <cstdint>

class AudioDelivery {
 public:
  // The output's thread: `frames` in all have been handed to the device, at `seconds`.
  void Publish(std::uint64_t frames, double seconds);
  // The main thread: the latest publication.
  void Read(std::uint64_t& frames, double& seconds) const;

 private:
  std::atomic<std::uint32_t> sequence_{0};  // odd while the output's thread writes
  std::atomic<std::uint64_t> frames_{0};
  std::atomic<double> seconds_{0};
};

// Which frame is reaching the listener now: `delivered` frames had been handed to the device
// when the latest callback returned at `deliveredAtSeconds`, and the device then still held
// `queuedAtDelivery` of them; `nowSeconds` is the same clock now. Never more than delivered.
std::uint64_t AudibleFrame(std::uint64_t delivered, double deliveredAtSeconds,
                           std::uint64_t queuedAtDelivery, double nowSeconds, int rate);
