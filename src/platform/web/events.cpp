// The web driver's events: the page's keys and presses, its visibility and its close requests.
#include <emscripten.h>

#include <string_view>
#include <utility>

#include "platform/web/page_contract.h"
#include "platform/web/web_driver.h"

namespace {

// The next event that the page queued: its type, for a key its KeyboardEvent.code, for a press
// its point.
EM_JS(int, NextPageEvent, (char* code, int size, int* x, int* y), {
  const event = Module.page.nextEvent();
  if (!event) return 0;
  stringToUTF8(event.code || "", code, size);
  HEAP32[x >> 2] = event.x || 0, HEAP32[y >> 2] = event.y || 0;
  return event.type;
});

int VirtualKey(std::string_view code) {
  for (const DriverKey& key : DriverKeys) {
    if (code == key.WebCode) return key.VirtualKey;
  }
  return 0;
}

// The driver's event for a page event; false for one that means nothing here. The canvas's
// pixels are the display mode's.
bool FromPageEvent(int type, std::string_view code, int x, int y, DriverEvent& event) {
  switch (type) {
    case PageKeyDown:
    case PageKeyRepeat: event = {DriverEventType::KeyDown, VirtualKey(code), type == PageKeyRepeat}; break;
    case PageKeyUp: event = {DriverEventType::KeyUp, VirtualKey(code)}; break;
    case PageShown: event = {DriverEventType::FocusGained}; return true;
    case PageHidden: event = {DriverEventType::FocusLost}; return true;
    case PageClose: event = {DriverEventType::CloseRequested}; return true;
    case PagePointerPress: event = {.Type = DriverEventType::PointerPressed, .X = x, .Y = y}; return true;
    default: return false;
  }
  return event.VirtualKey != 0;
}

bool EventDelivered = false;

}  // namespace

bool DriverPollEvent(DriverEvent& event) {
  char code[32];
  int x = 0, y = 0;
  for (int type; (type = NextPageEvent(code, sizeof code, &x, &y)) != NoPageEvent;) {
    if (FromPageEvent(type, code, x, y, event)) return EventDelivered = true;
  }
  return false;
}

bool TakeEventDelivered() { return std::exchange(EventDelivered, false); }
