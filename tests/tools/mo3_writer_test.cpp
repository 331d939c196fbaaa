/*
 * Tests mo3::WriteMo3 by loading its output with libopenmpt. The tests cover the reported
 * channels, samples, patterns, orders, row counts, speed and tempo, and the note, sample and
 * volume of every pattern cell. They also cover the times at which rows start and a note sounds,
 * and the jump to the restart order after the last order. The last test requires an empty result
 * for songs beyond the format's limits. TwoOrderSong builds the valid, silent base that each test
 * alters, and LoadSong writes and loads it, recording an empty file as a failure.
 */
#include "mo3_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "support/openmpt_probe.h"

namespace {

// Every pattern a test builds must have this many channels, or WriteMo3 refuses the song, as the
// 'pattern of other channels' case shows.
constexpr int FixtureChannels = 3;

// Two orders of 128 rows, silent but for the cells the tests set. At tempo 125 a tick is a whole
// number of frames at the usual output rates, so row times carry no rounding.
mo3::Song TwoOrderSong() {
  mo3::Song song;
  song.Name = "fixture";
  song.Channels = FixtureChannels;
  song.Speed = 3;
  song.Tempo = 125;
  song.Orders = {0, 1};
  song.Patterns = {mo3::EmptyPattern(128, FixtureChannels), mo3::EmptyPattern(128, FixtureChannels)};
  song.Samples = {mo3::SquareWave(30000), mo3::SquareWave(30000)};
  return song;
}

LoadedModule LoadSong(const mo3::Song& song) {
  std::vector<std::uint8_t> file = mo3::WriteMo3(song);
  // An empty file is recorded as a failure but still handed to LoadModule; the callers then assert
  // that the module is non-null.
  EXPECT_FALSE(file.empty());
  return LoadModule(file);
}

TEST(Mo3Writer, LibopenmptLoadsTheSongWithoutWarningAndReportsItsShape) {
  mo3::Song song = TwoOrderSong();
  // The orders reuse pattern 1, and patterns of 1 and 256 rows sit at the edges of what the writer
  // accepts: 0 and 257 rows are refused below.
  song.Orders = {1, 0, 1, 2};
  song.RestartOrder = 1;
  song.Speed = 5;
  song.Tempo = 97;
  song.Patterns.push_back(mo3::EmptyPattern(256, FixtureChannels));
  song.Patterns[0] = mo3::EmptyPattern(1, FixtureChannels);
  LoadedModule loaded = LoadSong(song);
  ASSERT_NE(loaded.Module, nullptr);
  EXPECT_TRUE(loaded.Log.empty()) << loaded.Log.front();
  openmpt_module* module = loaded.Module.get();
  EXPECT_EQ(openmpt_module_get_num_channels(module), FixtureChannels);
  EXPECT_EQ(openmpt_module_get_num_samples(module), 2);
  // There are three patterns for four orders, because orders name patterns rather than each
  // getting one.
  EXPECT_EQ(openmpt_module_get_num_patterns(module), 3);
  ASSERT_EQ(openmpt_module_get_num_orders(module), 4);
  // Each order must name the song's pattern index; for example, order 0 plays pattern 1.
  for (int order = 0; order < 4; order++) EXPECT_EQ(openmpt_module_get_order_pattern(module, order), song.Orders[order]);
  EXPECT_EQ(openmpt_module_get_pattern_num_rows(module, 0), 1);
  EXPECT_EQ(openmpt_module_get_pattern_num_rows(module, 1), 128);
  EXPECT_EQ(openmpt_module_get_pattern_num_rows(module, 2), 256);
  EXPECT_EQ(openmpt_module_get_current_speed(module), 5);
  EXPECT_EQ(openmpt_module_get_current_tempo(module), 97);
}

TEST(Mo3Writer, CellsRoundTripThroughLibopenmpt) {
  struct Case {
    int Pattern, Row, Channel;
    mo3::Cell Cell;
    int ExpectedNote;  // libopenmpt counts notes from 1; 255 note off, 254 note cut
  };
  // Each case fills one cell. Note 60 reads back as 61 and note 0 as 1, since libopenmpt counts
  // from 1, while NoNote reads 0 even when the cell has a sample or a volume.
  const Case cases[] = {
      {0, 0, 0, {60, 1, 64}, 61},
      {0, 17, 1, {0, 2, 0}, 1},
      {0, 17, 2, {119, 1, mo3::NoVolume}, 120},
      {0, 127, 0, {mo3::NoteOff, 0, mo3::NoVolume}, 255},
      {1, 3, 2, {mo3::NoteCut, 0, mo3::NoVolume}, 254},
      {1, 64, 0, {mo3::NoNote, 0, 33}, 0},
      {1, 65, 0, {mo3::NoNote, 2, mo3::NoVolume}, 0},
  };
  mo3::Song song = TwoOrderSong();
  // CellAt gives a reference, so the assignment writes into the song's pattern.
  for (const Case& c : cases) mo3::CellAt(song.Patterns[c.Pattern], c.Row, c.Channel) = c.Cell;
  LoadedModule loaded = LoadSong(song);
  ASSERT_NE(loaded.Module, nullptr);
  EXPECT_TRUE(loaded.Log.empty());
  openmpt_module* module = loaded.Module.get();
  int filled = 0;
  // Every cell of both patterns is checked, so cells left empty must also read note 0, sample 0
  // and volume 0.
  for (int pattern = 0; pattern < 2; pattern++) {
    for (int row = 0; row < 128; row++) {
      for (int channel = 0; channel < FixtureChannels; channel++) {
        const mo3::Cell& cell = mo3::CellAt(song.Patterns[pattern], row, channel);
        const Case* expected = nullptr;
        for (const Case& c : cases) {
          if (c.Pattern == pattern && c.Row == row && c.Channel == channel) expected = &c;
        }
        SCOPED_TRACE(testing::Message() << "pattern " << pattern << " row " << row << " channel " << channel);
        auto command = [&](int which) {
          return openmpt_module_get_pattern_row_channel_command(module, pattern, row, channel, which);
        };
        EXPECT_EQ(command(OPENMPT_MODULE_COMMAND_NOTE), expected ? expected->ExpectedNote : 0);
        EXPECT_EQ(command(OPENMPT_MODULE_COMMAND_INSTRUMENT), cell.Sample);
        // NoVolume reads back as 0, and so does a real volume of 0, as in the row-17 case.
        EXPECT_EQ(command(OPENMPT_MODULE_COMMAND_VOLUME), cell.Volume == mo3::NoVolume ? 0 : cell.Volume);
        filled += expected != nullptr;
      }
    }
  }
  // filled equals the number of cases only when no two cases share a cell, so every case was
  // checked exactly once.
  EXPECT_EQ(filled, static_cast<int>(std::size(cases)));
}

TEST(Mo3Writer, RowsStartAtTheTimesOfTheTempoAndANoteSoundsAtItsRow) {
  constexpr int NoteOrder = 1;
  constexpr int NoteRow = 37;
  mo3::Song song = TwoOrderSong();
  mo3::CellAt(song.Patterns[1], NoteRow, 2) = mo3::Cell{60, 1, 64};
  LoadedModule loaded = LoadSong(song);
  ASSERT_NE(loaded.Module, nullptr);
  openmpt_module* module = loaded.Module.get();
  // Row starts are expected at whole multiples of RowSeconds within half a frame at ProbeRate; for
  // example, order 1 row 48 starts 176 rows in.
  double rowSeconds = mo3::RowSeconds(song.Speed, song.Tempo);
  for (int order : {0, 1}) {
    for (int row : {0, 1, 48, 106, 127}) {
      double start = openmpt_module_set_position_order_row(module, order, row);
      EXPECT_NEAR(start, (order * 128 + row) * rowSeconds, 0.5 / ProbeRate) << order << "/" << row;
    }
  }
  openmpt_module_set_position_order_row(module, 0, 0);
  // Renders from the start to four rows past the note, so order 0 and order 1 up to row 37, all
  // silent, come first.
  std::vector<float> frames = RenderMono(module, (128 + NoteRow + 4) * rowSeconds);
  std::size_t onset = 0;
  while (onset < frames.size() && std::fabs(frames[onset]) < 1e-3f) onset++;
  ASSERT_LT(onset, frames.size()) << "the note never sounded";
  // Order 1 row 37 is 165 rows in, and the onset must fall within 1 ms of that time.
  double expected = (NoteOrder * 128 + NoteRow) * rowSeconds;
  EXPECT_NEAR(static_cast<double>(onset) / ProbeRate, expected, 0.001);
}

TEST(Mo3Writer, PlayingPastTheLastOrderResumesAtTheRestartOrder) {
  mo3::Song song = TwoOrderSong();
  // Order 2 is the last order; after it, playback must resume at order 1 rather than order 0.
  song.Orders = {0, 1, 0};
  song.RestartOrder = 1;
  LoadedModule loaded = LoadSong(song);
  ASSERT_NE(loaded.Module, nullptr);
  openmpt_module* module = loaded.Module.get();
  // Without repeating forever, playback would stop at the end instead of restarting.
  openmpt_module_set_repeat_count(module, -1);
  openmpt_module_set_position_order_row(module, 2, 126);
  // From order 2 row 126, 3.5 rows cover rows 126 and 127, row 0 of order 1 and half of its row 1,
  // where the position must then be.
  RenderMono(module, 3.5 * mo3::RowSeconds(song.Speed, song.Tempo));
  EXPECT_EQ(openmpt_module_get_current_order(module), 1);
  EXPECT_EQ(openmpt_module_get_current_row(module), 1);
}

TEST(Mo3Writer, RefusesSongsTheFormatCannotHold) {
  // Each case spoils one property of the valid base song: for example, note 120 where 119
  // round-trips, sample 3 of only two, and two pannings for three channels.
  const std::pair<const char*, std::function<void(mo3::Song&)>> cases[] = {
      {"no channel", [](mo3::Song& s) { s.Channels = 0; }},
      {"65 channels", [](mo3::Song& s) { s.Channels = 65; }},
      {"no order", [](mo3::Song& s) { s.Orders.clear(); }},
      {"order of a missing pattern", [](mo3::Song& s) { s.Orders.push_back(2); }},
      {"restart beyond the orders", [](mo3::Song& s) { s.RestartOrder = 2; }},
      {"pattern of no row", [](mo3::Song& s) { s.Patterns[0] = mo3::EmptyPattern(0, FixtureChannels); }},
      {"pattern of 257 rows", [](mo3::Song& s) { s.Patterns[0] = mo3::EmptyPattern(257, FixtureChannels); }},
      {"pattern of other channels", [](mo3::Song& s) { s.Patterns[1] = mo3::EmptyPattern(128, 2); }},
      {"volume 65", [](mo3::Song& s) { mo3::CellAt(s.Patterns[0], 5, 1).Volume = 65; }},
      {"note 120", [](mo3::Song& s) { mo3::CellAt(s.Patterns[0], 5, 1).Note = 120; }},
      {"missing sample", [](mo3::Song& s) { mo3::CellAt(s.Patterns[1], 0, 0).Sample = 3; }},
      {"loop past the end", [](mo3::Song& s) { s.Samples[0].LoopEnd = 401; }},
      {"empty loop", [](mo3::Song& s) { s.Samples[0].LoopStart = s.Samples[0].LoopEnd; }},
      {"speed 0", [](mo3::Song& s) { s.Speed = 0; }},
      {"tempo 31", [](mo3::Song& s) { s.Tempo = 31; }},
      {"panning of two channels", [](mo3::Song& s) { s.ChannelPanning = {0, 255}; }},
  };
  // The base song is first required to be written, so an empty result below can only come from the
  // spoiled property.
  ASSERT_FALSE(mo3::WriteMo3(TwoOrderSong()).empty());
  for (const auto& [name, spoil] : cases) {
    mo3::Song song = TwoOrderSong();
    spoil(song);
    EXPECT_TRUE(mo3::WriteMo3(song).empty()) << name;
  }
}

}  // namespace
