// The menu of pictures and the viewer of the chosen one.
#pragma once

// Called by the frame loop once per frame once the menu has taken over, before the frame
// is presented; composes the menu's or the viewer's frame.
void MenuStep();
