/*
 * Composes the tune as one pattern per section and one order per pattern, using samples from the
 * synth. Sections holds, for each order, a four-bar chord progression and a choice of drums, bass,
 * melody density and arpeggio. ComposePattern has the drum, bass, pad, arpeggio and melody writers
 * fill an empty pattern through Writer, which turns a bar and step into a row. Notes use IT
 * numbering, where 60 = C-5. Only the melody draws random numbers, from a generator seeded by the
 * section, so every build gives the same song.
 */
#include "tune.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "synth.h"

namespace demo {
namespace {

// The pad uses three channels, 4 to 6, so LeadChannel is 7, ArpChannel is 8 and ChannelCount is 9.
enum Channel { KickChannel, SnareChannel, HatChannel, BassChannel, PadChannel, LeadChannel = 7, ArpChannel, ChannelCount };
// The numbers follow the order in which ComposeSulvane adds the samples to the song, starting at
// 1.
enum SampleNumber { Kick = 1, Snare, Hat, Bass, Pad, Lead, Bell };

constexpr int RowsPerStep = 2;  // a step is a sixteenth note
constexpr int StepsPerBar = 16;
// 128 rows / (2 rows a step * 16 steps) gives 4 bars an order.
constexpr int BarsPerPattern = TuneRowsPerOrder / (RowsPerStep * StepsPerBar);

struct Chord {
  int Root;  // pitch class, 0 = C
  bool Minor;
};

constexpr Chord Am{9, true}, C{0, false}, Dm{2, true}, E{4, false}, Em{4, true}, F{5, false}, G{7, false};

using Progression = std::array<Chord, BarsPerPattern>;

enum class Drums { None, Hats, Gentle, Full, HalfTime, Build };
enum class BassLine { Long, Eighths, Syncopated };
enum class Melody { Sparse, Normal, Dense };

struct Section {
  Progression Chords;
  Drums Beat;
  BassLine Bass;
  Melody Tune;
  bool Arpeggio;
  int Seed;
  int MelodyTranspose = 0;
  int DrumBars = BarsPerPattern;  // the beat stops after this many bars
};

constexpr Progression Verse = {Am, F, C, G};
constexpr Progression Chorus = {F, G, Em, Am};
constexpr Progression Lift = {Dm, F, Am, G};
constexpr Progression Bridge = {F, G, E, E};
constexpr Progression Ending = {F, G, Am, Am};
constexpr Progression MenuA = {Am, Em, F, C};
constexpr Progression MenuB = {Dm, Am, G, Am};

// One section per order: 0 title, 1 credits, 2..12 the pictures, 13 hand-over, 14..17 the menu.
const std::vector<Section>& Sections() {
  // Trailing values are MelodyTranspose and then DrumBars: 12 lifts the melody an octave, and the
  // hand-over's 2 stops its beat after two bars.
  static const std::vector<Section> sections = {
      {Verse, Drums::None, BassLine::Long, Melody::Sparse, true, 1},
      {Verse, Drums::Hats, BassLine::Long, Melody::Normal, false, 2},
      {Verse, Drums::Full, BassLine::Eighths, Melody::Normal, false, 3},
      {Verse, Drums::Full, BassLine::Eighths, Melody::Normal, true, 4},
      {Chorus, Drums::Full, BassLine::Syncopated, Melody::Dense, false, 5, 12},
      {Chorus, Drums::Full, BassLine::Syncopated, Melody::Dense, true, 6},
      {Lift, Drums::Hats, BassLine::Long, Melody::Sparse, true, 7},
      {Lift, Drums::Build, BassLine::Eighths, Melody::Normal, true, 8},
      {Verse, Drums::Full, BassLine::Eighths, Melody::Normal, true, 9, 12},
      {Chorus, Drums::Full, BassLine::Syncopated, Melody::Dense, false, 10},
      {Bridge, Drums::HalfTime, BassLine::Long, Melody::Normal, true, 11},
      {Chorus, Drums::Full, BassLine::Syncopated, Melody::Dense, true, 12, 12},
      {Verse, Drums::Full, BassLine::Eighths, Melody::Dense, true, 13},
      {Ending, Drums::Full, BassLine::Long, Melody::Sparse, true, 14, 0, 2},
      {MenuA, Drums::Gentle, BassLine::Long, Melody::Sparse, true, 15},
      {MenuA, Drums::Gentle, BassLine::Eighths, Melody::Normal, true, 16},
      {MenuB, Drums::Gentle, BassLine::Eighths, Melody::Sparse, true, 17},
      {MenuB, Drums::Hats, BassLine::Long, Melody::Normal, true, 18},
  };
  return sections;
}

struct Random {
  std::uint32_t State;
  int Below(int limit) {
    State = State * 1103515245u + 12345u;
    // An LCG whose bits from 16 up are reduced modulo limit, which must be positive.
    return static_cast<int>((State >> 16) % static_cast<std::uint32_t>(limit));
  }
};

struct Writer {
  mo3::Pattern& Pattern;
  void Note(int bar, int step, int channel, int note, int sample, int volume) {
    // A note lands on the first row of its step; e.g. bar 1, step 4 is row (16 + 4) * 2 = 40. A
    // later note on the same cell overwrites an earlier one.
    mo3::Cell& cell = mo3::CellAt(Pattern, (bar * StepsPerBar + step) * RowsPerStep, channel);
    cell = mo3::Cell{note, sample, volume};
  }
};

// Chord tones as notes from A-4 up to G#-5, the pad's range.
std::array<int, 3> ChordNotes(Chord chord) {
  std::array<int, 3> notes{};
  int intervals[3] = {0, chord.Minor ? 3 : 4, 7};
  // Adding 3 before the modulo maps A (9) to 57 and G# (8) to 68, with each tone folded into that
  // octave on its own; C major gives 60, 64 and 67.
  for (int i = 0; i < 3; i++) notes[i] = 57 + (chord.Root + intervals[i] + 3) % 12;
  return notes;
}

// The same fold as ChordNotes, two octaves lower: A gives 33 and G gives 43.
int BassNote(Chord chord) { return 33 + (chord.Root + 3) % 12; }  // A-2 up to G#-3

bool InScale(int note, Chord chord) {
  int pitchClass = note % 12;
  if (chord.Root == E.Root && !chord.Minor) return pitchClass != 7;  // harmonic minor: G#
  // Every chord but E major allows pitch classes 0, 2, 4, 5, 7, 9 and 11, the white keys.
  return pitchClass != 1 && pitchClass != 3 && pitchClass != 6 && pitchClass != 8 && pitchClass != 10;
}

bool IsChordTone(int note, Chord chord) {
  for (int tone : ChordNotes(chord)) {
    // A difference of whole octaves in either direction leaves a remainder of 0, even though C++'s
    // remainder keeps the sign.
    if ((tone - note) % 12 == 0) return true;
  }
  return false;
}

// The scale note `degrees` scale steps away from `note`.
int StepInScale(int note, int degrees, Chord chord) {
  int direction = degrees < 0 ? -1 : 1;
  // Each degree moves one semitone at a time until InScale holds; a degrees value of 0 returns the
  // note unchanged.
  for (int i = 0; i != degrees; i += direction) {
    do note += direction; while (!InScale(note, chord));
  }
  return note;
}

int NearestChordTone(int note, Chord chord, Random& random) {
  for (int distance = 0; distance < 12; distance++) {
    bool up = IsChordTone(note + distance, chord);
    bool down = IsChordTone(note - distance, chord);
    // Searches outward one semitone at a time; a tie between a tone above and a tone below is
    // settled by a coin flip, which uses up a draw from random.
    if (up && down) return random.Below(2) ? note + distance : note - distance;
    if (up) return note + distance;
    if (down) return note - distance;
  }
  return note;
}

void WriteDrums(Writer& out, const Section& section) {
  for (int bar = 0; bar < section.DrumBars; bar++) {
    // lastBar is the fourth bar, where Full and Build play their snare fills; with DrumBars below
    // 4 it is never reached.
    bool lastBar = bar == BarsPerPattern - 1;
    for (int step = 0; step < StepsPerBar; step++) {
      bool beat = step % 4 == 0;
      bool offbeat = step % 4 == 2;
      switch (section.Beat) {
        case Drums::None: break;
        case Drums::Hats:
          if (offbeat) out.Note(bar, step, HatChannel, 60, Hat, 34);
          else if (step % 2 == 1) out.Note(bar, step, HatChannel, 60, Hat, 14);
          if (bar >= 2 && step == 0) out.Note(bar, step, KickChannel, 60, Kick, 44);
          break;
        case Drums::Gentle:
          if (step == 0 || step == 10) out.Note(bar, step, KickChannel, 60, Kick, 48);
          if (step == 8) out.Note(bar, step, SnareChannel, 60, Snare, 30);
          if (offbeat) out.Note(bar, step, HatChannel, 60, Hat, 28);
          break;
        case Drums::Full:
          if (beat) out.Note(bar, step, KickChannel, 60, Kick, 60);
          if (step == 4 || step == 12 || (lastBar && step >= 13)) {
            // The fill's snares rise from 60 at step 13 to 64 at step 15; steps 4 and 12 stay at
            // 50.
            out.Note(bar, step, SnareChannel, 60, Snare, step > 12 ? 34 + step * 2 : 50);
          }
          // Hats play on every step: 40 on offbeats, 24 on the other even steps, 18 on odd steps.
          out.Note(bar, step, HatChannel, 60, Hat, offbeat ? 40 : (step % 2 ? 18 : 24));
          break;
        case Drums::HalfTime:
          if (step == 0 || step == 6) out.Note(bar, step, KickChannel, 60, Kick, 60);
          if (step == 8) out.Note(bar, step, SnareChannel, 60, Snare, 54);
          if (step % 2 == 0) out.Note(bar, step, HatChannel, 60, Hat, beat ? 22 : 36);
          break;
        case Drums::Build:
          if (beat) out.Note(bar, step, KickChannel, 60, Kick, 58);
          // The last bar of a build is a snare roll on every step, rising from 22 to 52.
          if (lastBar) out.Note(bar, step, SnareChannel, 60, Snare, 22 + step * 2);
          else if (step == 4 || step == 12) out.Note(bar, step, SnareChannel, 60, Snare, 44);
          if (offbeat) out.Note(bar, step, HatChannel, 60, Hat, 36);
          break;
      }
    }
  }
}

void WriteBass(Writer& out, const Section& section) {
  // Steps marked x are played: 0, 3, 6, 8, 11 and 14; step 6 plays the fifth, root + 7.
  static constexpr std::string_view Syncopation = "x..x..x.x..x..x.";
  for (int bar = 0; bar < BarsPerPattern; bar++) {
    int root = BassNote(section.Chords[bar]);
    for (int step = 0; step < StepsPerBar; step++) {
      switch (section.Bass) {
        case BassLine::Long:
          if (step == 0) out.Note(bar, step, BassChannel, root, Bass, 50);
          if (step == 10) out.Note(bar, step, BassChannel, root + 12, Bass, 34);
          break;
        case BassLine::Eighths:
          // Eighth notes alternate between the root on beats and the octave above, softer, between
          // beats.
          if (step % 2 == 0) out.Note(bar, step, BassChannel, step % 4 ? root + 12 : root, Bass, step % 4 ? 38 : 50);
          break;
        case BassLine::Syncopated:
          if (Syncopation[step] == 'x') out.Note(bar, step, BassChannel, step == 6 ? root + 7 : root, Bass, 50);
          break;
      }
    }
  }
}

void WritePad(Writer& out, const Section& section) {
  for (int bar = 0; bar < BarsPerPattern; bar++) {
    std::array<int, 3> notes = ChordNotes(section.Chords[bar]);
    // The three chord tones are written to channels 4, 5 and 6 at each bar's first step.
    for (int voice = 0; voice < 3; voice++) out.Note(bar, 0, PadChannel + voice, notes[voice], Pad, 26);
  }
}

void WriteArpeggio(Writer& out, const Section& section) {
  // An up-down figure over the root, third, fifth and the root an octave up, played twice a bar an
  // octave above the pad, with accents on each quarter note.
  static constexpr int Order[] = {0, 1, 2, 3, 2, 1, 2, 3};
  for (int bar = 0; bar < BarsPerPattern; bar++) {
    std::array<int, 3> notes = ChordNotes(section.Chords[bar]);
    int tones[4] = {notes[0] + 12, notes[1] + 12, notes[2] + 12, notes[0] + 24};
    for (int step = 0; step < StepsPerBar; step++) {
      int volume = step % 4 == 0 ? 26 : 16;
      out.Note(bar, step, ArpChannel, tones[Order[step % 8]], Bell, volume);
    }
  }
}

std::string_view PickRhythm(Melody density, Random& random) {
  static constexpr std::string_view Sparse[] = {"x-----x-x-------", "x-------x---x---", "x---------x-x---"};
  static constexpr std::string_view Normal[] = {"x---x-x-x---x-x-", "--x-x---x-x-x---", "x--x--x-x--x--x-",
                                                "x-------x---x-x-"};
  static constexpr std::string_view Dense[] = {"x-x-x-x-x---x-x-", "x--x--x-x--x--x-", "x-x-x-x-x-x-x-x-",
                                               "x-xx-x--x-xx-x--"};
  switch (density) {
    case Melody::Sparse: return Sparse[random.Below(3)];
    case Melody::Normal: return Normal[random.Below(4)];
    default: return Dense[random.Below(4)];
  }
}

// A four-bar phrase: a two-bar motif, its rhythm again over the third chord, and a cadence that
// lands on the last chord's root.
void WriteMelody(Writer& out, const Section& section) {
  // The seed fixes every draw, so a section always gets the same melody; the order of the draws
  // below must not change, since each one shifts all those after it.
  Random random{static_cast<std::uint32_t>(section.Seed * 7919 + 17)};
  std::string_view first = PickRhythm(section.Tune, random);
  // Bars 1 and 3 share the first rhythm and bar 2 draws its own; bar 4 is the cadence, with notes
  // at steps 0, 4 and 8.
  std::string_view rhythms[BarsPerPattern] = {first, PickRhythm(section.Tune, random), first, "x---x---x-------"};
  // The melody starts somewhere from 69 (A-5) to 73.
  int note = 69 + random.Below(5);
  for (int bar = 0; bar < BarsPerPattern; bar++) {
    Chord chord = section.Chords[bar];
    for (int step = 0; step < StepsPerBar; step++) {
      if (rhythms[bar][step] != 'x') continue;
      bool strong = step % 8 == 0;
      // The cadence's last note, at step 8 of the final bar, snaps to a chord tone and then walks
      // down to the chord's root.
      if (bar == BarsPerPattern - 1 && step == 8) {
        note = NearestChordTone(note, chord, random);
        while (note % 12 != chord.Root) note--;
      } else if (strong) {
        // Strong steps (0 and 8) move -2 to +2 scale steps and then snap to a chord tone; other
        // notes always move, because a draw of 0 becomes +1.
        note = NearestChordTone(StepInScale(note, random.Below(5) - 2, chord), chord, random);
      } else {
        int move = random.Below(5) - 2;
        note = StepInScale(note, move == 0 ? 1 : move, chord);
      }
      // Notes above 81 drop four scale steps and notes below 64 rise four, which keeps the line
      // around 64..81 before transposition.
      if (note > 81) note = StepInScale(note, -4, chord);
      if (note < 64) note = StepInScale(note, 4, chord);
      out.Note(bar, step, LeadChannel, note + section.MelodyTranspose, Lead, strong ? 46 : 38);
    }
  }
}

mo3::Pattern ComposePattern(const Section& section) {
  // Each writer uses its own channels, so the order of the calls does not change the result.
  mo3::Pattern pattern = mo3::EmptyPattern(TuneRowsPerOrder, ChannelCount);
  Writer out{pattern};
  WriteDrums(out, section);
  WriteBass(out, section);
  WritePad(out, section);
  if (section.Arpeggio) WriteArpeggio(out, section);
  WriteMelody(out, section);
  return pattern;
}

}  // namespace

mo3::Song ComposeSulvane() {
  mo3::Song song;
  song.Name = "Sulvane";
  song.Channels = ChannelCount;
  song.Speed = TuneSpeed;
  song.Tempo = TuneTempo;
  song.GlobalVolume = 128;
  song.MixLevel = 20;
  // After the last order, the song restarts at order 14, the menu's first.
  song.RestartOrder = TuneMenuOrder;
  // One panning value per channel, in Channel order, nine in all to match ChannelCount.
  song.ChannelPanning = {128, 128, 168, 128, 92, 128, 164, 140, 100};
  // Their order here gives the sample numbers of SampleNumber, from Kick = 1 to Bell = 7.
  song.Samples = {KickSample(), SnareSample(), HatSample(), BassSample(), PadSample(), LeadSample(), BellSample()};
  for (const Section& section : Sections()) {
    // Each section gets its own pattern and an order that points to it, so order i plays pattern
    // i.
    song.Orders.push_back(static_cast<int>(song.Patterns.size()));
    song.Patterns.push_back(ComposePattern(section));
  }
  return song;
}

}  // namespace demo
