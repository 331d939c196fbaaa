// The driver's part in starting and ending picshow, for core's main (core/program.cpp), which
// reads picshow's command line and runs the show. Defined by sdl/, web/ and windows/; the tests
// and picshow-capture start the show on the headless driver from mains of their own.
#pragma once
#include <string_view>
#include <vector>

#include "platform/command_line.h"
#include "platform/driver.h"

// The driver's own options on picshow's command line, and --help's line on its own keys ("" for none).
extern const std::vector<CommandOption> DriverOptions;
extern const std::string_view DriverKeysHelp;
// Before the show: takes the driver's options and readies what must come first; false when the
// show cannot start, which then ends with exit code 1.
bool DriverStartProgram(const CommandLine& options);
// After the show's entry returned `code` (or could not start): the driver's end; picshow exits
// with the result.
int DriverEndProgram(int code);
