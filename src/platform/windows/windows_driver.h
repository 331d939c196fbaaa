// What the Windows driver's files share among themselves. On Windows the window system and the
// surfaces are the system's own: the driver gives only what the sound library needs.
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "driver headers belong to the platform layer"
#endif
#include <string>

#include "platform/driver.h"

// DriverLastError's answer from now on.
void NoteWindowsFailure(const std::string& reason);
