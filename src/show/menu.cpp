#include "show/menu.h"

#include <algorithm>

#include "display/present.h"
#include "platform/additions.h"
#include "show/keys.h"
#include "show/pages.h"
#include "show/show.h"

namespace {

// Whether the pointer was pressed since the last question, wherever it was.
bool PointerPressed() {
  int x = 0, y = 0;
  return FramePointerPress(x, y);
}
void ForgetPointerPress() { PointerPressed(); }

// Fades `leaving` to black over one second of frames presented here; then `arriving`
// starts its fade-in, which the frame loop shows from the next frame on. A press of the pointer
// made meanwhile is forgotten, so that a double click or tap (full screen on the web page) opens
// or leaves a picture once.
void Transition(Picture& leaving, Picture& arriving) {
  TransitionStart = ShowTime;
  leaving.FadeOut();
  while (ShowTime - TransitionStart < FadeDuration) {
    UpdateShowTime();
    leaving.Render();
    PresentFrame(FrameBuffer, FrameBufferChanges);
  }
  ForgetPointerPress();
  arriving.FadeIn();
}

Picture& ChosenPicture() { return Shown(ShowPictures[CurrentIndex]); }

// Whether the FrameBuffer holds the menu as it would be drawn now: nothing drawn on it since,
// the same page and marker, and the menu at a steady level.
bool FrameHoldsMenu(const Picture& menu, int page, MarkerPoint marker) {
  return MenuDrawn.Changes == FrameBufferChanges && MenuDrawn.Page == page && MenuDrawn.Marker == marker &&
         !Fading(menu);
}

int EntriesPerPage() { return Show.Menu.EntriesPerColumn * Show.Menu.ColumnsPerPage; }
int MenuEntryCount() { return Show.LastMenuEntry - Show.FirstMenuEntry + 1; }
// Left and Right step a column, PageUp and PageDown a page, where the menu has more than one.
bool HasColumns() { return MenuEntryCount() > Show.Menu.EntriesPerColumn; }
bool HasPages() { return MenuEntryCount() > EntriesPerPage(); }

// Up and Down step one entry; Left and Right a column, PageUp and PageDown a page.
void MoveSelection() {
  if (KeyStruck(VK_UP)) --CurrentIndex;
  if (KeyStruck(VK_DOWN)) ++CurrentIndex;
  if (HasColumns()) {
    if (KeyStruck(VK_LEFT)) CurrentIndex -= Show.Menu.EntriesPerColumn;
    if (KeyStruck(VK_RIGHT)) CurrentIndex += Show.Menu.EntriesPerColumn;
  }
  if (HasPages()) {
    if (KeyStruck(VK_PRIOR)) CurrentIndex -= EntriesPerPage();
    if (KeyStruck(VK_NEXT)) CurrentIndex += EntriesPerPage();
  }
  CurrentIndex = std::clamp(CurrentIndex, Show.FirstMenuEntry, Show.LastMenuEntry);
}

// A press on an entry of the page shown marks it and opens it, as Up, Down and Enter would.
bool EntryPressed() {
  int x = 0, y = 0;
  if (!FramePointerPress(x, y)) return false;
  std::int32_t entry = MenuEntryAt(x, y);
  if (entry == NoMenuEntry) return false;
  CurrentIndex = entry;
  return true;
}

void MenuFrame() {
  Picture& menu = Shown(MenuPicture);
  int page = MenuPageOf(CurrentIndex);
  if (Show.MenuPicturePath.empty()) ShowMenuPage(page);
  if (!MenuFadeStarted) {
    menu.FadeIn();
    MenuFadeStarted = 1;
  }
  MarkerPoint marker = MarkerPointOf(CurrentIndex);
  if (!FrameHoldsMenu(menu, page, marker)) {
    menu.Render();
    DrawMarker(marker.Row, marker.Column);
    MenuDrawn = {FrameBufferChanges, page, marker};
  }
  bool pressed = EntryPressed();  // on the page shown, before a key may turn it
  MoveSelection();
  if (!KeyPressed(VK_RETURN) && !pressed) return;
  Viewing = 1;
  if (Show.DecodesNearTurn) ChosenPicture().Prepare();  // decoded while the menu fades out
  Transition(menu, ChosenPicture());
}

void ViewerFrame() {
  Picture& chosen = ChosenPicture();
  chosen.Render();
  // A press anywhere on the picture leads back to the menu, as Enter does: where the picture
  // came from, and what a tap on a phone's picture is expected to do.
  bool pressed = PointerPressed();
  if (!KeyPressed(VK_RETURN) && !pressed) return;
  Viewing = 0;
  Transition(chosen, Shown(MenuPicture));
  if (Show.DecodesNearTurn) chosen.Release();
}

}  // namespace

std::uint32_t MenuStillUntil() {
  bool still = Viewing ? !Fading(ChosenPicture())
                       : FrameHoldsMenu(Shown(MenuPicture), MenuPageOf(CurrentIndex), MarkerPointOf(CurrentIndex));
  return still ? FrameStillForOrder : FrameMayChange;
}

int MenuPageOf(std::int32_t entry) { return (entry - Show.FirstMenuEntry) / EntriesPerPage(); }

MarkerPoint MarkerPointOf(std::int32_t entry) {
  int onPage = (entry - Show.FirstMenuEntry) % EntriesPerPage();
  const MenuLayout& menu = Show.Menu;
  return {menu.FirstRow + menu.RowStep * (onPage % menu.EntriesPerColumn),
          menu.FirstColumn + menu.ColumnStep * (onPage / menu.EntriesPerColumn)};
}

std::int32_t MenuEntryAt(int x, int y) {
  const MenuLayout& menu = Show.Menu;
  // Each entry holds the rows of its step, its marker's row in the middle, across its column:
  // the columns lie ColumnStep apart from the frame's left edge (one column: the whole width).
  int top = menu.FirstRow - menu.RowStep / 2;
  if (y < top) return NoMenuEntry;
  int row = (y - top) / menu.RowStep;
  int column = menu.ColumnStep > 0 ? std::min(x / menu.ColumnStep, menu.ColumnsPerPage - 1) : 0;
  if (row >= menu.EntriesPerColumn) return NoMenuEntry;
  std::int32_t entry =
      Show.FirstMenuEntry + MenuPageOf(CurrentIndex) * EntriesPerPage() + column * menu.EntriesPerColumn + row;
  return entry <= Show.LastMenuEntry ? entry : NoMenuEntry;
}

void ForgetMenuPresses() {
  ForgetPointerPress();
  ForgetPresses({VK_RETURN, VK_UP, VK_DOWN});
  if (HasColumns()) ForgetPresses({VK_LEFT, VK_RIGHT});
  if (HasPages()) ForgetPresses({VK_PRIOR, VK_NEXT});
}

void MenuStep() {
  if (Viewing) ViewerFrame();
  else MenuFrame();
}

void DrawMarker(int row, int column) {
  FrameBufferDrawnOn();
  int size = Show.Menu.MarkerSize, reach = Show.Menu.MarkerReach;
  for (int y = row - reach; y < row - reach + size; ++y) {
    std::fill_n(&FrameBuffer[std::size_t(y) * std::size_t(FrameWidth) + std::size_t(column - reach)], size, MarkerColour);
  }
}
