// The sound library's own parts that the rest of the platform layer uses.
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "core headers belong to the platform layer"
#endif
#include <cstdint>

// The position heard now, as BASS_ChannelGetPosition would answer it, without being a call.
std::uint32_t HeardPosition();
void ResetSoundLibrary();
