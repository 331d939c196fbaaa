// The driver interface: the little that a back end gives the platform layer, one header per
// service. The window system, surfaces and sound library (core/) are written once over it, and
// core's main (core/program.cpp) starts picshow; a program links exactly one driver, which
// defines every call of the headers it serves:
//   sdl/       picshow on the desktop        driver_events.h, driver_screen.h, driver_audio.h,
//                                            driver_program.h
//   web/       picshow in a web page         the same four
//   headless/  the tests and picshow-capture driver_events.h, driver_screen.h, driver_audio.h
//                                            (their own mains start the show)
//   windows/   picshow.exe, on the system's  driver_audio.h, driver_program.h
//              own window system and surfaces
// Calls marked "core's" are defined once in core/ for the drivers to use. Only the platform
// layer includes these headers.
//
// Errors follow additions.h: a driver call that can fail returns false, and DriverLastError()
// then says why. All calls but the audio callback run on the program's main thread.
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "driver.h belongs to the platform layer; the show goes through the service headers"
#endif
#include <cstdio>
#include <string>

// core's, for a driver's failing call: keeps `reason`, one line for a person, and returns false.
//   if (!device) return DriverFail("no audio device");
bool DriverFail(const std::string& reason);
// core's: the reason of the latest driver failure, which the window system, the surfaces and
// the sound library add to their own.
const char* DriverLastError();
// core's, for a driver that sends the standard error elsewhere at times: where UserLines() writes
// from now on (the standard error until then). Called before any thread but the main one runs.
void SetUserLines(std::FILE* lines);
