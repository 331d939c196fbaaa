// The menu of pictures and the viewer of the chosen one.
#pragma once
#include <cstdint>

#include "show/show_data.h"

extern std::uint32_t Viewing;          // 1 while a chosen picture is shown, 0 in the menu
extern std::uint32_t MenuFadeStarted;  // set by the first menu frame
extern std::uint32_t TransitionStart;  // ShowTime at which the running transition began

// Called by the frame loop once per frame once the menu has taken over, before the frame
// is presented; composes the menu's or the viewer's frame, and on Enter (or a press of the
// pointer on an entry, or on the chosen picture) runs a one-second fade to black that presents
// frames of its own.
void MenuStep();
// The frame loop, once the menu has taken over, for HoldFrameUntilRow: the frame stands for the
// order unless a fade runs or a key moved the marker or the page since it was drawn.
std::uint32_t MenuStillUntil();
// Writes the marker square around (row, column) into the FrameBuffer, unclipped.
void DrawMarker(int row, int column);

// Where the marker of menu entry `entry` is drawn, and on which page of the menu the entry is.
struct MarkerPoint {
  int Row, Column;
  bool operator==(const MarkerPoint&) const = default;
};
MarkerPoint MarkerPointOf(std::int32_t entry);
// The menu frame last drawn: its page and marker, and the FrameBuffer's count of changes after it.
struct MenuDrawing {
  std::uint64_t Changes;
  int Page;
  MarkerPoint Marker;
};
extern MenuDrawing MenuDrawn;
int MenuPageOf(std::int32_t entry);
// The entry of the menu's page shown that a press at (x, y) of the frame opens; NoMenuEntry
// where there is none.
constexpr std::int32_t NoMenuEntry = -1;
std::int32_t MenuEntryAt(int x, int y);
// The hand-over to the menu forgets the presses of the keys and the pointer that the menu reads.
void ForgetMenuPresses();
