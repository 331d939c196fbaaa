// Smooth scaling of a frame of 32-bit pixels to the size it is shown at: the SDL driver's
// presentation on a screen or window larger or smaller than the frame (and its test and benchmark).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Where each target row or column samples the source: the two nearest source pixels' indices
// and the second one's weight in 256ths.
struct ScaleTaps {
  std::vector<std::uint32_t> First, Second;
  std::vector<std::uint16_t> Weight;
};

// What ScaleFrame needs for one pair of sizes, made once by PrepareFrameScaler.
struct FrameScaler {
  int FromWidth = 0, FromHeight = 0, ToWidth = 0, ToHeight = 0;
  ScaleTaps Columns, Rows;
  std::vector<std::uint16_t> ByteWeights;   // Columns' weights, one for each byte of a target row
  // Each block of LaneCount target columns: the first source column of those it lies between, or
  // Scattered where they span more than LaneCount, and where each column's pair starts from there.
  static constexpr std::size_t LaneCount = 8;
  static constexpr std::uint32_t Scattered = ~0u;
  typedef std::uint32_t Lanes __attribute__((vector_size(4 * LaneCount)));
  std::vector<std::uint32_t> BlockStarts;
  std::vector<std::uint32_t> BlockOffsets;  // LaneCount for each block
  std::vector<std::uint32_t> Source;        // a source row, its last pixel repeated past its end
  std::vector<std::uint32_t> Upper, Lower;  // two source rows scaled across, for one target row
  std::vector<std::uint32_t> Left, Right;   // the source pixels that a row's target pixels lie between
};

// For scaling from x from to to (each side at least 1 pixel); keeps what it has for the same sizes.
void PrepareFrameScaler(FrameScaler& scaler, int fromWidth, int fromHeight, int toWidth, int toHeight);

// Bilinear scaling with pixel centres aligned (each of the four bytes of a pixel on its own,
// rounded): `to` gets ToWidth x ToHeight pixels from the FromWidth x FromHeight pixels at
// `from`. Pitches are in bytes.
void ScaleFrame(FrameScaler& scaler, const std::uint32_t* from, std::ptrdiff_t fromPitch, std::uint32_t* to,
                std::ptrdiff_t toPitch);
