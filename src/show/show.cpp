#include "show/show.h"

#include <new>

#include "display/display.h"
#include "display/present.h"
#include "platform/additions.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "show/keys.h"
#include "show/menu.h"

Picture* ShowPictures[ShowPictureCount];
Picture* MenuPicture;
std::uint32_t MusicHandle;
std::uint32_t StartTick;
std::uint32_t CurrentRow;
std::uint32_t PreviousRow;
std::int32_t CurrentIndex;
std::uint32_t PatternRows;
std::int32_t PatternRowsOrder = -1;

namespace {

void LoadPictures() {
  for (int index = 0; index < ShowPictureCount; ++index) {
    ShowPictures[index] = new (std::nothrow) Picture(ShowPicturePaths[index]);
  }
  MenuPicture = new (std::nothrow) Picture(MenuPicturePath);
}

void StartMusic() {
  BASS_Init(-1, MusicOutputRate, 0, GetForegroundWindow());
  MusicHandle = BASS_MusicLoad(0, MusicPath, 0, 0, 1);
  BASS_Start();
  BASS_MusicPlayEx(MusicHandle, 0, -1, 1);
}

void AskPatternRowsOnNewOrder(std::uint32_t order) {
  if (std::int32_t(order) == PatternRowsOrder) return;
  PatternRowsOrder = std::int32_t(order);
  PatternRows = GetPatternRows(MusicHandle, order);
}

// One frame of the timeline; true when the menu takes over from the next frame on.
bool TimelineStep(std::uint32_t order) {
  bool menuTakesOver = order >= ShowPictureCount;
  if (menuTakesOver) {
    CurrentIndex = FirstMenuEntry;
  } else {
    CurrentIndex = std::int32_t(order);
    AskPatternRowsOnNewOrder(order);
    Picture& current = Shown(ShowPictures[CurrentIndex]);
    if (RowPassed(FadeInRow)) current.FadeIn();
    // Keeps the next picture's fades advancing; the current one overwrites its frame.
    if (RowPassed(CueRow(NextPictureRow)) && CurrentIndex + 1 < ShowPictureCount) {
      Shown(ShowPictures[CurrentIndex + 1]).Render();
    }
    if (RowPassed(CueRow(FadeOutRow))) current.FadeOut();
    current.Render();
  }
  if (KeyPressed(VK_SPACE)) {
    menuTakesOver = true;
    CurrentIndex = FirstMenuEntry;
  }
  if (menuTakesOver) ForgetPresses({VK_RETURN, VK_UP, VK_DOWN});  // made for the show, not the menu
  return menuTakesOver;
}

}  // namespace

Picture& Shown(Picture* slot) {
  if (slot) return *slot;
  static Picture blank;  // made only when needed: it takes a frame's worth of memory
  return blank;
}

void UpdateShowTime() { ShowTime = GetTickCount() - StartTick; }

std::uint32_t CueRow(std::uint32_t row) {
  std::uint32_t rows = PatternRows ? PatternRows : CuedPatternRows;
  return std::uint32_t(std::uint64_t(row) * rows / CuedPatternRows);
}

int RowPassed(std::uint32_t target) {
  std::uint32_t previous = PreviousRow;
  if (previous > CurrentRow) {  // a new pattern has begun
    PreviousRow = 0;
    previous = 0;
  }
  return previous <= target && target <= CurrentRow;
}

int RunShow() {
  bool menuMode = false;
  if (!InitDisplay(" ", FrameWidth, FrameHeight)) return 1;
  LoadPictures();
  StartMusic();
  ForgetPresses({VK_RETURN, VK_SPACE});  // pressed while loading
  StartTick = GetTickCount();
  for (;;) {
    PreviousRow = CurrentRow;
    UpdateShowTime();
    std::uint32_t position = BASS_ChannelGetPosition(MusicHandle);
    CurrentRow = RowOf(position);
    if (menuMode) MenuStep();
    else menuMode = TimelineStep(OrderOf(position));
    PresentFrame(FrameBuffer);
  }
}
