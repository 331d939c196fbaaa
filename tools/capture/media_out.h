// Writing a capture: video frames and stereo audio, to .y4m + .wav or through ffmpeg.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FrameRate {
  std::uint32_t Numerator = 60, Denominator = 1;
};

// Parses "60", "59.94"-free forms "60000/1001" or "25"; false when it is not a rate.
bool ParseFrameRate(const std::string& text, FrameRate& rate);

struct MediaOut;

enum class MediaKind { Unknown, Y4m, Mp4, Mkv };
// What `path`'s extension asks for, in either case (.y4m or .Y4M).
MediaKind MediaKindOf(const std::string& path);

// Opens `path` for frames of width x height (both even) at `rate` and audio at `sampleRate`: .y4m
// (and a .wav of the same name, .WAV beside a .Y4M) directly, .mp4 or .mkv through ffmpeg. Null
// with the reason on failure.
MediaOut* MediaOpen(const std::string& path, FrameRate rate, int width, int height, int sampleRate,
                    std::string& error);
// One frame of 0x00RRGGBB pixels, rows `pitch` bytes apart; `repeated` when they are those of
// the frame before. The frame and the audio before it are handed to the system (or to ffmpeg):
// false with the reason when they could not be, ffmpeg's own when it has ended.
bool MediaWriteFrame(MediaOut* out, const std::uint8_t* pixels, int pitch, bool repeated, std::string& error);
// Interleaved stereo samples, written as they are (32-bit float); a failure shows at the next
// MediaWriteFrame or MediaClose.
void MediaWriteAudio(MediaOut* out, const std::vector<float>& samples);
// Finishes the files when `keep`: false with the reason when they could not be finished. A
// capture not kept, or that cannot be finished, leaves no file (ffmpeg is stopped).
bool MediaClose(MediaOut* out, bool keep, std::string& error);
// The header of a stereo 32-bit float WAV of `dataBytes` bytes of samples: RIFF, with room
// kept for 64-bit sizes, while its size fits `riffLimit` (RIFF's 32 bits); else RF64 with them.
// Both are as long, so the header written when the length is known replaces the first one.
std::vector<std::uint8_t> WavHeader(int sampleRate, std::uint64_t dataBytes, std::uint64_t riffLimit = 0xFFFFFFFF);
// Whether ffmpeg can be run.
bool FfmpegAvailable();
