// The pages that a show of one's own photos gets: a title page over its first photo and the
// menu's pages listing every photo by its caption beside the marker's place.
#pragma once
#include <cstdint>

#include "show/show.h"

extern std::int32_t MenuPageShown;  // the page that MenuPicture holds; -1 before any

// Where the made menu's entries lie, for the frame's size.
MenuLayout OwnMenuLayout();
// Start-up makes ShowPictures[0] the title page: the first photo, dimmed, under Show.Title.
void MakeTitlePage();
// The menu shows `page`: MenuPicture is painted anew unless it holds that page already.
void ShowMenuPage(int page);
