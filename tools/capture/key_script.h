// Timed key events for a capture, from a script such as "61.5 space; 63 down:down; 64 up:down".
#pragma once
#include <string>
#include <vector>

enum class KeyAction { Press, Down, Up };  // press: down and up again between two frames

struct KeyEvent {
  double Seconds;
  int VirtualKey;
  KeyAction Action;
};

struct KeyScript {
  std::vector<KeyEvent> Events;  // in time order
  std::string Error;             // empty when the script is good; else says where it is not
};

// Entries are separated by ';'. Each is a time in seconds and a key: space, enter, up, down
// or escape, pressed; "down:KEY" holds it down, "up:KEY" lets it go.
KeyScript ParseKeyScript(const std::string& text);
