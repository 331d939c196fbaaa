// The module player on libopenmpt: finds each row's first frame exactly, and hands (frame,
// position) changes to the main thread through a single-producer single-consumer ring.
//
// A read leaves the position at its last frame, so a row's first frame is known only from a
// read of that frame alone. Rows begin on tick boundaries, and libopenmpt makes a tick
// floor(rate * 2.5 / tempo) frames long: the player reads the frames near each expected tick
// boundary one at a time and the rest of the tick in one read. A row that begins near but not
// on the expected boundary (a tempo libopenmpt does not report whole, another tempo mode) sets
// the ticks' phase anew; a row that begins inside a long read, which no supported module does,
// makes the player read one frame at a time from then on.
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/music.h"
#include "platform/read_file.h"
#include "platform/sound.h"

namespace {

struct PositionChange {
  std::uint64_t Frame;
  std::uint32_t Position;
};

constexpr std::uint64_t ChangeRingSize = 1024;  // rows the main thread may fall behind by
constexpr std::uint64_t BoundaryMargin = 2;      // frames read one at a time each side of a tick boundary

}  // namespace

struct MusicPlayer {
  openmpt_module* Module = nullptr;
  int Rate = 0;
  std::vector<std::uint32_t> PatternRows;  // by order, read when loading
  bool Truncated = false;
  // Audio thread only.
  std::uint64_t RenderedFrames = 0;
  std::uint32_t RenderedPosition = 0;
  std::optional<PositionChange> Unpublished;  // the latest change that found the ring full
  std::uint64_t NextTickFrame = 0;             // where the next tick is expected to begin
  std::uint64_t SingleFramesUntil = 0;         // read frames one at a time up to this one
  bool FrameByFrame = false;                   // the ticks' lengths could not be followed
  // The hand-over: slots [ChangesRead, ChangesWritten) hold changes not yet taken.
  std::array<PositionChange, ChangeRingSize> Changes{};
  std::atomic<std::uint64_t> ChangesWritten{0};
  std::atomic<std::uint64_t> ChangesRead{0};
  // Main thread only.
  std::uint32_t AnsweredPosition = 0;
};

namespace {

bool TryPublish(MusicPlayer& player, PositionChange change) {
  std::uint64_t written = player.ChangesWritten.load(std::memory_order_relaxed);
  if (written - player.ChangesRead.load(std::memory_order_acquire) == ChangeRingSize) return false;
  player.Changes[written % ChangeRingSize] = change;
  player.ChangesWritten.store(written + 1, std::memory_order_release);
  return true;
}

void PublishWaitingChange(MusicPlayer& player) {
  if (player.Unpublished && TryPublish(player, *player.Unpublished)) player.Unpublished.reset();
}

// A full ring keeps only the latest change, which goes out once there is room again.
void Publish(MusicPlayer& player, PositionChange change) {
  PublishWaitingChange(player);
  if (player.Unpublished || !TryPublish(player, change)) player.Unpublished = change;
}

std::uint32_t CurrentPosition(openmpt_module* module) {
  return PackedPosition(std::uint32_t(openmpt_module_get_current_order(module)),
                        std::uint32_t(openmpt_module_get_current_row(module)));
}

// A module's bytes as a stream that says it holds TruncationProbeSlack bytes more, all zero.
// When the last read that begins in the file goes on past its end, the loader wanted data that
// the file does not have: the file is cut short. Reads that begin after the end are loaders
// looking for optional data (or a packer's trailer, which the slack holds), and format probes
// that read a header's worth from a small file are followed by the loader's own reads.
struct TruncationProbe {
  const std::vector<unsigned char>* Bytes = nullptr;
  std::int64_t Position = 0;
  bool LastReadCrossedTheEnd = false;
};

constexpr std::int64_t TruncationProbeSlack = 1024;

std::int64_t ProbeLength(const TruncationProbe& probe) {
  return std::int64_t(probe.Bytes->size()) + TruncationProbeSlack;
}

std::size_t ProbeRead(void* stream, void* destination, std::size_t count) {
  auto& probe = *static_cast<TruncationProbe*>(stream);
  std::int64_t real = std::int64_t(probe.Bytes->size());
  std::int64_t end = std::min(probe.Position + std::int64_t(count), ProbeLength(probe));
  if (end <= probe.Position) return 0;
  std::int64_t fromFile = std::clamp<std::int64_t>(real - probe.Position, 0, end - probe.Position);
  if (fromFile > 0) std::memcpy(destination, probe.Bytes->data() + probe.Position, std::size_t(fromFile));
  std::memset(static_cast<unsigned char*>(destination) + fromFile, 0, std::size_t(end - probe.Position - fromFile));
  if (probe.Position < real) probe.LastReadCrossedTheEnd = end > real;
  std::size_t read = std::size_t(end - probe.Position);
  probe.Position = end;
  return read;
}

int ProbeSeek(void* stream, std::int64_t offset, int whence) {
  auto& probe = *static_cast<TruncationProbe*>(stream);
  std::int64_t base = whence == OPENMPT_STREAM_SEEK_SET   ? 0
                      : whence == OPENMPT_STREAM_SEEK_CUR ? probe.Position
                                                          : ProbeLength(probe);
  if (base + offset < 0) return -1;
  probe.Position = base + offset;
  return 0;
}

std::int64_t ProbeTell(void* stream) { return static_cast<TruncationProbe*>(stream)->Position; }

// Whether the module in `bytes` is cut short: libopenmpt loads such a module without a word,
// with silence for what is missing, so it is loaded once more from a stream that claims more.
bool IsTruncated(const std::vector<unsigned char>& bytes) {
  TruncationProbe probe{.Bytes = &bytes};
  const openmpt_module_initial_ctl quick[] = {{"load.skip_subsongs_init", "1"}, {nullptr, nullptr}};
  openmpt_module_destroy(openmpt_module_create2({ProbeRead, ProbeSeek, ProbeTell}, &probe, openmpt_log_func_silent,
                                                nullptr, nullptr, nullptr, nullptr, nullptr, quick));
  return probe.LastReadCrossedTheEnd;
}

}  // namespace

