#include "show/show.h"

#include <new>

#include "display/display.h"
#include "display/present.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "show/menu.h"

Picture* ShowPictures[ShowPictureCount];
Picture* MenuPicture;
std::uint32_t MusicHandle;
std::uint32_t StartTick;
std::uint32_t CurrentRow;
std::uint32_t PreviousRow;
std::int32_t CurrentIndex;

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

// One frame of the timeline; true when the menu takes over from the next frame on.
bool TimelineStep(std::uint32_t order) {
  bool menuTakesOver = order >= ShowPictureCount;
  if (menuTakesOver) {
    CurrentIndex = FirstMenuEntry;
  } else {
    CurrentIndex = std::int32_t(order);
    Picture& current = Shown(ShowPictures[CurrentIndex]);
    if (RowPassed(FadeInRow)) current.FadeIn();
    // Keeps the next picture's fades advancing; the current one overwrites its frame.
    if (RowPassed(NextPictureRow) && CurrentIndex + 1 < ShowPictureCount) {
      Shown(ShowPictures[CurrentIndex + 1]).Render();
    }
    if (RowPassed(FadeOutRow)) current.FadeOut();
    current.Render();
  }
  if (GetAsyncKeyState(VK_SPACE)) {
    menuTakesOver = true;
    CurrentIndex = FirstMenuEntry;
    GetAsyncKeyState(VK_RETURN);  // forget an Enter pressed during the show
  }
  return menuTakesOver;
}

}  // namespace

Picture& Shown(Picture* slot) {
  static Picture blank;
  return slot ? *slot : blank;
}

void UpdateShowTime() { ShowTime = GetTickCount() - StartTick; }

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
  GetAsyncKeyState(VK_RETURN);  // forget keys pressed while loading
  GetAsyncKeyState(VK_SPACE);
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
