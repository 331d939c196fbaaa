#include "show/show.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "display/display.h"
#include "display/present.h"
#include "platform/additions.h"
#include "platform/sound.h"
#include "platform/window.h"
#include "show/keys.h"
#include "show/menu.h"
#include "show/pages.h"

ShowValues DefaultShowValues() {
  ShowValues values{.PicturePaths = {std::begin(ShowPicturePaths), std::end(ShowPicturePaths)},
                    .MenuPicturePath = MenuPicturePath,
                    .MusicPath = MusicPath,
                    .Title = "",
                    .FirstMenuEntry = FirstMenuEntry,
                    .LastMenuEntry = LastMenuEntry,
                    .Menu = {.FirstRow = MarkerRow(FirstMenuEntry), .RowStep = MarkerRow(1) - MarkerRow(0),
                             .EntriesPerColumn = LastMenuEntry - FirstMenuEntry + 1, .FirstColumn = MarkerColumn,
                             .ColumnStep = 0, .ColumnsPerPage = 1, .MarkerSize = MarkerSize,
                             .MarkerReach = MarkerReach},
                    .PictureByPattern = false,
                    .DecodesNearTurn = false,
                    .AtScreenSize = false};
  return values;
}

#define SHOW_GLOBAL(type, name, value) type name = value;
#include "globals.def"

namespace {

// A show of one's own: the title page, then each photo once; the menu lists the photos.
ShowValues OwnShowValues(const ShowFiles& files) {
  ShowValues values{.PicturePaths = {""},
                    .MenuPicturePath = "",
                    .MusicPath = files.Music,
                    .Title = files.Title,
                    .FirstMenuEntry = 1,
                    .LastMenuEntry = std::int32_t(files.Pictures.size()),
                    .Menu = {},  // laid out for the frame once its size is known
                    .PictureByPattern = true,
                    .DecodesNearTurn = true,
                    .AtScreenSize = true};
  values.PicturePaths.insert(values.PicturePaths.end(), files.Pictures.begin(), files.Pictures.end());
  return values;
}

// Every picture's decode starts in show order, on the other cores; each Render waits for its
// own. A show of one's own decodes only the first photo now, for its title page.
void LoadPictures() {
  PictureDecode decode = Show.DecodesNearTurn ? PictureDecode::WhenNeeded : PictureDecode::OnAWorker;
  ShowPictures.assign(Show.PicturePaths.size(), nullptr);
  for (std::size_t index = 0; index < ShowPictures.size(); ++index) {
    const std::string& path = Show.PicturePaths[index];
    ShowPictures[index] = path.empty() ? new (std::nothrow) Picture() : new (std::nothrow) Picture(path.c_str(), decode);
  }
  MenuPicture = Show.MenuPicturePath.empty() ? new (std::nothrow) Picture()
                                             : new (std::nothrow) Picture(Show.MenuPicturePath.c_str(), decode);
  MenuPageShown = -1;
  if (Show.MenuPicturePath.empty()) MakeTitlePage();
}

// A screen's size brought within the largest frame, its aspect kept, and to the smallest.
void FitFrameSize(int& width, int& height) {
  double pixels = double(width) * height;
  double shrink = std::min({1.0, double(MaxFrameSide) / width, double(MaxFrameSide) / height,
                            std::sqrt(MaxFramePixels / pixels)});
  width = std::max(MinFrameWidth, int(width * shrink));
  height = std::max(MinFrameHeight, int(height * shrink));
}

// A show of one's own is made at the screen's size, the default layout at its own; the made
// menu is laid out for it.
void SizeTheFrame() {
  int width = DefaultFrameWidth, height = DefaultFrameHeight;
  if (Show.AtScreenSize && GetScreenSize(width, height)) FitFrameSize(width, height);
  if (!SetFrameSize(width, height)) {
    std::fprintf(UserLines(), "picshow: no memory for a frame of %dx%d: the show is made at %dx%d\n", width, height,
                 DefaultFrameWidth, DefaultFrameHeight);
    SetFrameSize(DefaultFrameWidth, DefaultFrameHeight);
  }
  if (Show.AtScreenSize) Show.Menu = OwnMenuLayout();
}

void StartMusic() {
  BASS_Init(-1, MusicOutputRate, 0, GetForegroundWindow());
  MusicHandle = BASS_MusicLoad(0, Show.MusicPath.c_str(), 0, 0, 1);
  BASS_Start();
  BASS_MusicPlayEx(MusicHandle, 0, -1, 1);
}

void AskPatternRowsOnNewOrder(std::uint32_t order) {
  if (std::int32_t(order) == PatternRowsOrder) return;
  PatternRowsOrder = std::int32_t(order);
  PatternRows = GetPatternRows(MusicHandle, order);
}

// A picture fades in at the start of its pattern and out at CueRow(FadeOutRow): a pattern that
// plays for less than this cuts its picture's fade-out short.
constexpr std::uint32_t ShortestWholePatternMs = FadeDuration * CuedPatternRows / (CuedPatternRows - FadeOutRow);

// Once, for the first pattern that played too short for its picture's fades.
void TellOfShortPattern() {
  if (ShortPatternTold || Pace.LastRow <= Pace.FirstRow) return;
  std::uint32_t rows = std::max(Pace.LastRow + 1, PatternRows);  // PatternRows: still the ended pattern's
  std::uint64_t played = std::uint64_t(Pace.LastTime - Pace.FirstTime) * rows / (Pace.LastRow - Pace.FirstRow);
  if (played >= ShortestWholePatternMs) return;
  ShortPatternTold = true;
  std::fprintf(UserLines(), "picshow: %s: a pattern plays for %.1f s, too short for a picture to fade in and out (that takes %.1f s)\n",
               DataFilePath(Show.MusicPath.c_str()).c_str(), double(played) / 1000, ShortestWholePatternMs / 1000.0);
}

// A new pattern: the order changed, or the row fell. Its rows are passed from its start.
std::int32_t PictureOfPattern(std::uint32_t order) {
  if (PatternsPlayed < 0 || order != PatternOrder || CurrentRow < PreviousRow) {
    if (PatternsPlayed >= 0) TellOfShortPattern();
    ++PatternsPlayed;
    PatternOrder = order;
    PreviousRow = 0;
    Pace = {CurrentRow, ShowTime, CurrentRow, ShowTime};
  }
  Pace.LastRow = CurrentRow;
  Pace.LastTime = ShowTime;
  return PatternsPlayed;
}

// A show that decodes near the turn keeps the picture on show and the next one.
void DecodeNearTurn(std::int32_t index) {
  if (!Show.DecodesNearTurn) return;
  if (index > 0) Shown(ShowPictures[index - 1]).Release();
  if (index + 1 < ShowPictureTotal()) Shown(ShowPictures[index + 1]).Prepare();
}

// The picture whose turn it is: the order's, or the pattern's in a show of one's own.
std::int32_t PictureOfPosition(std::uint32_t order) {
  if (!Show.PictureByPattern) return std::int32_t(order);
  std::int32_t before = PatternsPlayed;
  std::int32_t index = PictureOfPattern(order);
  if (index != before) DecodeNearTurn(index);
  return index;
}

// One frame of the timeline; true when the menu takes over from the next frame on.
bool TimelineStep(std::uint32_t order) {
  std::int32_t index = PictureOfPosition(order);
  bool menuTakesOver = index >= ShowPictureTotal();
  if (menuTakesOver) {
    CurrentIndex = Show.FirstMenuEntry;
  } else {
    CurrentIndex = index;
    AskPatternRowsOnNewOrder(order);
    Picture& current = Shown(ShowPictures[CurrentIndex]);
    if (RowPassed(FadeInRow)) current.FadeIn();
    const Composition held = LastRendered;
    const std::uint64_t heldChanges = FrameBufferChanges;
    // Keeps the next picture's fades advancing; the current one overwrites its frame.
    if (RowPassed(CueRow(NextPictureRow)) && CurrentIndex + 1 < ShowPictureTotal()) {
      Shown(ShowPictures[CurrentIndex + 1]).Render();
    }
    if (RowPassed(CueRow(FadeOutRow))) current.FadeOut();
    current.Render();
    // Where the current picture wrote back what the frame held before the next one's render, the
    // frame is the one already on show: its bytes are the same.
    if (held.Intact && LastRendered.Intact && LastRendered.Shown == held.Shown && LastRendered.Level == held.Level) {
      FrameBufferChanges = heldChanges;
    }
  }
  if (KeyPressed(VK_SPACE)) {
    menuTakesOver = true;
    CurrentIndex = Show.FirstMenuEntry;
  }
  if (menuTakesOver) {
    ForgetMenuPresses();  // made for the show, not the menu
    if (Show.DecodesNearTurn) ReleasePictures();
  }
  return menuTakesOver;
}

// For HoldFrameUntilRow: the timeline's frame stands until its next cue, unless a fade runs.
std::uint32_t TimelineStillUntil() {
  bool nextFades = CurrentIndex + 1 < ShowPictureTotal() && Fading(Shown(ShowPictures[CurrentIndex + 1]));
  if (Fading(Shown(ShowPictures[CurrentIndex])) || nextFades) return FrameMayChange;
  std::uint32_t until = FrameStillForOrder;
  for (std::uint32_t cue : {FadeInRow, CueRow(NextPictureRow), CueRow(FadeOutRow)}) {
    if (cue > CurrentRow) until = std::min(until, cue);
  }
  return until;
}

}  // namespace

