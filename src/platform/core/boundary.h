// The boundary between the show and the platform layer. Every window-system, surface and
// sound-library call enters through Enter, first thing; a hook, when one is set (the headless
// controls set one for tests and tools), sees the call and its arguments and decides whether it
// goes on, fails, or returns an answer of the hook's. Without a hook a call always goes on.
#pragma once
#ifndef PICSHOW_PLATFORM_INTERNALS
#error "core headers belong to the platform layer"
#endif
#include <cstdint>
#include <functional>
#include <string>

#include "platform/calls.h"

struct CallVerdict {
  enum Kind { Proceed, Fail, Answer } Decision = Proceed;
  std::uint64_t Result = 0;  // for Answer

  bool Decided() const { return Decision != Proceed; }
  // What a decided call returns: the hook's answer, or `failure`.
  template <typename Value>
  Value Or(Value failure) const {
    if constexpr (std::is_integral_v<Value>) {
      if (Decision == Answer) return Value(Result);
    }
    return failure;
  }
};

using PlatformCallHook = std::function<CallVerdict(PlatformCall call, const std::string& text)>;

void SetPlatformCallHook(PlatformCallHook hook);
bool PlatformCallHookSet();
CallVerdict PassToHook(PlatformCall call, const std::string& text);

template <typename... Arguments>
CallVerdict Enter(PlatformCall call, const Arguments&... arguments) {
  if (!PlatformCallHookSet()) return {};
  return PassToHook(call, CallText(call, arguments...));
}
