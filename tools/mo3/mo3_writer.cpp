/*
 * Turns a Song into one MO3 file in memory. WriteMo3 first checks every count and index against
 * the format's ranges, then MusicData lays out the song header, order list, track table, encoded
 * tracks and sample headers, and PackStored wraps them in literal-only packing. The raw 16-bit
 * frames of every sample follow the packed block. Each channel of each pattern becomes a
 * run-length track, and identical tracks are stored once and shared through the table. PulseSong,
 * SquareWave and RowSeconds build small one-channel songs and time their rows.
 */
#include "mo3_writer.h"

#include <algorithm>
#include <map>

namespace mo3 {
namespace {

constexpr std::uint32_t FlagAlways = 0x20000;
constexpr std::uint32_t FlagItStyle = 0x100;
constexpr std::uint32_t FlagNotXm = 0x08;
constexpr std::uint16_t Sample16Bit = 0x01;
constexpr std::uint16_t SampleLoop = 0x10;
constexpr std::size_t MidiMacroSize = 16 + 256;

constexpr std::uint8_t TrackNote = 0x01;
constexpr std::uint8_t TrackSample = 0x02;
constexpr std::uint8_t TrackVolume = 0x0F;

using Bytes = std::vector<std::uint8_t>;

// Keeps only the low 8 bits, so negative values such as MixLevel wrap to two's complement.
void Put8(Bytes& out, int value) { out.push_back(static_cast<std::uint8_t>(value)); }

// Little-endian: 0x1234 is written as 34 12.
void Put16(Bytes& out, std::uint32_t value) {
  Put8(out, value & 0xFF);
  Put8(out, (value >> 8) & 0xFF);
}

// Low half first, so 0x12345678 becomes 78 56 34 12.
void Put32(Bytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Zero-terminated; an empty string costs a single 0 byte.
void PutString(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  Put8(out, 0);
}

// Sample may equal sampleCount because cell samples count from 1, and 0 means none.
bool IsValidCell(const Cell& cell, int sampleCount) {
  bool noteOk = cell.Note == NoNote || (cell.Note >= 0 && cell.Note < 120) ||
                cell.Note == NoteOff || cell.Note == NoteCut;
  bool sampleOk = cell.Sample >= 0 && cell.Sample <= sampleCount;
  bool volumeOk = cell.Volume == NoVolume || (cell.Volume >= 0 && cell.Volume <= 64);
  return noteOk && sampleOk && volumeOk;
}

bool IsValidPattern(const Pattern& pattern, const Song& song) {
  if (pattern.Channels != song.Channels || pattern.Rows < 1 || pattern.Rows > 256) return false;
  // Cells must exactly fill Rows x Channels, which CellAt's indexing relies on.
  if (pattern.Cells.size() != static_cast<std::size_t>(pattern.Rows * pattern.Channels)) return false;
  for (const Cell& cell : pattern.Cells) {
    if (!IsValidCell(cell, static_cast<int>(song.Samples.size()))) return false;
  }
  return true;
}

bool IsValidSample(const Sample& sample) {
  if (sample.Volume < 0 || sample.Volume > 64) return false;
  // A looped sample needs a non-empty loop that ends at or before its last frame; an unlooped
  // one's loop points are ignored.
  return !sample.Loop || (sample.LoopStart < sample.LoopEnd && sample.LoopEnd <= sample.Frames.size());
}

bool IsValidSong(const Song& song) {
  if (song.Channels < 1 || song.Channels > 64) return false;
  if (song.Speed < 1 || song.Speed > 255 || song.Tempo < 32 || song.Tempo > 255) return false;
  if (song.GlobalVolume < 0 || song.GlobalVolume > 128) return false;
  if (song.MixLevel < -52 || song.MixLevel > 127) return false;
  // Orders are limited to 256 because PutHeader and MusicData write their count in 16 bits and
  // each entry in 8.
  if (song.Orders.empty() || song.Orders.size() > 256 || song.Patterns.empty()) return false;
  // RestartOrder must name an existing order entry.
  if (song.RestartOrder < 0 || song.RestartOrder >= static_cast<int>(song.Orders.size())) return false;
  if (!song.ChannelPanning.empty() && song.ChannelPanning.size() != static_cast<std::size_t>(song.Channels)) {
    return false;
  }
  for (int order : song.Orders) {
    if (order < 0 || order >= static_cast<int>(song.Patterns.size())) return false;
  }
  for (const Pattern& pattern : song.Patterns) {
    if (!IsValidPattern(pattern, song)) return false;
  }
  for (const Sample& sample : song.Samples) {
    if (!IsValidSample(sample)) return false;
  }
  // Sample count must fit the 16-bit header field.
  return song.Samples.size() < 0xFFFF;
}

// trackCount has to be known before this call, which is why MusicData encodes the patterns first.
void PutHeader(Bytes& out, const Song& song, std::size_t trackCount) {
  Put8(out, song.Channels);
  Put16(out, static_cast<std::uint32_t>(song.Orders.size()));
  Put16(out, static_cast<std::uint32_t>(song.RestartOrder));
  Put16(out, static_cast<std::uint32_t>(song.Patterns.size()));
  Put16(out, static_cast<std::uint32_t>(trackCount));
  Put16(out, 0);  // no instruments: sample mode
  Put16(out, static_cast<std::uint32_t>(song.Samples.size()));
  Put8(out, song.Speed);
  Put8(out, song.Tempo);
  Put32(out, FlagAlways | FlagItStyle | FlagNotXm);
  Put8(out, song.GlobalVolume);
  Put8(out, 128);  // pan separation
  Put8(out, song.MixLevel);
  // All 64 channel volume slots are written even when the song has fewer channels.
  for (int channel = 0; channel < 64; channel++) Put8(out, 64);
  for (int channel = 0; channel < 64; channel++) {
    // Channels beyond ChannelPanning's size, including all of them when it is empty, get the
    // centre value 128.
    Put8(out, channel < static_cast<int>(song.ChannelPanning.size()) ? song.ChannelPanning[channel] : 128);
  }
  out.insert(out.end(), MidiMacroSize, 0);
}

void PutPair(Bytes& out, std::uint8_t type, int value) {
  Put8(out, type);
  Put8(out, value);
}

Bytes CellPairs(const Cell& cell) {
  Bytes pairs;
  if (cell.Note != NoNote) PutPair(pairs, TrackNote, cell.Note);
  // The file numbers samples from 0, so cell sample 1 is written as 0.
  if (cell.Sample != 0) PutPair(pairs, TrackSample, cell.Sample - 1);
  if (cell.Volume != NoVolume) PutPair(pairs, TrackVolume, cell.Volume);
  return pairs;
}

// One channel of a pattern: row groups of up to 15 repeats of identical rows, then 0x00.
Bytes EncodeTrack(const Pattern& pattern, int channel) {
  Bytes track;
  int row = 0;
  while (row < pattern.Rows) {
    Bytes pairs = CellPairs(CellAt(pattern, row, channel));
    int repeats = 1;
    while (repeats < 15 && row + repeats < pattern.Rows &&
           CellPairs(CellAt(pattern, row + repeats, channel)) == pairs) {
      repeats++;
    }
    // repeats is at least 1, so no group byte is 0 and the closing 0 byte always ends the track.
    Put8(track, (repeats << 4) | static_cast<int>(pairs.size() / 2));
    track.insert(track.end(), pairs.begin(), pairs.end());
    row += repeats;
  }
  Put8(track, 0);
  return track;
}

// Track table, row counts and the unique tracks, each channel's contents stored once.
void PutPatterns(Bytes& out, const Song& song, std::size_t& trackCount) {
  std::map<std::string, std::uint32_t> trackNumbers;
  std::vector<std::string> uniqueTracks;
  Bytes table;
  for (const Pattern& pattern : song.Patterns) {
    for (int channel = 0; channel < song.Channels; channel++) {
      Bytes track = EncodeTrack(pattern, channel);
      std::string key(track.begin(), track.end());
      // Tracks are keyed by their bytes: two one-channel patterns with the same contents both get
      // track 0, and only one track is stored.
      auto [entry, isNew] = trackNumbers.emplace(key, static_cast<std::uint32_t>(uniqueTracks.size()));
      if (isNew) uniqueTracks.push_back(key);
      Put16(table, entry->second);
    }
  }
  for (const Pattern& pattern : song.Patterns) Put16(table, static_cast<std::uint32_t>(pattern.Rows));
  out.insert(out.end(), table.begin(), table.end());
  for (const std::string& track : uniqueTracks) {
    Put32(out, static_cast<std::uint32_t>(track.size()));
    out.insert(out.end(), track.begin(), track.end());
  }
  // Reported back to the caller for the header's track count.
  trackCount = uniqueTracks.size();
}

void PutSampleHeader(Bytes& out, const Sample& sample) {
  PutString(out, sample.Name);
  PutString(out, "");  // file name
  Put32(out, sample.C5Rate);
  Put8(out, 0);  // transpose
  Put8(out, sample.Volume);
  Put16(out, 0xFFFF);  // no panning
  Put32(out, static_cast<std::uint32_t>(sample.Frames.size()));
  // Loop points are written as zero for unlooped samples.
  Put32(out, sample.Loop ? sample.LoopStart : 0);
  Put32(out, sample.Loop ? sample.LoopEnd : 0);
  Put16(out, Sample16Bit | (sample.Loop ? SampleLoop : 0));
  Put32(out, 0);  // vibrato
  Put8(out, 64);  // sample global volume
  Put32(out, 0);  // sustain loop start
  Put32(out, 0);  // sustain loop end
  Put32(out, 0);  // packed size: plain PCM
  Put16(out, 0);  // encoder delay
}

// Layout: song name, empty message, header, one byte per order, then the pattern block and one
// header per sample.
Bytes MusicData(const Song& song) {
  Bytes patterns;
  std::size_t trackCount = 0;
  PutPatterns(patterns, song, trackCount);
  Bytes music;
  PutString(music, song.Name);
  PutString(music, "");  // song message
  PutHeader(music, song, trackCount);
  for (int order : song.Orders) Put8(music, order);
  music.insert(music.end(), patterns.begin(), patterns.end());
  for (const Sample& sample : song.Samples) PutSampleHeader(music, sample);
  return music;
}

// Store-only packing: the first byte as is, then each group of up to 8 literal bytes led by a
// control byte whose bits are all 0 ("literal").
Bytes PackStored(const Bytes& data) {
  Bytes packed;
  if (data.empty()) return packed;
  packed.push_back(data[0]);
  for (std::size_t start = 1; start < data.size(); start += 8) {
    Put8(packed, 0);
    std::size_t end = std::min(start + 8, data.size());
    packed.insert(packed.end(), data.begin() + static_cast<std::ptrdiff_t>(start),
                  data.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return packed;
}

}  // namespace

Pattern EmptyPattern(int rows, int channels) {
  // Default Cells have no note, no sample and no volume.
  return Pattern{rows, channels, std::vector<Cell>(static_cast<std::size_t>(rows * channels))};
}

Cell& CellAt(Pattern& pattern, int row, int channel) {
  // Row-major: with 4 channels, row 2 and channel 1 is cell 9.
  return pattern.Cells[static_cast<std::size_t>(row * pattern.Channels + channel)];
}

const Cell& CellAt(const Pattern& pattern, int row, int channel) {
  return pattern.Cells[static_cast<std::size_t>(row * pattern.Channels + channel)];
}

std::vector<std::uint8_t> WriteMo3(const Song& song) {
  // An invalid song yields an empty vector rather than a partial file.
  if (!IsValidSong(song)) return {};
  Bytes music = MusicData(song);
  Bytes packed = PackStored(music);
  Bytes file = {'M', 'O', '3', 5};
  // The unpacked music size comes before the packed size.
  Put32(file, static_cast<std::uint32_t>(music.size()));
  Put32(file, static_cast<std::uint32_t>(packed.size()));
  file.insert(file.end(), packed.begin(), packed.end());
  // Frames follow the packed block in sample order, as 16-bit little-endian values.
  for (const Sample& sample : song.Samples) {
    for (std::int16_t frame : sample.Frames) Put16(file, static_cast<std::uint16_t>(frame));
  }
  return file;
}

Song PulseSong(int speed, int tempo, std::vector<int> orders, const std::vector<int>& patternRows,
               std::int16_t amplitude, int volume) {
  Song song;
  song.Channels = 1;
  song.Speed = speed;
  song.Tempo = tempo;
  song.Orders = std::move(orders);
  for (int rows : patternRows) {
    song.Patterns.push_back(EmptyPattern(rows, 1));
    // Row 0 gets note 60 (C-5) of sample 1; the other rows stay empty.
    CellAt(song.Patterns.back(), 0, 0) = {60, 1, volume};
  }
  song.Samples = {SquareWave(amplitude)};
  return song;
}

// For example, speed 6 at tempo 125 gives 6 * 2.5 / 125 = 0.12 seconds per row.
double RowSeconds(int speed, int tempo) { return speed * 2.5 / tempo; }

Sample SquareWave(std::int16_t amplitude) {
  constexpr std::uint32_t Period = 100;
  Sample sample;
  sample.Name = "square";
  // The first 50 frames are +amplitude and the last 50 are -amplitude.
  for (std::uint32_t i = 0; i < Period; i++) sample.Frames.push_back(i < Period / 2 ? amplitude : std::int16_t(-amplitude));
  sample.Loop = true;
  // LoopStart keeps its default of 0, so the loop covers the whole period.
  sample.LoopEnd = Period;
  return sample;
}

}  // namespace mo3
