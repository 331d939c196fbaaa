#include "platform/scale_frame.h"

#include <algorithm>
#include <cstring>

#include "platform/cpu_clones.h"

namespace {

// Target pixel t samples the source at (t + 0.5) * from / to - 0.5, clamped to the edge pixels.
ScaleTaps TapsFor(int from, int to) {
  ScaleTaps taps;
  taps.First.resize(std::size_t(to));
  taps.Second.resize(std::size_t(to));
  taps.Weight.resize(std::size_t(to));
  for (int t = 0; t < to; ++t) {
    std::int64_t at = (std::int64_t(2 * t + 1) * from * 256) / (2 * std::int64_t(to)) - 128;  // in 256ths
    at = std::clamp<std::int64_t>(at, 0, std::int64_t(from - 1) * 256);
    auto first = std::uint32_t(at >> 8);
    taps.First[std::size_t(t)] = first;
    taps.Second[std::size_t(t)] = std::min(first + 1, std::uint32_t(from - 1));
    taps.Weight[std::size_t(t)] = std::uint16_t(at & 255);
  }
  return taps;
}

// One byte of a pixel, 256 - `weight` 256ths of `a` and `weight` of `b`, rounded; a loop of it
// vectorises into 16-bit lanes.
[[gnu::always_inline]] inline std::uint8_t Blend(std::uint8_t a, std::uint8_t b, std::uint16_t weight) {
  return std::uint8_t((a * std::uint16_t(256 - weight) + b * weight + 128) >> 8);
}

using Lanes = FrameScaler::Lanes;
constexpr std::size_t LaneCount = FrameScaler::LaneCount;

// The source pixels that each target pixel of the row lies between (where a block of targets
// lies within LaneCount source pixels, two loads and two shuffles of them), then their blend.
// The row is copied with its last pixel repeated past its end, the second pixel of the edge's pair.
CLONED_FOR_WIDE_VECTORS
void ScaleRowAcross(FrameScaler& scaler, const std::uint32_t* __restrict from, std::uint32_t* __restrict to) {
  const std::size_t count = scaler.Columns.First.size(), width = std::size_t(scaler.FromWidth);
  std::uint32_t* __restrict source = scaler.Source.data();
  std::memcpy(source, from, width * 4);
  std::fill(source + width, source + scaler.Source.size(), from[width - 1]);
  const std::uint32_t* __restrict first = scaler.Columns.First.data();
  std::uint32_t* __restrict left = scaler.Left.data();
  std::uint32_t* __restrict right = scaler.Right.data();
  for (std::size_t block = 0; block < scaler.BlockStarts.size(); ++block) {
    const std::size_t t = block * LaneCount;
    const std::uint32_t start = scaler.BlockStarts[block];
    if (start == FrameScaler::Scattered) {
      for (std::size_t lane = t; lane < t + LaneCount; ++lane) {
        left[lane] = source[first[lane]];
        right[lane] = source[first[lane] + 1];
      }
      continue;
    }
    // Separate variables, loaded and stored by memcpy: no vector passes between functions, whose
    // conventions for them differ between the clones.
    Lanes offsets, window, next;
    std::memcpy(&offsets, scaler.BlockOffsets.data() + t, sizeof offsets);
    std::memcpy(&window, source + start, sizeof window);
    std::memcpy(&next, source + start + 1, sizeof next);
    const Lanes left8 = __builtin_shuffle(window, offsets), right8 = __builtin_shuffle(next, offsets);
    std::memcpy(left + t, &left8, sizeof left8);
    std::memcpy(right + t, &right8, sizeof right8);
  }
  for (std::size_t t = scaler.BlockStarts.size() * LaneCount; t < count; ++t) {
    left[t] = source[first[t]];
    right[t] = source[first[t] + 1];
  }
  const auto* __restrict a = reinterpret_cast<const std::uint8_t*>(left);
  const auto* __restrict b = reinterpret_cast<const std::uint8_t*>(right);
  const std::uint16_t* __restrict weights = scaler.ByteWeights.data();
  auto* __restrict out = reinterpret_cast<std::uint8_t*>(to);
  for (std::size_t i = 0; i < 4 * count; ++i) out[i] = Blend(a[i], b[i], weights[i]);
}

CLONED_FOR_WIDE_VECTORS
void BlendRows(const std::uint32_t* upper, const std::uint32_t* lower, std::uint16_t weight, std::uint32_t* to,
               std::size_t pixels) {
  const auto* a = reinterpret_cast<const std::uint8_t*>(upper);
  const auto* b = reinterpret_cast<const std::uint8_t*>(lower);
  auto* out = reinterpret_cast<std::uint8_t*>(to);
  for (std::size_t i = 0; i < 4 * pixels; ++i) out[i] = Blend(a[i], b[i], weight);
}

const std::uint32_t* RowAt(const std::uint32_t* frame, std::ptrdiff_t pitch, std::uint32_t row) {
  return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const std::uint8_t*>(frame) + pitch * row);
}

}  // namespace

