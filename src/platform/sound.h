// Sound library: plays one tracker module on the audio output and reports its position.
// Implemented once, in core/sound_library.cpp, over the module player (music.h) and the
// driver's audio output (driver.h).
//
// Conventions for this header: calls that report success return nonzero for success and 0
// for failure; a music handle of 0 means "no music". The show ignores every result but the
// position.
#pragma once
#include <cstdint>

#include "platform/window.h"

// The rate at which the show opens the output, in Hz.
constexpr std::uint32_t MusicOutputRate = 44100;

// A position as the sound library reports it: the order in the low 16 bits, the row within
// that order's pattern in the high 16 bits.
constexpr std::uint32_t PackedPosition(std::uint32_t order, std::uint32_t row) {
  return (order & 0xFFFF) | row << 16;
}
constexpr std::uint32_t OrderOf(std::uint32_t position) { return position & 0xFFFF; }
constexpr std::uint32_t RowOf(std::uint32_t position) { return position >> 16; }

// Music set-up opens the output: device -1 is the default one, `rate` in Hz. Without an output
// device the music still advances, silently, on the clock.
int BASS_Init(int device, std::uint32_t rate, std::uint32_t flags, HWND window);
// Music set-up loads a module from a file (`memory` 0); returns its handle, 0 on failure. One
// module at a time.
std::uint32_t BASS_MusicLoad(int memory, const char* file, std::uint64_t offset,
                             std::uint32_t length, std::uint32_t flags);
// Music set-up starts the output.
int BASS_Start();
// Music set-up plays the module from `position`, which must be order 0, row 0: the only start
// the show asks for. Playing the playing module again changes nothing.
int BASS_MusicPlayEx(std::uint32_t music, std::uint32_t position, int flags, int reset);
// The frame loop reads the audible position once per frame (see PackedPosition).
std::uint32_t BASS_ChannelGetPosition(std::uint32_t music);
// Display shutdown stops the output and releases the module and the device, last of all.
int BASS_Free();
