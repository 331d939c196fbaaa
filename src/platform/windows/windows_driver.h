// What the Windows driver's files share among themselves. On Windows the window system and the
// surfaces are the system's own: the driver gives the sound library its output, and picshow
// its start.
#pragma once
#include "platform/driver_audio.h"
#include "platform/driver_program.h"
#include "platform/window.h"
