// The pixel loops (the pictures' and the SDL driver's scaling) are compiled for several x86-64
// levels and the loader picks one per CPU; other processors get the one plain build. A cloned
// function is defined before its first use and called only from its own file: clang makes no
// clone of one already called, nor one that other files link to.
#pragma once

#if defined(__x86_64__)
#define CLONED_FOR_WIDE_VECTORS __attribute__((target_clones("default", "arch=x86-64-v3", "arch=x86-64-v4")))
#else
#define CLONED_FOR_WIDE_VECTORS
#endif
