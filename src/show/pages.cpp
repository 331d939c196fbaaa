#include "show/pages.h"

#include <algorithm>
#include <string>

#include "platform/additions.h"
#include "show/menu.h"

namespace {

constexpr std::uint32_t TitleDimming = 96;  // the first photo under the title, in 256ths
constexpr int TitleSize = 44;
constexpr int TitleMargin = 32;
constexpr std::uint32_t TextColour = 0xF0F0F0;
constexpr std::uint32_t HeadingColour = MarkerColour;

// The made pages' lengths, in pixels of a 640x480 frame (see Scaled); the made menu has the
// default menu's rows of 24 pixels and its marker, the captions right of the marker.
constexpr int MenuTop = 64;
constexpr int MenuRowStep = 24;
constexpr int MenuBottomMargin = 40;  // room for the page line
constexpr int MenuColumns = 2;
constexpr int MenuMarginLeft = 24;
constexpr int CaptionGap = 12;  // from the marker's point to its caption
constexpr int CaptionSize = 16;
constexpr int HeadingSize = 22;
constexpr int HeadingBaseline = 36;
constexpr int PageLineSize = 14;
constexpr int TextDrop = 6;  // from the marker's row to the caption's baseline
constexpr int PageLineDrop = 14;  // from the page line's baseline to the frame's bottom

// A length of the 640x480 layout in the frame at hand: scaled with the frame's height, or with
// its width where that is the narrower side for the layout, and rounded.
int Scaled(int length) {
  bool byWidth = std::int64_t(FrameWidth) * DefaultFrameHeight < std::int64_t(FrameHeight) * DefaultFrameWidth;
  std::int64_t to = byWidth ? FrameWidth : FrameHeight, from = byWidth ? DefaultFrameWidth : DefaultFrameHeight;
  return int((length * to + from / 2) / from);
}

TextCanvas CanvasOf(Picture& picture) { return {picture.Pixels.data(), FrameWidth, FrameHeight, FrameWidth}; }

int CentredLeft(const std::string& text, int size) { return std::max(0, (FrameWidth - TextLineWidth(text, size)) / 2); }

// The largest size up to TitleSize at which the title fits the frame's width.
int TitleSizeFor(const std::string& title) {
  int size = Scaled(TitleSize);
  int smallest = Scaled(CaptionSize), step = Scaled(2);
  while (size > smallest && TextLineWidth(title, size) > FrameWidth - 2 * Scaled(TitleMargin)) size -= step;
  return size;
}

}  // namespace

MenuLayout OwnMenuLayout() {
  int rows = (FrameHeight - Scaled(MenuBottomMargin) - Scaled(MenuTop)) / Scaled(MenuRowStep) + 1;
  return {.FirstRow = Scaled(MenuTop), .RowStep = Scaled(MenuRowStep), .EntriesPerColumn = rows,
          .FirstColumn = Scaled(MenuMarginLeft), .ColumnStep = FrameWidth / MenuColumns, .ColumnsPerPage = MenuColumns,
          .MarkerSize = Scaled(MarkerSize), .MarkerReach = Scaled(MarkerReach)};
}

void MakeTitlePage() {
  Picture* title = ShowPictures[0];
  if (!title || !title->Pixels.Held()) return;
  if (ShowPictureTotal() > 1) {
    Picture& first = Shown(ShowPictures[1]);
    first.Prepare();
    ScalePixels(first.Pixels.data(), title->Pixels.data(), FramePixelCount(), TitleDimming);
  }
  int size = TitleSizeFor(Show.Title);
  DrawTextLine(CanvasOf(*title), CentredLeft(Show.Title, size), FrameHeight / 2 + size / 3,
               FrameWidth - 2 * Scaled(TitleMargin), size, TextColour, Show.Title);
  title->Repainted();
}

void ShowMenuPage(int page) {
  if (page == MenuPageShown || !MenuPicture || !MenuPicture->Pixels.Held()) return;
  MenuPageShown = page;
  std::uint32_t* pixels = MenuPicture->Pixels.data();
  std::fill_n(pixels, FramePixelCount(), MadeMenuBackground);
  TextCanvas canvas = CanvasOf(*MenuPicture);
  const MenuLayout& menu = Show.Menu;
  int margin = Scaled(MenuMarginLeft);
  DrawTextLine(canvas, margin, Scaled(HeadingBaseline), FrameWidth - 2 * margin, Scaled(HeadingSize), HeadingColour,
               Show.Title);
  int perPage = menu.EntriesPerColumn * menu.ColumnsPerPage;
  std::int32_t first = Show.FirstMenuEntry + page * perPage;
  std::int32_t last = std::min(Show.LastMenuEntry, first + perPage - 1);
  int gap = Scaled(CaptionGap);
  int captionWidth = menu.ColumnStep - gap - margin;
  for (std::int32_t entry = first; entry <= last; ++entry) {
    MarkerPoint point = MarkerPointOf(entry);
    std::string caption = GetPictureCaption(Show.PicturePaths[std::size_t(entry)].c_str());
    DrawTextLine(canvas, point.Column + gap, point.Row + Scaled(TextDrop), captionWidth, Scaled(CaptionSize),
                 TextColour, caption);
  }
  int pages = (Show.LastMenuEntry - Show.FirstMenuEntry) / perPage + 1;
  if (pages > 1) {
    std::string line = "page " + std::to_string(page + 1) + " of " + std::to_string(pages);
    int size = Scaled(PageLineSize);
    DrawTextLine(canvas, FrameWidth - margin - TextLineWidth(line, size), FrameHeight - Scaled(PageLineDrop),
                 FrameWidth, size, TextColour, line);
  }
  MenuPicture->Repainted();
}
