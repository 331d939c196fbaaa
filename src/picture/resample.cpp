#include "picture/resample.h"

#include "platform/cpu_clones.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Which source pixels each target pixel covers along one direction, and how much of each.
struct AreaTaps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<float> weights;  // `span` a target pixel, `count` of them used
  std::uint32_t span;
};

AreaTaps TapsFor(std::uint32_t source, std::uint32_t target) {
  double ratio = double(source) / target;
  AreaTaps taps;
  taps.span = std::uint32_t(std::ceil(ratio)) + 1;
  taps.first.resize(target);
  taps.count.resize(target);
  taps.weights.assign(std::size_t(target) * taps.span, 0.0f);
  for (std::uint32_t o = 0; o < target; ++o) {
    double start = o * ratio;
    double end = std::min(double(source), (o + 1) * ratio);
    auto first = std::min(std::uint32_t(start), source - 1);
    auto last = std::clamp(std::uint32_t(std::ceil(end)), first + 1, std::min(source, first + taps.span));
    taps.first[o] = first;
    taps.count[o] = last - first;
    for (std::uint32_t i = first; i < last; ++i) {
      double covered = std::min(end, i + 1.0) - std::max(start, double(i));
      taps.weights[std::size_t(o) * taps.span + (i - first)] = float(std::max(covered, 0.0) / ratio);
    }
  }
  return taps;
}

// One source row shrunk along its length: blue, green, red floats per target pixel.
void ShrinkRow(const std::uint32_t* row, const AreaTaps& taps, float* out) {
  for (std::size_t o = 0; o < taps.first.size(); ++o) {
    const auto* pixel = reinterpret_cast<const std::uint8_t*>(row + taps.first[o]);
    const float* weight = &taps.weights[o * taps.span];
    float blue = 0, green = 0, red = 0;
    for (std::uint32_t k = 0; k < taps.count[o]; ++k, pixel += 4) {
      blue += weight[k] * pixel[0];
      green += weight[k] * pixel[1];
      red += weight[k] * pixel[2];
    }
    out[3 * o] = blue;
    out[3 * o + 1] = green;
    out[3 * o + 2] = red;
  }
}

// The loops over whole rows, cloned per CPU.
CLONED_FOR_WIDE_VECTORS
void AddWeightedRow(const float* row, float weight, float* sum, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) sum[i] += weight * row[i];
}

// Indexes are size_t in these loops: a 32-bit 3 * x may wrap, which keeps them from vectorising.
CLONED_FOR_WIDE_VECTORS
void PackRow(const float* sum, std::uint32_t* target, std::size_t count) {
  for (std::size_t x = 0; x < count; ++x) {
    auto byte = [&](int channel) { return std::uint32_t(std::min(sum[3 * x + channel] + 0.5f, 255.0f)); };
    target[x] = byte(0) | byte(1) << 8 | byte(2) << 16;
  }
}

}  // namespace

void ShrinkDecoded(const DecodedImage& image, std::uint32_t* target, std::size_t targetStride,
                   std::uint32_t targetWidth, std::uint32_t targetHeight) {
  AreaTaps columns = TapsFor(image.width, targetWidth);
  AreaTaps rows = TapsFor(image.height, targetHeight);
  std::size_t floats = std::size_t(targetWidth) * 3;
  std::vector<float> shrunk(floats), sum(floats);
  std::uint32_t shrunkRow = image.height;  // none yet; a target row shares its first with the one above
  for (std::uint32_t y = 0; y < targetHeight; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (std::uint32_t k = 0; k < rows.count[y]; ++k) {
      if (rows.first[y] + k != shrunkRow) {
        shrunkRow = rows.first[y] + k;
        ShrinkRow(image.pixels + std::size_t(shrunkRow) * image.stride, columns, shrunk.data());
      }
      AddWeightedRow(shrunk.data(), rows.weights[std::size_t(y) * rows.span + k], sum.data(), floats);
    }
    PackRow(sum.data(), target + y * targetStride, targetWidth);
  }
}