void PrepareFrameScaler(FrameScaler& scaler, int fromWidth, int fromHeight, int toWidth, int toHeight) {
  if (scaler.FromWidth == fromWidth && scaler.FromHeight == fromHeight && scaler.ToWidth == toWidth &&
      scaler.ToHeight == toHeight) {
    return;
  }
  scaler = FrameScaler{};
  scaler.FromWidth = fromWidth, scaler.FromHeight = fromHeight, scaler.ToWidth = toWidth, scaler.ToHeight = toHeight;
  scaler.Columns = TapsFor(fromWidth, toWidth);
  scaler.Rows = TapsFor(fromHeight, toHeight);
  for (std::uint16_t weight : scaler.Columns.Weight) scaler.ByteWeights.insert(scaler.ByteWeights.end(), 4, weight);
  const std::vector<std::uint32_t>& first = scaler.Columns.First;
  for (std::size_t t = 0; t + LaneCount <= first.size(); t += LaneCount) {
    bool gathered = first[t + LaneCount - 1] - first[t] < LaneCount;
    scaler.BlockStarts.push_back(gathered ? first[t] : FrameScaler::Scattered);
    for (std::size_t lane = 0; lane < LaneCount; ++lane) {
      scaler.BlockOffsets.push_back(gathered ? first[t + lane] - first[t] : 0);
    }
  }
  scaler.Source.resize(std::size_t(fromWidth) + LaneCount + 1);
  for (auto* row : {&scaler.Upper, &scaler.Lower, &scaler.Left, &scaler.Right}) row->resize(std::size_t(toWidth));
}

// Each source row is scaled across once, however many target rows it feeds: the two last kept.
void ScaleFrame(FrameScaler& scaler, const std::uint32_t* from, std::ptrdiff_t fromPitch, std::uint32_t* to,
                std::ptrdiff_t toPitch) {
  constexpr std::uint32_t None = ~0u;
  std::uint32_t upperRow = None, lowerRow = None;
  const std::size_t width = std::size_t(scaler.ToWidth);
  for (int t = 0; t < scaler.ToHeight; ++t) {
    std::uint32_t first = scaler.Rows.First[std::size_t(t)], second = scaler.Rows.Second[std::size_t(t)];
    if (upperRow != first) {
      if (lowerRow == first) {
        std::swap(scaler.Upper, scaler.Lower);
        lowerRow = None;
      } else {
        ScaleRowAcross(scaler, RowAt(from, fromPitch, first), scaler.Upper.data());
      }
      upperRow = first;
    }
    std::uint16_t weight = scaler.Rows.Weight[std::size_t(t)];
    if (weight != 0 && lowerRow != second) {
      ScaleRowAcross(scaler, RowAt(from, fromPitch, second), scaler.Lower.data());
      lowerRow = second;
    }
    auto* target = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(to) + toPitch * t);
    if (weight == 0) {
      std::memcpy(target, scaler.Upper.data(), width * 4);
    } else {
      BlendRows(scaler.Upper.data(), scaler.Lower.data(), weight, target, width);
    }
  }
}
