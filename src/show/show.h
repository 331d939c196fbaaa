// The show: start-up, the frame loop and the timeline that the music drives.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "platform/additions.h"
#include "show/show_data.h"

// The rows of an order's pattern at which its picture's cues fall, for the default music's
// patterns of 128 rows; a pattern of another length gets them at the same fractions of it.
constexpr std::uint32_t FadeInRow = 1;
constexpr std::uint32_t NextPictureRow = 48;
constexpr std::uint32_t FadeOutRow = 106;
constexpr std::uint32_t CuedPatternRows = 128;

// Where the menu's entries lie: entry FirstMenuEntry + k of the show is the k-th of the menu,
// whose entries stand in columns of EntriesPerColumn rows, ColumnsPerPage columns a page; the
// marker of the first entry of a column is at (FirstRow, its column), the next RowStep below.
// The marker is a square of MarkerSize pixels around its point, MarkerReach of them before it.
struct MenuLayout {
  int FirstRow, RowStep, EntriesPerColumn;
  int FirstColumn, ColumnStep, ColumnsPerPage;
  int MarkerSize, MarkerReach;
};

// The show's values, set by start-up: for the default layout the constants of show_data.h, for a
// show made of one's own photos from its files (the title and menu pages made for it).
struct ShowValues {
  std::vector<std::string> PicturePaths;  // in show order; "" for the title page the show makes
  std::string MenuPicturePath;            // "" when the show makes its menu pages
  std::string MusicPath;                  // "" for none: the silent stand-in's pace
  std::string Title;                      // the title page's text
  std::int32_t FirstMenuEntry, LastMenuEntry;
  MenuLayout Menu;
  // Each pattern played shows the next picture, however the module jumps or repeats; else (the
  // default layout) the order is the picture.
  bool PictureByPattern;
  // Pictures are decoded ahead of their turn and let go after it; else all stay from start-up on.
  bool DecodesNearTurn;
  // Made at the screen's size (GetScreenSize); else (the default layout) at 640x480.
  bool AtScreenSize;
};

// The default layout's values: Show's at start, and start-up's choice for the default show.
ShowValues DefaultShowValues();
extern ShowValues Show;  // the default layout's until start-up chooses
extern std::vector<Picture*> ShowPictures;  // one slot a picture; null where no memory was left for one
extern Picture* MenuPicture;
extern std::uint32_t MusicHandle;
extern std::uint32_t StartTick;
extern std::uint32_t CurrentRow;
extern std::uint32_t PreviousRow;
extern std::int32_t CurrentIndex;  // the order's picture, then the menu's selection
extern std::uint32_t PatternRows;        // rows of the current order's pattern, 0 when unknown
extern std::int32_t PatternRowsOrder;    // the order that PatternRows was asked for; -1 before any
extern std::int32_t PatternsPlayed;      // patterns begun since the music started, counting the first as 0
extern std::uint32_t PatternOrder;       // the order of the pattern playing
// The rows of the pattern playing as the frames saw them: the first and the latest, and when.
// Their pace gives the time the pattern plays, also when a frame waited for its picture.
struct PatternPace {
  std::uint32_t FirstRow, FirstTime, LastRow, LastTime;
};
extern PatternPace Pace;
extern bool ShortPatternTold;  // whether a pattern too short for its picture's fades was told of

// Sets everything up and runs the frame loop; returns 1 when the display cannot be set up,
// and otherwise never returns (the process ends from the window procedure).
int RunShow();
// Called by whoever ran the show, once it has ended (the capture tool, the tests): frees the
// pictures that LoadPictures made.
void FreePictures();
// Whether `target` lies in the rows passed since the previous frame; a falling row starts
// the range at 0.
int RowPassed(std::uint32_t target);
// Where a cue placed at `row` of a 128-row pattern falls in a pattern of PatternRows rows.
std::uint32_t CueRow(std::uint32_t row);
// ShowTime from the platform clock, as the frame loop and the menu's transitions take it.
void UpdateShowTime();
// Whether the show's files are the default layout's: a folder that holds any of its pictures by
// name (or that could not be listed) plays it.
bool PlaysDefaultLayout(const ShowFiles& files);
// The number of pictures in the show.
std::int32_t ShowPictureTotal();
// The show of one's own lets every picture's pixels go when the menu takes over.
void ReleasePictures();
// The picture of a slot, or a black one for a slot left empty.
Picture& Shown(Picture* slot);
// Whether a fade of `picture` runs, which changes the frame at every refresh.
bool Fading(const Picture& picture);
