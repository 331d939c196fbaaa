#include "platform/window.h"
#include "show/show.h"

int WinMain(void*, void*, char*, int) { return RunShow(); }
