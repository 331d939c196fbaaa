/*
 * Windows entry point: runs the show and returns RunShow's exit code.
 */
#include "platform/window.h"
#include "show/show.h"

// WinMain's arguments go unused, since RunShow gets its files from GetShowFiles.
int WINAPI WinMain(HINSTANCE, HINSTANCE, char*, int) { return RunShow(); }
