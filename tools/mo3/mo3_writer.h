// A small writer of MO3 tracker modules: an IT-style song in sample mode, music data stored
// unpacked, samples as plain 16-bit PCM.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mo3 {

constexpr int NoNote = -1;
constexpr int NoteOff = 255;
constexpr int NoteCut = 254;
constexpr int NoVolume = -1;

// One pattern cell. Notes are IT-style (0 = C-0, 60 = C-5); sample counts from 1, 0 is none.
struct Cell {
  int Note = NoNote;
  int Sample = 0;
  int Volume = NoVolume;  // 0..64
};

struct Pattern {
  int Rows = 0;
  int Channels = 0;
  std::vector<Cell> Cells;  // Rows x Channels, row after row
};

struct Sample {
  std::string Name;
  std::uint32_t C5Rate = 44100;  // playback rate of note C-5 in Hz
  int Volume = 64;                // default volume 0..64
  std::vector<std::int16_t> Frames;
  bool Loop = false;
  std::uint32_t LoopStart = 0;
  std::uint32_t LoopEnd = 0;
};

struct Song {
  std::string Name;
  int Channels = 4;
  int Speed = 6;    // ticks per row
  int Tempo = 125;  // beats per minute
  int GlobalVolume = 128;
  int MixLevel = 0;  // sample pre-amplification, -52..127; 0 is the players' default
  int RestartOrder = 0;
  std::vector<int> ChannelPanning;  // 0..255 per channel; empty means all centred
  std::vector<int> Orders;          // pattern numbers
  std::vector<Pattern> Patterns;
  std::vector<Sample> Samples;
};

Pattern EmptyPattern(int rows, int channels);
Cell& CellAt(Pattern& pattern, int row, int channel);
const Cell& CellAt(const Pattern& pattern, int row, int channel);

// The complete file, or an empty vector when the song cannot be stored (a count out of the
// format's range, an order naming a missing pattern, a pattern of another channel count).
std::vector<std::uint8_t> WriteMo3(const Song& song);

// A looped square wave of 100-frame periods at `amplitude`, at full level from its first frame
// so that an onset is sharp: the sample of the test fixtures and the end-to-end show.
Sample SquareWave(std::int16_t amplitude);

// A song of one channel whose every pattern starts with a note of SquareWave(amplitude) at
// `volume`: pattern i has patternRows[i] rows, and `orders` plays them. The tests', the
// end-to-end show's and the benchmarks' modules.
Song PulseSong(int speed, int tempo, std::vector<int> orders, const std::vector<int>& patternRows,
               std::int16_t amplitude, int volume = 64);

// Seconds that one row lasts at this speed and tempo.
double RowSeconds(int speed, int tempo);

}  // namespace mo3
