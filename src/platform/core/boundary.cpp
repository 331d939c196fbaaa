/*
 * Holds the one process-wide platform-call hook and turns each call's name and arguments into the
 * text that the hook receives.
 */
#include "platform/core/boundary.h"

#include <cstdio>

namespace {

PlatformCallHook& Hook() {
  static PlatformCallHook hook;
  return hook;
}

}  // namespace

const char* PlatformCallName(PlatformCall call) {
  switch (call) {
#define PICSHOW_CALL_NAME(name) \
  case PlatformCall::name:      \
    return #name;
    PICSHOW_PLATFORM_CALLS(PICSHOW_CALL_NAME)
#undef PICSHOW_CALL_NAME
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

std::string CallArgument(Hex value) {
  char text[24];
  // Flags print in uppercase hexadecimal, 255 as 0xFF; 24 bytes hold the longest 64-bit value.
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value.Value));
  return text;
}

std::string CallArgument(const char* text) { return text ? text : "null"; }
std::string CallArgument(std::string_view text) { return std::string(text); }
std::string CallArgument(HWND window) { return window ? "window" : "null"; }
std::string CallArgument(std::nullptr_t) { return "null"; }

void SetPlatformCallHook(PlatformCallHook hook) { Hook() = std::move(hook); }
bool PlatformCallHookSet() { return bool(Hook()); }
// Callers check PlatformCallHookSet first, as Enter does: an empty std::function throws
// bad_function_call.
CallVerdict PassToHook(PlatformCall call, const std::string& text) { return Hook()(call, text); }
