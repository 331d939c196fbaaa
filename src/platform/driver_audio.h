// The driver's audio output and its clock, for the sound library (core/sound_library.cpp).
// Defined by every driver.
#pragma once
#include <cstdint>

#include "platform/driver.h"

// Fills `frames` with `count` interleaved stereo float frames; called on the output's thread.
using DriverAudioCallback = void (*)(float* frames, int count);
// BASS_Init: opens the default output at `rate` Hz, silent until started; false when there is
// no output device. DriverCloseAudio closes it; the callback has returned for good then.
bool DriverOpenAudio(int rate, DriverAudioCallback callback);
void DriverCloseAudio();
// BASS_Start: the output begins to pull frames from the callback.
void DriverStartAudio();
// BASS_ChannelGetPosition: the index of the frame reaching the listener now, counting the
// callback's frames from the first; never more than the callback has produced.
std::uint64_t DriverAudibleFrame();
// BASS_ChannelGetPosition for a module heard without an output device: seconds since an
// arbitrary start, finer than a millisecond.
double DriverSeconds();
