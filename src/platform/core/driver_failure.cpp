// The reason of the latest driver failure, once for every driver.
#include <string>

#include "platform/driver.h"

namespace {

std::string LastError;

}  // namespace

bool DriverFail(const std::string& reason) {
  LastError = reason;
  return false;
}

const char* DriverLastError() { return LastError.c_str(); }
