#include "show/menu.h"

#include <algorithm>

#include "display/present.h"
#include "show/keys.h"
#include "show/show.h"

std::uint32_t Viewing;
std::uint32_t MenuFadeStarted;
std::uint32_t TransitionStart;

namespace {

// Fades `leaving` to black over one second of frames presented here; then `arriving`
// starts its fade-in, which the frame loop shows from the next frame on.
void Transition(Picture& leaving, Picture& arriving) {
  TransitionStart = ShowTime;
  leaving.FadeOut();
  while (ShowTime - TransitionStart < FadeDuration) {
    UpdateShowTime();
    leaving.Render();
    PresentFrame(FrameBuffer);
  }
  arriving.FadeIn();
}

Picture& ChosenPicture() { return Shown(ShowPictures[CurrentIndex]); }

void MenuFrame() {
  Picture& menu = Shown(MenuPicture);
  if (!MenuFadeStarted) {
    menu.FadeIn();
    MenuFadeStarted = 1;
  }
  menu.Render();
  DrawMarker(MarkerRow(CurrentIndex), MarkerColumn);
  if (KeyStruck(VK_UP)) --CurrentIndex;
  if (KeyStruck(VK_DOWN)) ++CurrentIndex;
  CurrentIndex = std::clamp(CurrentIndex, FirstMenuEntry, LastMenuEntry);
  if (!KeyPressed(VK_RETURN)) return;
  Viewing = 1;
  Transition(menu, ChosenPicture());
}

void ViewerFrame() {
  Picture& chosen = ChosenPicture();
  chosen.Render();
  if (!KeyPressed(VK_RETURN)) return;
  Viewing = 0;
  Transition(chosen, Shown(MenuPicture));
}

}  // namespace

void MenuStep() {
  if (Viewing) ViewerFrame();
  else MenuFrame();
}

void DrawMarker(int row, int column) {
  FrameBufferDrawnOn();
  for (int y = row - MarkerReach; y < row - MarkerReach + MarkerSize; ++y) {
    std::fill_n(&FrameBuffer[y * FrameWidth + column - MarkerReach], MarkerSize, MarkerColour);
  }
}
