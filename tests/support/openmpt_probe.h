// libopenmpt as the tests' reference player: loading with its log captured, rendering.
#pragma once
#include <libopenmpt/libopenmpt.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound.h"

struct ModuleDeleter {
  void operator()(openmpt_module* module) const { openmpt_module_destroy(module); }
};
using ModulePtr = std::unique_ptr<openmpt_module, ModuleDeleter>;

struct LoadedModule {
  ModulePtr Module;  // null when libopenmpt refused the file
  std::vector<std::string> Log;
};

LoadedModule LoadModule(const std::vector<std::uint8_t>& file);

constexpr std::int32_t ProbeRate = MusicOutputRate;

// The next `seconds` of mono output at ProbeRate.
std::vector<float> RenderMono(openmpt_module* module, double seconds);
double Rms(const std::vector<float>& frames);
double Peak(const std::vector<float>& frames);
