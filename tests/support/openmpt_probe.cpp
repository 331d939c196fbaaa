/*
 * Wraps libopenmpt's C interface for the tests: loading a module from memory with its log kept,
 * pulling mono float output, and measuring its level.
 */
#include "openmpt_probe.h"

#include <algorithm>
#include <cmath>

namespace {

void CollectLog(const char* message, void* user) {
  // The user pointer is the Log vector passed at load; a null message is kept as an empty line.
  static_cast<std::vector<std::string>*>(user)->push_back(message != nullptr ? message : "");
}

}  // namespace

LoadedModule LoadModule(const std::vector<std::uint8_t>& file) {
  LoadedModule loaded;
  int error = 0;
  const char* errorMessage = nullptr;
  loaded.Module.reset(openmpt_module_create_from_memory2(file.data(), file.size(), CollectLog, &loaded.Log, nullptr,
                                                         nullptr, &error, &errorMessage, nullptr));
  if (errorMessage != nullptr) {
    loaded.Log.push_back(errorMessage);
    // The error text belongs to the caller and must go back through libopenmpt's own free.
    openmpt_free_string(errorMessage);
  }
  return loaded;
}

std::vector<float> RenderMono(openmpt_module* module, double seconds) {
  std::vector<float> frames(static_cast<std::size_t>(seconds * ProbeRate));
  std::size_t done = 0;
  while (done < frames.size()) {
    std::size_t read = openmpt_module_read_float_mono(module, ProbeRate, frames.size() - done, frames.data() + done);
    // Reads may come back short; a zero read means the song ended, and the buffer is cut to what
    // arrived.
    if (read == 0) break;
    done += read;
  }
  frames.resize(done);
  return frames;
}

double Rms(const std::vector<float>& frames) {
  double sum = 0;
  for (float frame : frames) sum += static_cast<double>(frame) * frame;
  // An empty buffer gives 0 instead of dividing by zero.
  return frames.empty() ? 0 : std::sqrt(sum / static_cast<double>(frames.size()));
}

double Peak(const std::vector<float>& frames) {
  double peak = 0;
  for (float frame : frames) peak = std::max(peak, static_cast<double>(std::fabs(frame)));
  return peak;
}
