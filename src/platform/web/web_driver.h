// What the web driver's files share among themselves. The page (web/page.js) hands the driver
// its services as Module.page: the canvas, the keys, the audio output and the show's files.
#pragma once
#include "platform/driver_audio.h"
#include "platform/driver_events.h"
#include "platform/driver_program.h"
#include "platform/driver_screen.h"

// Keeps the page's queue of sound filled; called whenever the show yields to the browser.
void FeedAudio();
// Seconds until the output's frame `frame` is heard (0 for none, or one heard already; at most
// until the sound produced so far is).
double SecondsUntilHeard(std::uint64_t frame);
// The longest that the show may leave the page's queue of sound unfed: half of what it holds.
double LongestUnfedSeconds();
// Whether the show has waited for a refresh (a present does) since the last call.
bool TakeRefreshWaited();
// Whether the show has taken an event from the page since the last call.
bool TakeEventDelivered();
