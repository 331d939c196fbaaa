// One full-screen picture, decoded from a picture file, with its brightness and fades.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "picture/frame_buffer.h"

// Milliseconds of the show clock, written by the frame loop; fades are measured in it.
extern std::uint32_t ShowTime;

constexpr std::uint32_t FullLevel = 256;   // brightness in 256ths: 0 black, 256 as decoded
constexpr std::uint32_t FadeDuration = 1000;  // milliseconds of ShowTime

// A picture's pixels in the FrameBuffer's layout, decoded from its file now, on another core or
// when first needed; every access waits until they are there (an access to pixels not decoded
// decodes them on the spot).
class PicturePixels {
 public:
  PicturePixels() = default;
  PicturePixels(const PicturePixels&) = delete;
  PicturePixels& operator=(const PicturePixels&) = delete;
  ~PicturePixels();

  std::uint32_t* data() { return Ready(); }
  const std::uint32_t* data() const { return Ready(); }
  std::uint32_t& operator[](std::size_t index) { return Ready()[index]; }
  const std::uint32_t& operator[](std::size_t index) const { return Ready()[index]; }
  std::uint32_t* begin() { return Ready(); }
  std::uint32_t* end() { return Ready() + FramePixelCount(); }
  const std::uint32_t* begin() const { return Ready(); }
  const std::uint32_t* end() const { return Ready() + FramePixelCount(); }
  // Whether the pixels take memory: decoded, on their way, or the picture's own.
  bool Held() const { return Store != nullptr; }

 private:
  friend class Picture;
  struct FreePixels {
    void operator()(std::uint32_t* pixels) const;
  };
  std::uint32_t* Ready() const;
  void Decode() const;         // on this thread
  void DecodeOnAWorker() const;  // unless decoded or under way
  void Release();
  static void DecodeWork(void* pixels);

  std::string Path;  // empty for a picture that is not from a file
  mutable std::unique_ptr<std::uint32_t[], FreePixels> Store;
  mutable std::uint64_t Work = 0;  // the decode under way on another core, 0 for none
};

// When a picture's file is decoded.
enum class PictureDecode {
  Now,
  OnAWorker,   // started now on another core; the first access to the pixels waits for it
  WhenNeeded,  // by Prepare, or by the first access to the pixels
};

class Picture {
 public:
  // Decodes the file at `path`: a picture larger than the frame is scaled down to fit with its
  // aspect kept, a smaller one is shown 1:1, either centred on black and turned upright as its
  // Exif orientation says. A missing or undecodable file gives a black picture and one line on
  // stderr; so does a damaged one, shown as far as it decodes. The picture starts at level 0 with no fade running.
  explicit Picture(const char* path, PictureDecode decode = PictureDecode::Now);
  // A black picture, for a slot whose picture could not be made and for the pages the show makes.
  Picture();

  // Starts a fade at the current ShowTime unless one of the same kind is running (one whose
  // time has run out counts as ended; FadeIn ends a fade-out in that state too, which would
  // otherwise decide the level of the fade-in's first render).
  void FadeIn();
  void FadeOut();
  // Advances the running fades from ShowTime and writes the picture at its level into the
  // colour bytes of every FrameBuffer pixel, unless the previous Render wrote the same and
  // nothing has drawn on the FrameBuffer since (see FrameBufferDrawnOn).
  void Render();

  // The show of many photos keeps only the pictures near their turn decoded: Prepare starts
  // decoding the file on another core unless its pixels are there or on their way; Release lets
  // them go (a picture not from a file keeps its own).
  void Prepare();
  void Release();
  // Whoever writes into the pixels of a picture that was rendered before tells it so.
  void Repainted();

  std::uint32_t Level = 0;
  alignas(64) PicturePixels Pixels;  // the picture in the FrameBuffer's layout
  std::uint32_t FadeInStart = 0;
  std::uint32_t FadeOutStart = 0;
  std::uint32_t FadeInActive = 0;
  std::uint32_t FadeOutActive = 0;
};

// What the latest Render composed into the FrameBuffer, and whether the FrameBuffer still holds
// it untouched (a Render that would write the same writes nothing). The capture tool's trace
// reads which picture is shown from it.
struct Composition {
  const Picture* Shown = nullptr;  // null before any Render
  std::uint32_t Level = 0;
  bool Intact = false;
};
extern Composition LastRendered;

// Called by whoever writes into the FrameBuffer other than Picture::Render (the menu's marker,
// tests), so that the next Render writes the whole frame again.
void FrameBufferDrawnOn();

// Writes each colour byte of `pixels` scaled by level/256 into `frame`; byte 3 of every
// frame pixel keeps its value.
void ScalePixels(const std::uint32_t* pixels, std::uint32_t* frame, int count,
                 std::uint32_t level);
