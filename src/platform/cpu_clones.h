// Per-CPU clones of the pixel loops (the pictures', the display's row converters, the SDL
// driver's scaling and the capture's colour conversion): each is compiled for several x86-64
// levels and the loader picks one per CPU; other processors get the one plain build. A cloned
// function is defined before its first use and called only from its own file: clang makes no
// clone of one already called, nor one that other files link to.
#pragma once

#if defined(__x86_64__)
// For loops that are bound by memory, or that AVX-512 makes slower (24-bit byte shuffles).
#define CLONED_UP_TO_AVX2 __attribute__((target_clones("default", "arch=x86-64-v2", "arch=x86-64-v3")))
// For loops that wider vectors speed up: the 16-bit packing, the fades, the area shrink and the
// scaling, which read the frame as well as the picture (AVX-512 keeps them near a copy's speed).
#define CLONED_FOR_WIDE_VECTORS \
  __attribute__((target_clones("default", "arch=x86-64-v2", "arch=x86-64-v3", "arch=x86-64-v4")))
#else
#define CLONED_UP_TO_AVX2
#define CLONED_FOR_WIDE_VECTORS
#endif
