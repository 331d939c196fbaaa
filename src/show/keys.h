// Keys as the show reads them: GetAsyncKeyState, once per frame and key.
#pragma once
#include <initializer_list>

#include "platform/additions.h"
#include "platform/window.h"

// Went down since the previous query: one press is one step, however long the key is held.
inline bool KeyPressed(int virtualKey) { return GetAsyncKeyState(virtualKey) & KeyWasPressed; }
// A press, or the desktop's auto-repeat of the held key: a held key steps at the repeat rate.
inline bool KeyStruck(int virtualKey) { return GetAsyncKeyState(virtualKey) & (KeyWasPressed | KeyRepeated); }
// Presses not yet queried are forgotten.
inline void ForgetPresses(std::initializer_list<int> virtualKeys) {
  for (int virtualKey : virtualKeys) GetAsyncKeyState(virtualKey);
}
