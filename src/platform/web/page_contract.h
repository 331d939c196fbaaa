// The contract between the page (web/page.js) and the web driver, written once here: the events
// that the page reports, by number (a key with its code, a press with its point as x and y), and
// the show's keys, by the page's KeyboardEvent.code. The build writes it out for the page as
// page-contract.js (page_contract_js.cpp), with the longest file that the show reads of any
// kind; how much it reads of a given file the page asks the show (picshow_largest_show_file).
#pragma once
#include "platform/window.h"

// The page's events (Module.page.nextEvent()), each with the name the page gives it.
#define PICSHOW_PAGE_EVENTS(EVENT)                                                     \
  EVENT(PageKeyDown, "down")       /* a show key went down */                          \
  EVENT(PageKeyRepeat, "repeat")   /* the browser's auto-repeat of a held key */       \
  EVENT(PageKeyUp, "up")           /* a show key went up */                            \
  EVENT(PageShown, "shown")        /* the page's tab came into view */                 \
  EVENT(PageHidden, "hidden")      /* the tab went out of view */                      \
  EVENT(PageClose, "close")        /* the show should end (new files were chosen) */   \
  EVENT(PagePointerPress, "press") /* a click or tap at x, y of the canvas's pixels */

enum PageEventType {
  NoPageEvent,
#define PICSHOW_PAGE_EVENT_TYPE(type, name) type,
  PICSHOW_PAGE_EVENTS(PICSHOW_PAGE_EVENT_TYPE)
#undef PICSHOW_PAGE_EVENT_TYPE
};

// The keys that the show takes, and the virtual key of each.
struct PageKey {
  const char* Code;
  int VirtualKey;
};
constexpr PageKey PageKeys[] = {
    {"Escape", VK_ESCAPE},   {"Space", VK_SPACE},      {"Enter", VK_RETURN},   {"NumpadEnter", VK_RETURN},
    {"ArrowUp", VK_UP},      {"Numpad8", VK_UP},       {"ArrowDown", VK_DOWN}, {"Numpad2", VK_DOWN},
    {"ArrowLeft", VK_LEFT},  {"Numpad4", VK_LEFT},     {"ArrowRight", VK_RIGHT}, {"Numpad6", VK_RIGHT},
    {"PageUp", VK_PRIOR},    {"Numpad9", VK_PRIOR},    {"PageDown", VK_NEXT},  {"Numpad3", VK_NEXT}};
