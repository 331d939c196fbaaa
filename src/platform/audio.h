// Audio output: the host's device, which the sound library feeds. Not called by the show.
//
// Conventions for this header: frames are interleaved stereo floats at the rate given to
// AudioOpen; calls that report success return nonzero for success and 0 for failure.
#pragma once
#include <cstdint>

// Fills `count` frames; runs on the host's audio thread (or inside AudioAudibleFrames on a
// host without one) and must never wait on the main thread.
using AudioSource = void (*)(void* user, float* frames, int count);

// The sound library opens the output once. Without a device the host still pulls the
// source in real time, without sound, and returns 0.
int AudioOpen(int rate, AudioSource source, void* user);
// The sound library starts pulling frames from the source.
void AudioStart();
// The sound library asks, once per position read, how many frames since AudioStart have
// reached the listener: what the device still holds is not counted.
std::uint64_t AudioAudibleFrames();
// The sound library stops the output; the source is not called afterwards.
void AudioClose();
// A host may dictate the music position instead of the module (the headless host's scripted
// positions): nonzero with `position` set when it does.
int AudioScriptedPosition(std::uint32_t* position);
