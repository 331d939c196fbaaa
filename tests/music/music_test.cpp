// The module player and the headless host's real playback, against libopenmpt's own row times.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "mo3_writer.h"
#include "platform/additions.h"
#include "platform/audio_clock.h"
#include "platform/music.h"
#include "platform/sound.h"
#include "show/show.h"
#include "support/module_fixtures.h"
#include "support/program_state.h"
#include "support/openmpt_probe.h"

namespace {

constexpr int Rate = FixtureRate;


std::string Describe(std::uint32_t position) {
  return "order " + std::to_string(OrderOf(position)) + " row " + std::to_string(RowOf(position));
}

struct PlayerDeleter {
  void operator()(MusicPlayer* player) const { MusicFree(player); }
};
using PlayerPtr = std::unique_ptr<MusicPlayer, PlayerDeleter>;

PlayerPtr LoadPlayer(const mo3::Song& song, const std::string& name) {
  std::string error;
  PlayerPtr player(MusicLoad(WriteSong(song, ScratchPath(name)).c_str(), Rate, error));
  EXPECT_NE(player, nullptr) << error;
  return player;
}

void Render(MusicPlayer* player, std::uint64_t frames) {
  std::vector<float> buffer(2 * 4096);
  for (std::uint64_t done = 0; done < frames;) {
    int count = int(std::min<std::uint64_t>(4096, frames - done));
    MusicRender(player, buffer.data(), count);
    done += std::uint64_t(count);
  }
}

// Ticks of 441, 882 and 735 frames. (libopenmpt renders a tick that is not a whole number of
// frames rounded down, so its rows then drift from the times it gives for them.)
TEST(MusicPlayer, EachRowBeginsOnTheFrameLibopenmptGivesForIt) {
  const mo3::Song songs[] = {TestSong(1, 250, {0, 1, 2}, {5, 3, 4}), TestSong(3, 125, {1, 0}, {4, 2}),
                             TestSong(2, 150, {0, 0, 1}, {6, 7})};
  for (const mo3::Song& song : songs) {
    SCOPED_TRACE("tempo " + std::to_string(song.Tempo));
    PlayerPtr player = LoadPlayer(song, "rows.mo3");
    RowTimes times = ReferenceRowTimes(song);
    EXPECT_EQ(MusicPositionAt(player.get(), 0), 0u) << "before the first render";
    std::uint64_t rendered = 0;
    for (auto [start, position] : times.Starts) {
      if (start == 0) continue;
      Render(player.get(), start + 1 - rendered);
      rendered = start + 1;
      EXPECT_EQ(MusicPositionAt(player.get(), start - 1), ReferencePositionAt(times, start - 1)) << "frame " << start - 1;
      EXPECT_EQ(MusicPositionAt(player.get(), start), position) << "frame " << start;
    }
  }
}

// Where each row begins when libopenmpt reads one frame at a time: exact for any tick length.
std::vector<std::pair<std::uint64_t, std::uint32_t>> FrameByFrameRowStarts(const mo3::Song& song, std::uint64_t frames) {
  LoadedModule loaded = LoadModule(mo3::WriteMo3(song));
  openmpt_module_set_repeat_count(loaded.Module.get(), -1);
  std::vector<std::pair<std::uint64_t, std::uint32_t>> starts;
  std::uint32_t last = 0;
  float frame[2];
  for (std::uint64_t index = 0; index < frames; ++index) {
    openmpt_module_read_interleaved_float_stereo(loaded.Module.get(), Rate, 1, frame);
    std::uint32_t position = PackedPosition(std::uint32_t(openmpt_module_get_current_order(loaded.Module.get())),
                                            std::uint32_t(openmpt_module_get_current_row(loaded.Module.get())));
    if (position != last) starts.emplace_back(index, position);
    last = position;
  }
  return starts;
}

// Ticks of 804.74, 551.25 and 1002.27 frames, through the loop, read in blocks of odd sizes.
TEST(MusicPlayer, RowsBeginWhereAFrameByFrameReadFindsThemWhateverTheTickLength) {
  const mo3::Song songs[] = {TestSong(2, 137, {0, 1}, {5, 3}), TestSong(1, 200, {0, 1, 0}, {7, 2}, 1),
                             TestSong(3, 110, {1, 0}, {3, 4})};
  for (const mo3::Song& song : songs) {
    SCOPED_TRACE("tempo " + std::to_string(song.Tempo));
    constexpr std::uint64_t Frames = 3 * Rate;
    auto starts = FrameByFrameRowStarts(song, Frames);
    ASSERT_GT(starts.size(), 10u);
    PlayerPtr player = LoadPlayer(song, "part-ticks.mo3");
    std::vector<float> buffer(2 * 1777);
    for (std::uint64_t done = 0; done < Frames;) {
      int count = int(std::min<std::uint64_t>(done % 3 == 0 ? 1777 : 999, Frames - done));
      MusicRender(player.get(), buffer.data(), count);
      done += std::uint64_t(count);
    }
    std::uint32_t before = 0;
    for (auto [start, position] : starts) {
      EXPECT_EQ(MusicPositionAt(player.get(), start - 1), before) << "frame " << start - 1;
      EXPECT_EQ(MusicPositionAt(player.get(), start), position) << "frame " << start;
      before = position;
    }
  }
}

TEST(MusicPlayer, AnAnswerIsNeverTakenBackAndAFullHandOverCatchesUp) {
  // 1-tick rows of 441 frames: 2000 rows rendered before anyone asks overflow the hand-over.
  mo3::Song song = TestSong(1, 250, {0}, {256});
  song.Orders.assign(8, 0);
  PlayerPtr player = LoadPlayer(song, "many-rows.mo3");
  Render(player.get(), 2000 * 441 + 10);
  EXPECT_EQ(MusicPositionAt(player.get(), 10 * 441), PackedPosition(0, 10));
  EXPECT_EQ(MusicPositionAt(player.get(), 5 * 441), PackedPosition(0, 10)) << "an earlier frame keeps the later answer";
  Render(player.get(), 1);  // the next render hands over what found no room
  EXPECT_EQ(MusicPositionAt(player.get(), 2000 * 441 + 10), PackedPosition(7, 2000 - 7 * 256));
}

// A frame that stands until row R ends at the first frame rendered of row R of the order heard,
// of another order, or of a lower row (the order played again); not before what is rendered.
TEST(MusicPlayer, TheChangeThatEndsAStillFrameIsItsRowItsOrdersEndOrAFall) {
  mo3::Song song = TestSong(1, 250, {0, 1}, {4, 3}, 1);  // 1-tick rows; order 1 repeats
  PlayerPtr player = LoadPlayer(song, "changes.mo3");
  RowTimes times = ReferenceRowTimes(song);
  auto start = [&](std::uint32_t order, std::uint32_t row) {
    auto found = std::find_if(times.Starts.begin(), times.Starts.end(),
                              [&](const auto& start) { return start.second == PackedPosition(order, row); });
    EXPECT_NE(found, times.Starts.end()) << "no row " << row << " in order " << order;
    return found->first;
  };
  EXPECT_EQ(MusicFrameOfChange(player.get(), 2), MusicNotRendered) << "before the first render";
  Render(player.get(), times.PassFrames);
  MusicPositionAt(player.get(), start(0, 1));
  EXPECT_EQ(MusicFrameOfChange(player.get(), 3), start(0, 3));
  EXPECT_EQ(MusicFrameOfChange(player.get(), FrameStillForOrder), start(1, 0));
  MusicPositionAt(player.get(), start(1, 1));
  EXPECT_EQ(MusicFrameOfChange(player.get(), FrameStillForOrder), MusicNotRendered) << "the fall is not rendered yet";
  Render(player.get(), 441);
  EXPECT_EQ(MusicFrameOfChange(player.get(), FrameStillForOrder), times.PassFrames) << "order 1 from its start again";
}

TEST(MusicPlayer, AFileThatCannotBePlayedFailsWithItsReason) {
  std::string text = ScratchPath("text.mo3");
  std::ofstream(text) << "These are words, not music; no player would take them for a module.\n";
  std::string empty = ScratchPath("empty.mo3");
  std::ofstream{empty};
  struct Case {
    std::string path, reason;
  } cases[] = {{ScratchPath("missing.mo3"), "No such file"}, {text, "not a module"}, {empty, "empty file"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(MusicLoad(c.path.c_str(), Rate, error), nullptr) << c.path;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
  }
}

TEST(AudibleFrame, CountsBackTheQueueAndForwardTheTimeSinceDelivery) {
  struct Case {
    std::uint64_t delivered;
    double deliveredAt;
    std::uint64_t queued;
    double now;
    std::uint64_t audible;
  } cases[] = {
      {44100, 1.0, 4410, 1.0, 39690},      // just delivered: the queue is still ahead of the listener
      {44100, 1.0, 4410, 1.05, 41895},     // 50 ms later, 2205 frames of it played
      {44100, 1.0, 4410, 1.1, 44100},      // the queue has run out
      {44100, 1.0, 4410, 2.0, 44100},      // a late callback: never past what was delivered
      {44100, 1.0, 4410, 0.9, 39690},      // a clock read before the delivery
      {1000, 0.0, 4410, 0.0, 0},           // more queued than delivered: silence came first
      {1000, 0.0, 4410, 0.01, 441},
      {0, 0.0, 0, 5.0, 0},                 // nothing delivered yet
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AudibleFrame(c.delivered, c.deliveredAt, c.queued, c.now, Rate), c.audible)
        << c.delivered << " delivered at " << c.deliveredAt << ", " << c.queued << " queued, now " << c.now;
  }
}

// Plays `song` on the headless host, asking for the position once a virtual millisecond.
std::vector<std::uint32_t> HeadlessPositions(const std::string& path, std::uint64_t milliseconds) {
  std::vector<std::uint32_t> positions;
  BASS_Init(-1, Rate, 0, nullptr);
  std::uint32_t music = BASS_MusicLoad(0, path.c_str(), 0, 0, 1);
  BASS_Start();
  BASS_MusicPlayEx(music, 0, -1, 1);
  for (std::uint64_t ms = 0; ms < milliseconds; ++ms) {
    positions.push_back(BASS_ChannelGetPosition(music));
    Sleep(1);
  }
  BASS_Free();
  return positions;
}

TEST(HeadlessMusic, PositionsAreTheRowsHeardAcrossOrdersAndTheLoop) {
  // Rows of 10 ms and 60 ms begin on whole milliseconds, so a frame off shows at once; rows of
  // 16.67 ms do not.
  const mo3::Song songs[] = {TestSong(1, 250, {0, 1, 2, 1}, {4, 6, 3}, 1), TestSong(3, 125, {1, 0, 1}, {2, 3}, 2),
                             TestSong(1, 150, {0, 1}, {5, 3})};
  for (const mo3::Song& song : songs) {
    SCOPED_TRACE("tempo " + std::to_string(song.Tempo));
    RowTimes times = ReferenceRowTimes(song);
    std::uint64_t passMs = times.PassFrames * 1000 / Rate;
    HeadlessReset({.KeepAudio = true});
    std::vector<std::uint32_t> positions = HeadlessPositions(WriteSong(song, ScratchPath("song.mo3")), 3 * passMs);
    for (std::uint64_t ms = 0; ms < positions.size(); ++ms) {
      std::uint32_t expected = ReferencePositionAt(times, ms * Rate / 1000);
      ASSERT_EQ(positions[ms], expected) << "at " << ms << " ms: " << Describe(positions[ms]) << " instead of "
                                         << Describe(expected);
    }
    EXPECT_EQ(HeadlessTakeAudio().size(), 2 * (3 * passMs * Rate / 1000))
        << "the audio runs up to the frame heard at BASS_Free";
  }
}

TEST(HeadlessMusic, TheKeptAudioIsTheModulePlayedFromItsStart) {
  mo3::Song song = TestSong(2, 250, {0, 1}, {4, 6});
  std::vector<std::uint8_t> file = mo3::WriteMo3(song);
  HeadlessReset({.KeepAudio = true});
  HeadlessPositions(WriteSong(song, ScratchPath("audio.mo3")), 500);
  std::vector<float> audio = HeadlessTakeAudio();
  LoadedModule reference = LoadModule(file);
  openmpt_module_set_repeat_count(reference.Module.get(), -1);
  std::vector<float> expected(audio.size());
  openmpt_module_read_interleaved_float_stereo(reference.Module.get(), Rate, expected.size() / 2, expected.data());
  ASSERT_EQ(audio.size(), expected.size());
  double largestDifference = 0;
  for (std::size_t i = 0; i < audio.size(); ++i) largestDifference = std::max(largestDifference, double(std::fabs(audio[i] - expected[i])));
  EXPECT_LT(largestDifference, 1e-4);
  EXPECT_GT(Peak(expected), 0.1) << "the fixture is not silent";
}

TEST(HeadlessMusic, WithoutAModuleASilentStandInKeepsThePace) {
  std::string text = ScratchPath("words.mo3");
  std::ofstream(text) << "no module here, only a line of text that goes on for a while\n";
  for (const std::string& path : {ScratchPath("absent.mo3"), text}) {
    HeadlessReset({});
    ::testing::internal::CaptureStderr();
    BASS_Init(-1, Rate, 0, nullptr);
    EXPECT_EQ(BASS_MusicLoad(0, path.c_str(), 0, 0, 1), 0u);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(said.starts_with("picshow: ") && said.find(path) != std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    BASS_MusicPlayEx(0, 0, -1, 1);
    // Rows of 60 ms, orders of 128 rows: 7.68 s an order.
    EXPECT_EQ(GetPatternRows(0, 5), 128u);
    Sleep(59);
    EXPECT_EQ(BASS_ChannelGetPosition(0), PackedPosition(0, 0));
    Sleep(1);
    EXPECT_EQ(BASS_ChannelGetPosition(0), PackedPosition(0, 1));
    Sleep(7680);
    EXPECT_EQ(BASS_ChannelGetPosition(0), PackedPosition(1, 1));
    BASS_Free();
  }
}

// The sound server fails while the music plays, or at its start. Positions read once a millisecond
// must follow the music as heard without the fault: never ahead of it, and behind by no more than
// a millisecond or two (the clock and the output meet at a read), except while a stopped output is
// noticed. One line says that the sound stopped, one that it plays again, and it does.
struct ServerFault {
  const char* what;
  HeadlessSoundServer atStart, fault;
  std::uint64_t faultMs;  // when `fault` begins; the server runs again at BackMs
  const char* firstLine;
};
constexpr std::uint64_t BackMs = 900, RunMs = 2600;
constexpr std::uint64_t NoticeMs = 260;  // a silent output counts as stopped after 250 ms

// The first millisecond at which `positions` are not in step with `times`, or -1.
int FirstOutOfStep(const std::vector<std::uint32_t>& positions, const RowTimes& times, std::uint64_t noticeFromMs) {
  for (std::uint64_t ms = 0; ms < positions.size(); ++ms) {
    std::uint64_t lag = ms >= noticeFromMs && ms < noticeFromMs + NoticeMs ? NoticeMs : 2;
    bool inStep = false;
    for (std::uint64_t back = 0; back <= std::min(lag, ms) && !inStep; ++back) {
      inStep = positions[ms] == ReferencePositionAt(times, (ms - back) * Rate / 1000);
    }
    if (!inStep) return int(ms);
  }
  return -1;
}

TEST(HeadlessMusic, TheSoundServersFaultsHandThePositionToTheClockAndBackInStep) {
  using enum HeadlessSoundServer;
  mo3::Song song = TestSong(1, 150, {0, 1, 2}, {8, 8, 8});  // rows of 16.67 ms, a note every 8
  std::string path = WriteSong(song, ScratchPath("faults.mo3"));
  RowTimes times = ReferenceRowTimes(song);
  const ServerFault faults[] = {
      {"sink suspended", Running, Suspended, 300, "picshow: the sound output stopped, the show goes on silently"},
      {"server stopped", Running, Stopped, 300, "picshow: the sound output stopped, the show goes on silently"},
      {"server ended and started again", Running, Gone, 300,
       "picshow: the sound output went away, the show goes on silently"},
      {"server stopped at the start", Stopped, Stopped, 0,
       "picshow: no sound yet, the music goes on silently: the sound output does not answer"},
  };
  for (const ServerFault& f : faults) {
    SCOPED_TRACE(f.what);
    HeadlessReset({.KeepAudio = true, .SoundServer = f.atStart});
    HeadlessAt(f.faultMs, [&f] { HeadlessSetSoundServer(f.fault); });
    HeadlessAt(BackMs, [] { HeadlessSetSoundServer(Running); });
    ::testing::internal::CaptureStderr();
    std::vector<std::uint32_t> positions = HeadlessPositions(path, RunMs);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, std::string(f.firstLine) + "\npicshow: the sound output plays, in step with the show\n");
    int outOfStep = FirstOutOfStep(positions, times, f.faultMs);
    EXPECT_EQ(outOfStep, -1) << "at " << outOfStep << " ms: " << Describe(positions[std::size_t(outOfStep)]);
    // Kept since the output last opened: a reopening came within a second of the server's return.
    std::vector<float> heard = HeadlessTakeAudio();
    EXPECT_GE(heard.size() / 2, (RunMs - BackMs - 1000) * Rate / 1000);
    EXPECT_GT(Peak(std::vector<float>(heard.end() - 2 * Rate / 2, heard.end())), 0.1) << "the music plays again";
  }
}

// A close that waits on a server that hangs: the next opening waits for it, the show's music goes
// on on the clock meanwhile, and the old output's last callback, once the server runs, does not
// touch the new music.
TEST(HeadlessMusic, AnOutputThatHangsInItsCloseIsLeftToItself) {
  mo3::Song song = TestSong(1, 150, {0, 1, 2}, {8, 8, 8});
  std::string path = WriteSong(song, ScratchPath("left.mo3"));
  HeadlessReset({});
  HeadlessAt(150, [] { HeadlessSetSoundServer(HeadlessSoundServer::Stopped); });
  HeadlessPositions(path, 200);  // ends with BASS_Free, while the server hangs
  std::uint64_t start = HeadlessElapsedMs();
  HeadlessAt(start + 300, [] { HeadlessSetSoundServer(HeadlessSoundServer::Running); });
  ::testing::internal::CaptureStderr();
  std::vector<std::uint32_t> positions = HeadlessPositions(path, 600);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "picshow: no sound yet, the music goes on silently: the sound output does not answer\n"
                  "picshow: the sound output plays, in step with the show\n");
  int outOfStep = FirstOutOfStep(positions, ReferenceRowTimes(song), 0);
  EXPECT_EQ(outOfStep, -1) << "at " << outOfStep << " ms: " << Describe(positions[std::size_t(outOfStep)]);
}

