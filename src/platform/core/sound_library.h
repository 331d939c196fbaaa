// The sound library's own parts that the rest of the platform layer uses.
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "core headers belong to the platform layer"
#endif
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/additions.h"

// The position heard now, as BASS_ChannelGetPosition would answer it, without being a call.
std::uint32_t HeardPosition();
void ResetSoundLibrary();
// The line for a show without music, which then runs silent at the stand-in's pace: `why` names
// the module and what is wrong with it, or says that there is none (for the show's chooser).
inline void SayNoMusic(const std::string& why) {
  std::fprintf(UserLines(), "picshow: no music, the show runs silent: %s\n", why.c_str());
}
