// Module player shared by the hosts' sound libraries: decodes a tracker module with
// libopenmpt and tells which order and row each rendered frame belongs to.
//
// Conventions for this header: one player per module, an opaque handle, null on failure
// with the reason in `error`. Frames are interleaved stereo floats. MusicRender runs on the
// host's audio thread and MusicPositionAt on the main thread; they share no lock.
#pragma once
#include <cstdint>
#include <string>

struct MusicPlayer;

// Loads the module at `path` for playback at `rate` Hz, repeating from its restart position
// at its end; null when the file cannot be read or is not a module.
MusicPlayer* MusicLoad(const char* path, int rate, std::string& error);
// Renders the next `count` frames into `frames` and notes where each row begins.
void MusicRender(MusicPlayer* player, float* frames, int count);
// The position (order in the low 16 bits, row in the high 16 bits) of frame `frame`
// counted from the first frame rendered; never earlier than an answer already given.
std::uint32_t MusicPositionAt(MusicPlayer* player, std::uint64_t frame);
void MusicFree(MusicPlayer* player);

// Which frame is reaching the listener now: `delivered` frames had been handed to the device
// when the latest callback returned at `deliveredAtSeconds`, and the device then still held
// `queuedAtDelivery` of them; `nowSeconds` is the same clock now. Never more than delivered.
std::uint64_t AudibleFrame(std::uint64_t delivered, double deliveredAtSeconds,
                           std::uint64_t queuedAtDelivery, double nowSeconds, int rate);
