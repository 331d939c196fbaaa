// One full-screen picture, decoded once from a JPEG file, with its brightness and fades.
#pragma once
#include <cstdint>

#include "picture/frame_buffer.h"

// Milliseconds of the show clock, written by the frame loop; fades are measured in it.
extern std::uint32_t ShowTime;

constexpr std::uint32_t FullLevel = 256;   // brightness in 256ths: 0 black, 256 as decoded
constexpr std::uint32_t FadeDuration = 1000;  // milliseconds of ShowTime

class Picture {
 public:
  // Decodes the file at `path`: a picture larger than the frame is scaled down to fit with its
  // aspect kept, a smaller one is shown 1:1, either centred on black and turned upright as its
  // Exif orientation says. A missing or undecodable file gives a black picture and one line on
  // stderr; so does a damaged one, shown as far as it decodes. The picture starts at level 0 with no fade running.
  explicit Picture(const char* path);
  // A black picture, for a slot whose picture could not be made.
  Picture();

  // Starts a fade at the current ShowTime unless one of the same kind is running (one whose
  // time has run out counts as ended).
  void FadeIn();
  void FadeOut();
  // Advances the running fades from ShowTime and writes the picture at its level into the
  // colour bytes of every FrameBuffer pixel, unless the previous Render wrote the same and
  // nothing has drawn on the FrameBuffer since (see FrameBufferDrawnOn).
  void Render();

  std::uint32_t Level = 0;
  alignas(64) std::uint32_t Pixels[FramePixelCount];  // the picture in the FrameBuffer's layout
  std::uint32_t FadeInStart = 0;
  std::uint32_t FadeOutStart = 0;
  std::uint32_t FadeInActive = 0;
  std::uint32_t FadeOutActive = 0;
};

// For the capture tool's trace and the tests, which reset it: the picture that the latest
// Render composed into the FrameBuffer, null before any. The show itself never reads it.
const Picture* LastRenderedPicture();
void ForgetLastRenderedPicture();

// Called by whoever writes into the FrameBuffer other than Picture::Render (the menu's marker,
// tests), so that the next Render writes the whole frame again.
void FrameBufferDrawnOn();

// Writes each colour byte of `pixels` scaled by level/256 into `frame`; byte 3 of every
// frame pixel keeps its value.
void ScalePixels(const std::uint32_t* pixels, std::uint32_t* frame, int count,
                 std::uint32_t level);