MusicPlayer* MusicLoad(const char* path, int rate, std::string& error) {
  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(path, MaxModuleFileBytes, bytes, error)) return nullptr;
  const char* message = nullptr;
  openmpt_module* module = openmpt_module_create_from_memory2(
      bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, nullptr, nullptr, nullptr, &message, nullptr);
  if (!module) {
    error = std::string("not a module libopenmpt can read (") + (message ? message : "no reason given") + ")";
    openmpt_free_string(message);
    return nullptr;
  }
  openmpt_module_set_repeat_count(module, -1);
  auto* player = new MusicPlayer;
  player->Module = module;
  player->Rate = rate;
  player->Truncated = IsTruncated(bytes);
  for (std::int32_t order = 0; order < openmpt_module_get_num_orders(module); ++order) {
    std::int32_t pattern = openmpt_module_get_order_pattern(module, order);
    player->PatternRows.push_back(std::uint32_t(std::max(0, openmpt_module_get_pattern_num_rows(module, pattern))));
  }
  return player;
}

namespace {

std::uint64_t TickFrames(const MusicPlayer& player) {
  std::int32_t tempo = openmpt_module_get_current_tempo(player.Module);
  if (tempo <= 0) return 1;
  return std::max<std::uint64_t>(1, std::uint64_t(player.Rate) * 5 / (2 * std::uint64_t(tempo)));
}

// How many frames the next read may take without hiding a row's first frame.
int FramesToRead(const MusicPlayer& player, int wanted) {
  std::uint64_t frame = player.RenderedFrames;
  if (player.FrameByFrame || frame <= player.SingleFramesUntil || frame + BoundaryMargin >= player.NextTickFrame) {
    return 1;
  }
  return int(std::min<std::uint64_t>(std::uint64_t(wanted), player.NextTickFrame - BoundaryMargin - frame));
}

// Notes the frames just read, the first of them at `first`.
void FollowReadFrames(MusicPlayer& player, std::uint64_t first, std::size_t read) {
  std::uint32_t position = CurrentPosition(player.Module);
  bool rowBegan = position != player.RenderedPosition;
  if (rowBegan && read > 1) player.FrameByFrame = true;
  std::uint64_t rowStart = first + read - 1;  // exact when read alone
  if (rowBegan) Publish(player, {rowStart, position});
  if (read == 1 && (rowBegan || first == player.NextTickFrame)) {
    player.NextTickFrame = first + TickFrames(player);
    player.SingleFramesUntil = first + BoundaryMargin;
  }
  player.RenderedPosition = position;
  player.RenderedFrames = first + read;
}

}  // namespace

void MusicRender(MusicPlayer* player, float* frames, int count) {
  PublishWaitingChange(*player);
  for (int done = 0; done < count;) {
    int wanted = FramesToRead(*player, count - done);
    std::size_t read =
        openmpt_module_read_interleaved_float_stereo(player->Module, player->Rate, std::size_t(wanted), frames + 2 * done);
    if (read == 0) {
      std::fill(frames + 2 * done, frames + 2 * count, 0.0f);
      return;
    }
    FollowReadFrames(*player, player->RenderedFrames, read);
    done += int(read);
  }
}

std::uint32_t MusicPositionAt(MusicPlayer* player, std::uint64_t frame) {
  std::uint64_t read = player->ChangesRead.load(std::memory_order_relaxed);
  std::uint64_t written = player->ChangesWritten.load(std::memory_order_acquire);
  while (read < written && player->Changes[read % ChangeRingSize].Frame <= frame) {
    player->AnsweredPosition = player->Changes[read % ChangeRingSize].Position;
    ++read;
  }
  player->ChangesRead.store(read, std::memory_order_release);
  return player->AnsweredPosition;
}

std::uint64_t MusicFrameOfChange(MusicPlayer* player, std::uint32_t row) {
  std::uint32_t now = player->AnsweredPosition;
  std::uint64_t written = player->ChangesWritten.load(std::memory_order_acquire);
  for (std::uint64_t read = player->ChangesRead.load(std::memory_order_relaxed); read < written; ++read) {
    const PositionChange& change = player->Changes[read % ChangeRingSize];
    std::uint32_t at = change.Position;
    if (OrderOf(at) != OrderOf(now) || RowOf(at) < RowOf(now) || RowOf(at) >= row) return change.Frame;
  }
  return MusicNotRendered;
}

std::uint32_t MusicPatternRows(const MusicPlayer* player, std::uint32_t order) {
  return order < player->PatternRows.size() ? player->PatternRows[order] : 0;
}

bool MusicTruncated(const MusicPlayer* player) { return player->Truncated; }

double MusicSongSeconds(MusicPlayer* player) { return openmpt_module_get_duration_seconds(player->Module); }

void MusicFree(MusicPlayer* player) {
  if (!player) return;
  openmpt_module_destroy(player->Module);
  delete player;
}

bool IsModuleName(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return openmpt_is_extension_supported(extension.c_str()) != 0;
}
