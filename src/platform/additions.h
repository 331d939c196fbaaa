// picshow's own additions to the platform: calls that the window system, surfaces and sound
// library it was designed for do not have.
//
// The error convention of picshow's own interfaces, stated here once: the driver interface
// (driver.h), the module player (music.h), the file reader, the headless controls and the
// tools. A call that can fail returns false, or a null handle; where it takes a
// `std::string& error`, that gets one line for a person saying why, and is left alone on
// success. The platform's Windows-shaped calls keep their own conventions, which each header
// states (nonzero for success, a negative HRESULT for failure).
#pragma once

// Display set-up asks, when one of its steps failed, what the platform knows of why: the
// reason of the latest failure of a window or surface call, or "" when there is none to tell.
const char* GetLastErrorText();
