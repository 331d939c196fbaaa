// Photo-like pictures for the benchmarks: what a camera's photo costs to decode, which flat
// colour does not (it decodes several times faster).
#pragma once
#include <cstdint>
#include <vector>

constexpr int CameraPhotoWidth = 6000, CameraPhotoHeight = 4000;  // 24 megapixels

// RGB pixels, rows top first: gradients under fine grain, so that the file holds about as much
// detail as a photo's (10 MB for 24 megapixels at quality 90 with 4:2:0 sampling). Each `seed`
// gives another grain and another tint.
std::vector<std::uint8_t> PhotoLikePixels(int width, int height, unsigned seed = 7);
