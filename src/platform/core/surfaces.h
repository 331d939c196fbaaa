// The surfaces' own parts that the rest of the platform layer uses.
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "core headers belong to the platform layer"
#endif
#include "platform/surface.h"

// The entry "DirectDrawCreate" of the module "ddraw.dll".
HRESULT CreateDirectDraw(void* driver, IDirectDraw** object, void* outer);
// The driver said the screen's memory is gone: locks fail until the primary is restored.
void MarkScreenLost();
void ResetSurfaces();
