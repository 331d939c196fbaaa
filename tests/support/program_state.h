// Test support: a fresh program between runs in one test process.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "platform/headless.h"

// Deletes the pictures and sets every global of the show's code (src/globals.def) back to its
// value at process start.
void ResetProgramState();
// ResetProgramState and a fresh headless host with `config`.
void ResetAll(HeadlessConfig config = {});
// Runs the program's entry on the headless host and returns the exit code.
int RunProgram();

// A width x height picture whose colour marks it as number `index`: a distinct flat colour
// with a light gradient, so that neighbouring rows and columns differ.
std::vector<std::uint8_t> MarkedPicture(int index, int width, int height);
// A folder below the temporary folder with data/ holding the fourteen pictures that the
// show loads (each marked with its index, the menu as 13); the working directory moves
// into it for the test binary's lifetime.
void EnterShowFolder();
// The recorded calls whose text starts with one of `prefixes`, in order.
std::vector<std::string> CallsStartingWith(const std::vector<std::string>& prefixes);
// The frame's colour at a sample of points, and what `picture` at `level` would give there.
std::vector<std::uint32_t> SampledFrame(const HeadlessFrame& frame);
std::vector<std::uint32_t> SampledPicture(const Picture& picture, std::uint32_t level);
