// Fuzz target: loading a picture from a file of any content, as the show does at start-up.
#include <cstddef>
#include <cstdint>
#include <new>

#include "fuzz_file.h"
#include "picture/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzFile file("jpg");
  // One picture's storage for every input: a fresh 1.2 MB allocation each time would cost more
  // than most inputs' decoding. A Picture has nothing to destroy.
  alignas(Picture) static unsigned char storage[sizeof(Picture)];
  file.Write(data, size);
  new (storage) Picture(file.Path().c_str());
  return 0;
}
