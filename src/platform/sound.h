// Sound library: plays one tracker module on the audio output and reports its position.
//
// Conventions for this header: calls that report success return nonzero for success and 0
// for failure; a music handle of 0 means "no music". The show ignores every result but the
// position.
#pragma once
#include <cstdint>

#include "platform/window.h"

// Music set-up opens the output: device -1 is the default one, `rate` in Hz.
int BASS_Init(int device, std::uint32_t rate, std::uint32_t flags, HWND window);
// Music set-up loads a module from a file (`memory` 0); returns its handle, 0 on failure.
std::uint32_t BASS_MusicLoad(int memory, const char* file, std::uint64_t offset,
                             std::uint32_t length, std::uint32_t flags);
// Music set-up starts the output.
int BASS_Start();
// Music set-up plays the module from `position` (order in the low 16 bits, row in the high).
int BASS_MusicPlayEx(std::uint32_t music, std::uint32_t position, int flags, int reset);
// The frame loop reads the audible position once per frame: the order in the low 16 bits,
// the row in the high 16 bits.
std::uint32_t BASS_ChannelGetPosition(std::uint32_t music);
// Display shutdown stops the output and releases the module and the device, last of all.
int BASS_Free();
