// The built-in typeface, DejaVu Sans, as its font file's bytes (made at build time).
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "core headers belong to the platform layer"
#endif

extern const unsigned char BuiltInFont[];
