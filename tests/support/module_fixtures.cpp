/*
 * Writes small test songs and builds libopenmpt's table of when each order and row begins in
 * output frames, so tests can look up the position that should be heard at any frame, including
 * after the song loops to its restart order.
 */
#include "support/module_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/sound.h"
#include "support/openmpt_probe.h"

mo3::Song TestSong(int speed, int tempo, std::vector<int> orders, const std::vector<int>& patternRows,
                   int restartOrder) {
  mo3::Song song = mo3::PulseSong(speed, tempo, std::move(orders), patternRows, 20000);
  song.Name = "music test";
  song.RestartOrder = restartOrder;
  return song;
}

std::string WriteSong(const mo3::Song& song, const std::string& path) {
  std::vector<std::uint8_t> bytes = mo3::WriteMo3(song);
  EXPECT_FALSE(bytes.empty());
  // The stream is a temporary, so the file is closed before the path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

RowTimes ReferenceRowTimes(const mo3::Song& song) {
  LoadedModule loaded = LoadModule(mo3::WriteMo3(song));
  openmpt_module* module = loaded.Module.get();
  RowTimes times;
  for (int order = 0; order < int(song.Orders.size()); ++order) {
    for (int row = 0; row < song.Patterns[song.Orders[order]].Rows; ++row) {
      double seconds = openmpt_module_set_position_order_row(module, order, row);
      times.Starts.emplace_back(std::llround(seconds * FixtureRate), PackedPosition(order, row));
    }
  }
  // Sorting puts the rows in the order they are heard, which the binary search in
  // ReferencePositionAt needs.
  std::sort(times.Starts.begin(), times.Starts.end());
  times.PassFrames = std::llround(openmpt_module_get_duration_seconds(module) * FixtureRate);
  times.RestartFrame = std::llround(openmpt_module_set_position_order_row(module, song.RestartOrder, 0) * FixtureRate);
  return times;
}

std::uint32_t ReferencePositionAt(const RowTimes& times, std::uint64_t frame) {
  if (frame >= times.PassFrames) {
    // Past one pass, time folds into the loop from the restart point: pass 1000, restart 200 and
    // frame 1250 give 200 + 250 % 800 = 450.
    frame = times.RestartFrame + (frame - times.PassFrames) % (times.PassFrames - times.RestartFrame);
  }
  // Pairing the frame with the largest position finds the first row starting strictly later, so
  // the row before it is the one playing.
  auto after = std::upper_bound(times.Starts.begin(), times.Starts.end(),
                                std::make_pair(frame, std::uint32_t(0xFFFFFFFF)));
  return std::prev(after)->second;
}

