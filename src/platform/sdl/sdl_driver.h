// What the SDL driver's files share among themselves.
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "driver headers belong to the platform layer"
#endif
#include <string>

#include "platform/driver.h"

// DriverLastError's answer: `what`, followed by SDL's own reason.
void NoteSdlFailure(const std::string& what);
void NoteFailureText(const std::string& text);
// An event of the driver's own making, handed out before SDL's.
void QueueDriverEvent(const DriverEvent& event);
// Seconds on SDL's high-resolution counter.
double SdlSeconds();
// SIGINT and SIGTERM become close requests.
void CatchCloseSignals();
