// Conversion of frame-buffer rows into the pixel formats of the display's surfaces.
#pragma once
#include <cstddef>
#include <cstdint>

// Converts `count` consecutive 0x00RRGGBB pixels from `source` into `count` pixels of one
// surface format written from `destination` on (any alignment, little-endian, 3-byte pixels
// packed); touches no other memory, and nothing at all when `count` is 0.
using RowConverter = void (*)(const std::uint32_t* source, void* destination, std::uint32_t count);

// Display set-up picks the converter for the primary surface's format; null when unsupported.
// A format whose top byte is alpha (`alphaMask`) gets opaque pixels where a converter writes
// them, else its colours as in the same format without alpha.
RowConverter SelectRowConverter(std::uint32_t bitCount, std::uint32_t redMask, std::uint32_t greenMask,
                                std::uint32_t blueMask, std::uint32_t alphaMask = 0);

// The converter that writes a frame of `frameBytes` (as converted) fastest: `converter` itself,
// or for a frame larger than a core's own caches the same conversion stored past the caches.
// Display set-up asks it once it knows the frame's size.
RowConverter RowConverterForFrame(RowConverter converter, std::size_t frameBytes);

void ConvertRowRgb32(const std::uint32_t* source, void* destination, std::uint32_t count);
void ConvertRowBgr32(const std::uint32_t* source, void* destination, std::uint32_t count);
void ConvertRowBgra32(const std::uint32_t* source, void* destination, std::uint32_t count);
void ConvertRowRgb24(const std::uint32_t* source, void* destination, std::uint32_t count);
void ConvertRowBgr24(const std::uint32_t* source, void* destination, std::uint32_t count);
void ConvertRowRgb565(const std::uint32_t* source, void* destination, std::uint32_t count);
void ConvertRowBgr565(const std::uint32_t* source, void* destination, std::uint32_t count);
void ConvertRowRgb555(const std::uint32_t* source, void* destination, std::uint32_t count);
void ConvertRowBgr555(const std::uint32_t* source, void* destination, std::uint32_t count);
