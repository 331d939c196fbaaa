# Cross-compiling for 32-bit Windows with Debian's MinGW-w64 (the posix thread model, for std::thread
# and std::mutex). The third-party libraries come from scripts/windows-deps' sysroot.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)

set(PICSHOW_DEPS_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build/deps/windows" CACHE PATH
  "Where scripts/windows-deps installed the libraries for Windows")
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32 ${PICSHOW_DEPS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${PICSHOW_DEPS_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR} ${PICSHOW_DEPS_SYSROOT}/usr/lib/pkgconfig)

# An entry from GetProcAddress is cast to its real type, as the system's API means it to be.
set(CMAKE_CXX_FLAGS_INIT "-Wno-cast-function-type")

# One self-contained .exe: the C and C++ runtimes and the threads library linked in, no symbols.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -s")
