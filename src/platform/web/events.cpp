// The web driver's events: the page's keys, its visibility and its close requests.
#include <emscripten.h>

#include <string_view>

#include "platform/web/page_contract.h"
#include "platform/web/web_driver.h"

namespace {

// The next event that the page queued: its type, and for a key its KeyboardEvent.code.
EM_JS(int, NextPageEvent, (char* code, int size), {
  const event = Module.page.nextEvent();
  if (!event) return 0;
  stringToUTF8(event.code || "", code, size);
  return event.type;
});

int VirtualKey(std::string_view code) {
  for (const PageKey& key : PageKeys) {
    if (code == key.Code) return key.VirtualKey;
  }
  return 0;
}

// The driver's event for a page event; false for one that means nothing here.
bool FromPageEvent(int type, std::string_view code, DriverEvent& event) {
  switch (type) {
    case PageKeyDown:
    case PageKeyRepeat: event = {DriverEventType::KeyDown, VirtualKey(code), type == PageKeyRepeat}; break;
    case PageKeyUp: event = {DriverEventType::KeyUp, VirtualKey(code)}; break;
    case PageShown: event = {DriverEventType::FocusGained}; return true;
    case PageHidden: event = {DriverEventType::FocusLost}; return true;
    case PageClose: event = {DriverEventType::CloseRequested}; return true;
    default: return false;
  }
  return event.VirtualKey != 0;
}

}  // namespace

bool DriverPollEvent(DriverEvent& event) {
  char code[32];
  for (int type; (type = NextPageEvent(code, sizeof code)) != NoPageEvent;) {
    if (FromPageEvent(type, code, event)) return true;
  }
  return false;
}
