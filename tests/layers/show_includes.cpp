// Each case includes what the show's code may not; the build must refuse it.
#if defined(INCLUDE_SDL)
#include <SDL2/SDL.h>
#elif defined(INCLUDE_OPENMPT)
#include <libopenmpt/libopenmpt.h>
#elif defined(INCLUDE_TURBOJPEG)
#include <turbojpeg.h>
#elif defined(INCLUDE_DRIVER)
#include "platform/driver.h"
#elif defined(INCLUDE_SDL_DRIVER)
#include "platform/sdl/sdl_driver.h"
#elif defined(INCLUDE_CORE)
#include "platform/core/window_system.h"
#endif

int ShowIncludes() { return 0; }
