// Writes page-contract.js, the page's copy of page_contract.h, to the standard output. The web
// build runs it (under Node) whenever the header changes, so that the page and the driver agree.
#include <algorithm>
#include <cstdio>

#include "platform/read_file.h"
#include "platform/web/page_contract.h"

int main() {
  std::printf("// The contract between this page and the show, written by the build from\n"
              "// src/platform/web/page_contract.h.\n"
              "'use strict';\n\n"
              "const pageContract = {\n  events: {");
#define PICSHOW_PAGE_EVENT_ENTRY(type, name) std::printf(" %s: %d,", name, int(type));
  PICSHOW_PAGE_EVENTS(PICSHOW_PAGE_EVENT_ENTRY)
#undef PICSHOW_PAGE_EVENT_ENTRY
  std::printf(" },\n  keys: [");
  for (const DriverKey& key : DriverKeys) std::printf(" '%s',", key.WebCode);
  // For scripts/web-page, which leaves longer files out of the page's folder.
  std::printf(" ],\n  largestShowFile: %llu,\n};\n",
              static_cast<unsigned long long>(std::max(MaxPictureFileBytes, MaxModuleFileBytes)));
  return 0;
}
