// Module player under the sound library: decodes a tracker module with libopenmpt and tells
// which order and row each rendered frame belongs to.
//
// Conventions for this header: one player per module, an opaque handle; errors as additions.h
// states. Frames are interleaved stereo floats. MusicRender runs on the audio output's thread
// and MusicPositionAt on the main thread; they share no lock.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct MusicPlayer;

// Loads the module at `path` for playback at `rate` Hz, repeating from its restart position
// at its end; null when the file cannot be read or is not a module.
MusicPlayer* MusicLoad(const char* path, int rate, std::string& error);
// Renders the next `count` frames into `frames` and notes where each row begins.
void MusicRender(MusicPlayer* player, float* frames, int count);
// The position (see PackedPosition in sound.h) of frame `frame` counted from the first frame
// rendered; never earlier than an answer already given.
std::uint32_t MusicPositionAt(MusicPlayer* player, std::uint64_t frame);
// The first frame rendered after the one that MusicPositionAt answered last at which the position
// leaves the answer's order, falls below its row or reaches row `row`; MusicNotRendered when no
// frame rendered so far does.
constexpr std::uint64_t MusicNotRendered = ~std::uint64_t(0);
std::uint64_t MusicFrameOfChange(MusicPlayer* player, std::uint32_t row);
// The number of rows of the pattern at `order` in the order list; 0 for an order past its end.
// Known from loading on, so any thread may ask.
std::uint32_t MusicPatternRows(const MusicPlayer* player, std::uint32_t order);
// Whether the module's file is cut short, so that it plays only in part; known from loading on.
bool MusicTruncated(const MusicPlayer* player);
// The song's length in seconds from its start to where it first repeats (libopenmpt's estimate).
double MusicSongSeconds(MusicPlayer* player);
void MusicFree(MusicPlayer* player);
// Whether a file so named is one of the module formats that the player reads, by its extension.
bool IsModuleName(std::string_view name);
