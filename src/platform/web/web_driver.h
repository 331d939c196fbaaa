// What the web driver's files share among themselves. The page (web/page.js) hands the driver
// its services as Module.page: the canvas, the keys, the audio worklet and the show's files.
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "driver headers belong to the platform layer"
#endif
#include <string>

#include "platform/driver.h"

// DriverLastError's answer.
void NoteFailureText(const std::string& text);
// An event of the driver's own making, handed out before the page's.
void QueueDriverEvent(const DriverEvent& event);
// Keeps the audio worklet's queue filled; called whenever the show yields to the browser.
void FeedAudio();
