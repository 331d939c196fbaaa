// Where picshow's own lines for a person go, once for every driver.
#include <cstdio>

#include "platform/additions.h"
#include "platform/driver.h"

namespace {

std::FILE* TheUserLines = nullptr;

}  // namespace

std::FILE* UserLines() { return TheUserLines ? TheUserLines : stderr; }

void SetUserLines(std::FILE* lines) { TheUserLines = lines; }
