// The driver's audio output and its clock, for the sound library (core/sound_library.cpp).
// Defined by every driver.
#pragma once
#include <cstdint>

#include "platform/driver.h"

// The channels of a frame: left and right.
constexpr int AudioChannels = 2;
// Fills `frames` with `count` interleaved stereo float frames; called on the output's thread.
using DriverAudioCallback = void (*)(float* frames, int count);
enum class DriverAudioOpening {
  Open,     // open, silent until started
  Absent,   // there is no output (DriverLastError says why)
  Pending,  // the system has not answered yet (a sound server that hangs), or a close goes on
};
// BASS_Init, and the sound library looking again for an output that went away: opens the
// default output at `rate` Hz, waiting for it at most `waitMs`. While an earlier opening or close
// is still under way, no other starts: the call waits for it, and a later call gives the outcome
// of a pending opening.
DriverAudioOpening DriverOpenAudio(int rate, DriverAudioCallback callback, std::uint32_t waitMs);
// BASS_Free, and the sound library when the output went away: closes the output, or gives up an
// opening still pending, without waiting for it. The close may take a while (a tenth of a second;
// with a sound server that hangs, until the process ends), and until it is done the callback may
// still be called.
void DriverCloseAudio();
// BASS_Start: the output begins to pull frames from the callback.
void DriverStartAudio();
// BASS_ChannelGetPosition: the index of the frame reaching the listener now, counting the
// callback's frames from the first; never more than the callback has produced.
std::uint64_t DriverAudibleFrame();
// BASS_ChannelGetPosition: whether the output has gone away for good (its sound server ended,
// its device was unplugged), so that only a new opening can bring the sound back.
bool DriverAudioLost();
// core's, for a driver that waits without the refresh while the frame stands still (web/), as it
// presents a frame: the output's frame (as DriverAudibleFrame counts) from whose sound on the show's
// frame may change by the music, as the show said for this frame (HoldFrameUntilRow; the word is
// taken); 0 when it may change at the next refresh or the music is not heard from the output,
// FrameNotRendered when no frame produced so far brings the change.
constexpr std::uint64_t FrameNotRendered = ~std::uint64_t(0);
std::uint64_t TakeFrameHold();
// The sound library's clock, for a module heard without an output device and to tell how long
// the output has not called back (also on the output's thread): seconds since an arbitrary
// start, finer than a millisecond.
double DriverSeconds();
