// picshow's own additions to the platform: calls that the window system, surfaces and sound
// library it was designed for do not have.
//
// The error convention of picshow's own interfaces, stated here once: the driver interface
// (driver.h), the module player (music.h), the file reader, the headless controls and the
// tools. A call that can fail returns false, or a null handle; where it takes a
// `std::string& error`, that gets one line for a person saying why, and is left alone on
// success. The platform's Windows-shaped calls keep their own conventions, which each header
// states (nonzero for success, a negative HRESULT for failure).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// GetAsyncKeyState's answer, bit by bit. As the window system has it: KeyIsDown while the key is
// down, KeyWasPressed when it went down since the previous query of that key (a press, not the
// held key's auto-repeat). picshow's own: KeyRepeated when the desktop's auto-repeat struck the
// held key since the previous query; a window system without it leaves the bit 0.
constexpr std::uint16_t KeyIsDown = 0x8000;
constexpr std::uint16_t KeyWasPressed = 0x0001;
constexpr std::uint16_t KeyRepeated = 0x0002;

// The menu asks, once per frame, where the pointer was pressed since the previous question: a
// click of its main button or a tap, taken when it is let go, while the show has the focus. True
// with the latest such point in the pixels of the display mode, the surface that the show draws
// into (a driver that shows that surface scaled and framed in black maps the point through its
// scaling; a point beyond the surface lies outside 0 to width - 1, 0 to height - 1); false when
// there was none.
bool GetPointerPress(int& x, int& y);

// The timeline asks, when the order changes, how many rows the pattern at `order` of `music`
// has, to place its cues; 0 when there is no such order. Without a module (handle 0) the
// answer is the silent stand-in's, whose orders have 128 rows.
std::uint32_t GetPatternRows(std::uint32_t music, std::uint32_t order);

// The frame loop says, before it presents a frame, how long the frame stands as it is unless a
// key or the window's focus changes it: until the heard position reaches row `row` of the order
// heard now, leaves that order or falls below its row (FrameStillForOrder: only that), or
// FrameMayChange: it may change at the next refresh (a fade runs). The word holds for that one
// presentation; a platform that draws only changed frames may sleep meanwhile (the web page),
// others pace by the refresh all the same.
constexpr std::uint32_t FrameMayChange = 0;
constexpr std::uint32_t FrameStillForOrder = 0xFFFF'FFFF;
void HoldFrameUntilRow(std::uint32_t row);

// Start-up of a show of one's own asks at what size to make it: the screen's, that is the
// desktop's for the full screen and the window's as it opens for a window, or the size that the
// command line's --size chose. False when no screen answers (display set-up then says why).
bool GetScreenSize(int& width, int& height);
// The largest frame that a show is made at: 3840 pixels a side, and as many pixels as 3840x2160;
// and the smallest.
constexpr int MaxFrameSide = 3840;
constexpr int MaxFramePixels = 3840 * 2160;
constexpr int MinFrameWidth = 320, MinFrameHeight = 240;
// The default layout's frame, which is also the size of a window as it opens and of a screen
// that no one has sized.
constexpr int DefaultFrameWidth = 640, DefaultFrameHeight = 480;

// A frame of a show of one's own takes its memory from AllocateScreenFrame where it can: memory
// of `bytes` that the screen shows as it is, shared with the window system, so that presenting
// a frame needs no copy of it (the back buffer's lock gives this memory itself, where the
// screen's pixel format is the frame's and its size too); page-aligned and zeroed. Null where
// the platform has none (the frame then takes the heap's). FreeScreenFrame gives it back, and
// says false for memory that is not from AllocateScreenFrame.
void* AllocateScreenFrame(std::size_t bytes);
bool FreeScreenFrame(void* memory);

// Every line that picshow writes for a person goes to UserLines(): the standard error that
// picshow started with, also while the system libraries' own lines are kept off descriptor 2
// (see the SDL driver's WithLibraryLinesHidden).
std::FILE* UserLines();

// Display set-up asks, when one of its steps failed, what the platform knows of why: the
// reason of the latest failure of a window or surface call, or "" when there is none to tell.
const char* GetLastErrorText();

// The program names its data files "data/NAME"; the platform reads them from the data folder,
// which is "data" (below the working directory) until the program's main sets another from the
// command line's --data.
constexpr std::string_view DataFolderPrefix = "data/";
constexpr const char* DefaultDataFolder = "data";
void SetDataFolder(const char* folder);
// The path read for one of the program's file names: a "data/" name in the data folder, any
// other as it is. Messages name a file by it, so that a person sees the folder they gave.
std::string DataFilePath(const char* path);

// Picture loading decodes on the other cores: work is taken by one worker for each core, in the
// order it was started. Where the platform has no threads (the web page), work runs when it is
// started. The ticket names the work for the two calls below; it is never 0.
std::uint64_t StartWork(void (*work)(void* context), void* context);
// Returns once the work is done: work that no worker has taken yet goes before all other work.
// Meanwhile Escape and a close request end the program as the message pump would have them do.
void FinishWork(std::uint64_t ticket);
// Forgets work that no worker has taken yet and returns true; work under way is waited for
// (false).
bool DropWork(std::uint64_t ticket);

// The pages that the show makes set lines of text in one built-in anti-aliased typeface, the same
// on every platform. A canvas is `Width` x `Height` pixels of 0x00RRGGBB, rows `Stride` apart.
struct TextCanvas {
  std::uint32_t* Pixels;
  int Width, Height, Stride;
};
// Draws `text` (UTF-8; each byte that is not valid UTF-8 shows as U+FFFD) in letters of `size`
// pixels (the font's height), its baseline on row `baseline`, from column `left`, blended in
// `colour` over the canvas and clipped to it. A text wider than `width` is cut and ends in an
// ellipsis. Returns the width of what was drawn.
int DrawTextLine(const TextCanvas& canvas, int left, int baseline, int width, int size, std::uint32_t colour,
                 std::string_view text);
// The width that DrawTextLine would give `text` without a limit.
int TextLineWidth(std::string_view text, int size);

// Start-up asks which files make the show (chosen by the program's main, show_files.h): the
// default layout's, or a show of one's own photos and module, with the title page's text.
struct ShowFiles {
  // Where the files come from: a folder that could not be listed (the default layout's files are
  // each read as named), a folder's listing, or photos named one by one.
  enum Kind { Unlisted, Folder, Photos } Source = Unlisted;
  std::vector<std::string> Pictures;  // the pictures in show order
  std::string Music;                  // its module; "" for none
  std::string Title;
};
const ShowFiles& GetShowFiles();
// The menu page lists each photo by its caption: the picture's own description (a JPEG's Exif
// ImageDescription, a PNG's text "Description" or else "Title", where it lies before the image
// data near the file's start), else the file's name without its extension. Only the head of
// the file is read, so the captions of a page cost little. A caption comes as one line of valid
// UTF-8 (a name's bytes that are not UTF-8 taken as Latin-1; on Windows from the system's code
// page), cut to a bounded length.
std::string GetPictureCaption(const char* path);
