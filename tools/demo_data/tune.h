// "Sulvane", the tune of the default show: one order per picture, then the menu's loop.
#pragma once
#include "mo3_writer.h"

namespace demo {

constexpr int TuneRowsPerOrder = 128;
constexpr int TuneSpeed = 3;
constexpr int TuneTempo = 125;  // a tick of exactly 882 frames at 44.1 kHz; 7.68 s an order
constexpr int TuneMenuOrder = 14;  // first order of the menu's music, where the song loops back to

mo3::Song ComposeSulvane();

}  // namespace demo
