// The contract between the page (web/page.js) and the web driver, written once here: the events
// that the page reports, by number (a key with its code, a press with its point as x and y). The
// build writes it out for the page as page-contract.js (page_contract_js.cpp), with the show's
// keys by their KeyboardEvent.code (DriverKeys) and the longest file that the show reads of any
// kind; how much it reads of a given file the page asks the show (picshow_largest_show_file).
#pragma once
#include "platform/driver_events.h"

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
