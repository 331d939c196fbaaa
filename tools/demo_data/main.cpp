// picshow-demo-data OUTDIR [--force]: writes the default show data into OUTDIR.
#include <cstdio>
#include <string_view>

#include "demo_set.h"

int main(int argc, char** argv) {
  const char* folder = nullptr;
  bool force = false;
  for (int i = 1; i < argc; i++) {
    std::string_view argument = argv[i];
    if (argument == "--force") {
      force = true;
    } else if (folder == nullptr && !argument.starts_with("-")) {
      folder = argv[i];
    } else {
      folder = nullptr;
      break;
    }
  }
  if (folder == nullptr) {
    std::fprintf(stderr, "usage: picshow-demo-data OUTDIR [--force]\n");
    return 2;
  }
  demo::WriteReport report = demo::WriteDemoSet(folder, force);
  if (!report.Error.empty()) {
    std::fprintf(stderr, "picshow-demo-data: %s\n", report.Error.c_str());
    return 1;
  }
  std::printf("picshow-demo-data: %d written, %d kept in %s\n", report.Written, report.Kept, folder);
  return 0;
}
