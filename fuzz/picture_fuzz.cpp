// Fuzz target: loading a picture from a file of any content, as the show does at start-up, and
// reading its description for the menu's caption.
#include <cstddef>
#include <cstdint>

#include "fuzz_file.h"
#include "platform/additions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzFile file;
  file.Write(data, size);
  LoadPicture(file);
  GetPictureCaption(file.Path().c_str());
  return 0;
}
