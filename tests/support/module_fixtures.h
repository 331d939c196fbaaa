// Test support: small modules from our MO3 writer, and where libopenmpt says their rows begin.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "mo3_writer.h"
#include "platform/sound.h"
#include "scratch_folder.h"

constexpr int FixtureRate = MusicOutputRate;  // as the show hears the music

// One channel with a note at the top of every pattern; pattern i is patternRows[i] rows long.
mo3::Song TestSong(int speed, int tempo, std::vector<int> orders, const std::vector<int>& patternRows,
                   int restartOrder = 0);
// Writes the song to `path` (a failure to write it fails the test) and returns the path.
std::string WriteSong(const mo3::Song& song, const std::string& path);

// Where libopenmpt says each row begins, in frames at FixtureRate, for one pass of the song
// without jumps; after the end the song goes on from its restart order.
struct RowTimes {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> Starts;  // (first frame, position), in time order
  std::uint64_t PassFrames = 0;
  std::uint64_t RestartFrame = 0;
};

RowTimes ReferenceRowTimes(const mo3::Song& song);
// The position heard at `frame` by those row times.
std::uint32_t ReferencePositionAt(const RowTimes& times, std::uint64_t frame);
