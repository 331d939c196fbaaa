#include "show/menu.h"

void MenuStep() {}