// The show on modules whose patterns have 64, 128 or 256 rows, or lengths that vary from order
// to order, at 10 ms a row and presented every 10 ms: every frame shows its order's picture at
// the level of fades that began when row 1 and row 106 N / 128 of its N-row pattern were heard.
TEST(HeadlessMusic, PicturesFadeAtTheSameFractionsOfPatternsOfAnyLength) {
  EnterShowFolder();
  std::vector<int> cycling(ShowPictureCount + 1);
  for (int order = 0; order <= ShowPictureCount; ++order) cycling[std::size_t(order)] = order % 4;
  const std::vector<int> everyOrder(ShowPictureCount + 1, 0);
  const mo3::Song songs[] = {TestSong(1, 250, everyOrder, {64}), TestSong(1, 250, everyOrder, {128}),
                             TestSong(1, 250, everyOrder, {256}), TestSong(1, 250, cycling, {64, 128, 256, 96})};
  for (const mo3::Song& song : songs) {
    SCOPED_TRACE("patterns of " + std::to_string(song.Patterns[0].Rows) + " rows, " +
                 std::to_string(song.Patterns.size()) + " patterns");
    WriteSong(song, MusicPath);
    RowTimes times = ReferenceRowTimes(song);
    constexpr std::uint32_t FlipMs = 10;
    auto positionAt = [&](std::uint64_t ms) { return ReferencePositionAt(times, ms * Rate / 1000); };
    // The first frame of each order at or past its fade rows.
    std::vector<std::uint64_t> fadeIn(ShowPictureCount, 0), fadeOut(ShowPictureCount, 0);
    for (std::uint64_t ms = 0; OrderOf(positionAt(ms)) < ShowPictureCount; ms += FlipMs) {
      std::uint32_t order = OrderOf(positionAt(ms)), row = RowOf(positionAt(ms));
      auto rows = std::uint32_t(song.Patterns[std::size_t(song.Orders[order])].Rows);
      if (row >= 1 && !fadeIn[order]) fadeIn[order] = ms;
      if (row >= 106 * rows / 128 && !fadeOut[order]) fadeOut[order] = ms;
    }
    auto levelAt = [&](std::uint32_t order, std::uint64_t ms) -> std::uint32_t {
      if (ms < fadeIn[order]) return 0;
      if (ms < fadeOut[order]) return std::uint32_t(std::min<std::uint64_t>(256, (ms - fadeIn[order]) * 256 / 1000));
      return 256 - std::uint32_t(std::min<std::uint64_t>(256, (ms - fadeOut[order]) * 256 / 1000));
    };
    std::vector<std::string> wrong;
    std::set<std::uint32_t> ordersSeen;
    HeadlessConfig config{.FlipMs = FlipMs};
    config.OnFlip = [&](const HeadlessFrame& frame) {
      std::uint32_t order = OrderOf(positionAt(frame.ElapsedMs));
      if (order >= ShowPictureCount) HeadlessStop();
      ordersSeen.insert(order);
      std::uint32_t level = levelAt(order, frame.ElapsedMs);
      if (SampledFrame(frame) != SampledPicture(*ShowPictures[order], level)) {
        wrong.push_back(std::to_string(frame.ElapsedMs) + " ms: not picture " + std::to_string(order) +
                        " at level " + std::to_string(level));
      }
    };
    ResetAll(config);
    EXPECT_EQ(RunProgram(), HeadlessStopped);
    EXPECT_EQ(ordersSeen.size(), std::size_t(ShowPictureCount));
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " frames wrong, the first: " << wrong.front();
  }
}

}  // namespace