bool PlaysDefaultLayout(const ShowFiles& files) {
  if (files.Source == ShowFiles::Unlisted) return true;
  if (files.Source != ShowFiles::Folder) return false;
  auto isDefaultName = [](std::string_view name) {
    return name == DataFileName(MenuPicturePath) ||
           std::any_of(std::begin(ShowPicturePaths), std::end(ShowPicturePaths),
                       [&](const char* path) { return name == DataFileName(path); });
  };
  return std::any_of(files.Pictures.begin(), files.Pictures.end(), [&](const std::string& path) {
    std::string_view name = path;
    return isDefaultName(name.substr(name.find_last_of("/\\") + 1));
  });
}

std::int32_t ShowPictureTotal() { return std::int32_t(ShowPictures.size()); }

void ReleasePictures() {
  for (Picture* picture : ShowPictures) Shown(picture).Release();
}

void FreePictures() {
  for (Picture* picture : ShowPictures) delete picture;
  ShowPictures.clear();
  delete MenuPicture;
  MenuPicture = nullptr;
}

bool Fading(const Picture& picture) { return picture.FadeInActive || picture.FadeOutActive; }

Picture& Shown(Picture* slot) {
  if (slot) return *slot;
  static Picture blank("", PictureDecode::WhenNeeded);  // no pixels of its own: it shows BlackFrame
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
  const ShowFiles& files = GetShowFiles();
  Show = PlaysDefaultLayout(files) ? DefaultShowValues() : OwnShowValues(files);
  PatternsPlayed = -1;
  ShortPatternTold = false;
  SizeTheFrame();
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
    HoldFrameUntilRow(menuMode ? MenuStillUntil() : TimelineStillUntil());
    PresentFrame(FrameBuffer, FrameBufferChanges);
  }
}
