// The platform calls that the show makes, by name, and how a call is written down with its
// arguments: the boundary hook (core/boundary.h) sees each call so, and the headless controls
// (headless.h) record calls and make them fail by these names, for the tests and tools.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/window.h"

#define PICSHOW_PLATFORM_CALLS(CALL)                                                       \
  CALL(LoadLibraryA) CALL(GetProcAddress) CALL(FreeLibrary) CALL(ExitProcess)              \
  CALL(RegisterClassA) CALL(CreateWindowExA) CALL(DefWindowProcA) CALL(SetCursor)          \
  CALL(DestroyWindow) CALL(PeekMessageA) CALL(TranslateMessage) CALL(DispatchMessageA)     \
  CALL(Sleep) CALL(GetAsyncKeyState) CALL(GetPointerPress) CALL(GetTickCount)             \
  CALL(GetForegroundWindow) CALL(GetLastErrorText) CALL(DirectDrawCreate)                  \
  CALL(SetCooperativeLevel)                                                                \
  CALL(SetDisplayMode) CALL(GetDisplayMode) CALL(CreateSurface) CALL(RestoreDisplayMode)   \
  CALL(ReleaseDisplay) CALL(Restore) CALL(Lock) CALL(Unlock) CALL(Flip) CALL(IsLost)       \
  CALL(WaitForVerticalBlank) CALL(GetAttachedSurface) CALL(GetPixelFormat)                 \
  CALL(ReleaseSurface) CALL(GetScreenSize)                                                 \
  CALL(BASS_Init) CALL(BASS_MusicLoad) CALL(BASS_Start) CALL(BASS_MusicPlayEx)             \
  CALL(BASS_ChannelGetPosition) CALL(BASS_Free) CALL(GetPatternRows)

enum class PlatformCall {
#define PICSHOW_CALL_ENUM(name) name,
  PICSHOW_PLATFORM_CALLS(PICSHOW_CALL_ENUM)
#undef PICSHOW_CALL_ENUM
};

const char* PlatformCallName(PlatformCall call);

// An argument written in hexadecimal, as flags are.
struct Hex {
  std::uint64_t Value;
};

std::string CallArgument(Hex value);
std::string CallArgument(const char* text);  // null as "null"
std::string CallArgument(std::string_view text);
std::string CallArgument(HWND window);  // "window" or "null"
std::string CallArgument(std::nullptr_t);
template <typename Number>
  requires std::is_arithmetic_v<Number>
std::string CallArgument(Number value) {
  return std::to_string(value);
}
// Any other pointer: only whether it is there.
template <typename Pointee>
std::string CallArgument(Pointee* pointer) {
  return pointer ? "set" : "null";
}

// "Name(first,second,...)".
template <typename... Arguments>
std::string CallText(PlatformCall call, const Arguments&... arguments) {
  std::string text = PlatformCallName(call);
  text += '(';
  bool first = true;
  ((text += (first ? "" : ","), text += CallArgument(arguments), first = false), ...);
  return text + ')';
}
