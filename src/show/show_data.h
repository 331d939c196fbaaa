// The show's data: the files it loads and where the menu's entries lie on the menu picture.
// The show, the default-data tool, the tests and the end-to-end test all take these from here.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/additions.h"

constexpr int ShowPictureCount = 13;  // an order of this or more ends the timeline

// Paths as the show opens them; the platform reads "data/" from the data folder.
constexpr const char* ShowPicturePaths[ShowPictureCount] = {
    "data/titel.jpg",
    "data/brannow.jpg",
    "data/tesk-ostrel.jpg",
    "data/vandrel-morrowsong.jpg",
    "data/vandrel-ashcloak.jpg",
    "data/tesk-runelace.jpg",
    "data/vandrel-velvetine.jpg",
    "data/tesk-bramblekin.jpg",
    "data/vandrel-frostember.jpg",
    "data/tesk-quillet.jpg",
    "data/vandrel-sunmantle.jpg",
    "data/tesk-flickwren.jpg",
    "data/vandrel-emberwitch.jpg",
};
constexpr const char* MenuPicturePath = "data/menu.jpg";
constexpr const char* MusicPath = "data/sulvane.mo3";
// A data file's name within its folder, e.g. "titel.jpg".
constexpr std::string_view DataFileName(std::string_view path) { return path.substr(DataFolderPrefix.size()); }

// The menu: entry i (FirstMenuEntry to LastMenuEntry) opens show picture i; its marker is a
// square of MarkerSize pixels, MarkerColour, around the point (MarkerColumn, MarkerRow(i)),
// covering the rows and columns from 3 before to 2 after the point.
constexpr std::int32_t FirstMenuEntry = 2;
constexpr std::int32_t LastMenuEntry = 12;
constexpr int MarkerColumn = 90;
constexpr int MarkerSize = 6;
constexpr int MarkerReach = 3;  // rows and columns of the square before its point
constexpr std::uint32_t MarkerColour = 0x00FFFFBF;
constexpr int MarkerRow(int entry) { return 24 * entry + 20; }

// The menu that a show of one's own photos makes for itself: its captions over this colour.
constexpr std::uint32_t MadeMenuBackground = 0x101820;
