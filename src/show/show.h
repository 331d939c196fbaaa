// The show: start-up, the frame loop and the timeline that the music drives.
#pragma once
#include <cstdint>

#include "picture/picture.h"
#include "show/show_data.h"

// The rows of an order's pattern at which its picture's cues fall, for the default music's
// patterns of 128 rows; a pattern of another length gets them at the same fractions of it.
constexpr std::uint32_t FadeInRow = 1;
constexpr std::uint32_t NextPictureRow = 48;
constexpr std::uint32_t FadeOutRow = 106;
constexpr std::uint32_t CuedPatternRows = 128;

extern Picture* ShowPictures[ShowPictureCount];  // null where no memory was left for one
extern Picture* MenuPicture;
extern std::uint32_t MusicHandle;
extern std::uint32_t StartTick;
extern std::uint32_t CurrentRow;
extern std::uint32_t PreviousRow;
extern std::int32_t CurrentIndex;  // the order's picture, then the menu's selection
extern std::uint32_t PatternRows;        // rows of the current order's pattern, 0 when unknown
extern std::int32_t PatternRowsOrder;    // the order that PatternRows was asked for; -1 before any

// Sets everything up and runs the frame loop; returns 1 when the display cannot be set up,
// and otherwise never returns (the process ends from the window procedure).
int RunShow();
// Whether `target` lies in the rows passed since the previous frame; a falling row starts
// the range at 0.
int RowPassed(std::uint32_t target);
// Where a cue placed at `row` of a 128-row pattern falls in a pattern of PatternRows rows.
std::uint32_t CueRow(std::uint32_t row);
// ShowTime from the platform clock, as the frame loop and the menu's transitions take it.
void UpdateShowTime();
// The picture of a slot, or a black one for a slot left empty.
Picture& Shown(Picture* slot);
