/*
 * Turns a capture's key script into timed key events. The text is split on ';', and each non-blank
 * entry is trimmed and read as a time, an optional "down:" or "up:" action and a named key. Events
 * are then stably sorted by time. The first bad entry ends parsing with no events and an error
 * giving its number, text and first character.
 */
#include "key_script.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/window.h"

namespace {

struct KeyName {
  const char* name;
  int virtualKey;
};

// Names are matched after lowercasing the input, and several names can share one key.
constexpr KeyName KeyNames[] = {{"space", VK_SPACE}, {"enter", VK_RETURN}, {"return", VK_RETURN},
                                {"up", VK_UP},       {"down", VK_DOWN},    {"escape", VK_ESCAPE},
                                {"esc", VK_ESCAPE},  {"left", VK_LEFT},    {"right", VK_RIGHT},
                                {"pageup", VK_PRIOR}, {"pagedown", VK_NEXT}};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

int VirtualKeyNamed(const std::string& name) {
  for (const KeyName& key : KeyNames) {
    if (Lower(name) == key.name) return key.virtualKey;
  }
  return 0;
}

std::string Trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

// Parses one entry; returns the reason when it is not good.
std::string ParseEntry(const std::string& entry, KeyEvent& event) {
  std::istringstream words(entry);
  std::string time, key, extra;
  words >> time >> key >> extra;
  if (key.empty()) return "expected a time and a key";
  if (!extra.empty()) return "unexpected '" + extra + "'";
  char* end = nullptr;
  event.Seconds = std::strtod(time.c_str(), &end);
  // `*end` rejects trailing text such as "1.5s", and `!(Seconds >= 0)` also rejects NaN.
  if (*end != '\0' || !(event.Seconds >= 0) || event.Seconds > 1e6) return "bad time '" + time + "'";
  event.Action = KeyAction::Press;
  std::size_t colon = key.find(':');
  if (colon != std::string::npos) {
    std::string action = Lower(key.substr(0, colon));
    if (action != "down" && action != "up") return "bad action '" + key.substr(0, colon) + "'";
    event.Action = action == "down" ? KeyAction::Down : KeyAction::Up;
    // For example, "down:down" gives Action Down and key "down", so VirtualKey becomes VK_DOWN.
    key = key.substr(colon + 1);
  }
  event.VirtualKey = VirtualKeyNamed(key);
  // VirtualKeyNamed returns 0 when no name matches, so 0 means the key is unknown.
  if (!event.VirtualKey) return "unknown key '" + key + "'";
  return "";
}

}  // namespace

KeyScript ParseKeyScript(const std::string& text) {
  KeyScript script;
  std::size_t start = 0;
  // `<=` lets a trailing empty entry be visited, so the loop ends after "1 space;" sets start to
  // 9. Blank entries still advance `number`, so error numbers follow the text.
  for (int number = 1; start <= text.size(); ++number) {
    std::size_t end = std::min(text.find(';', start), text.size());
    std::string entry = Trim(text.substr(start, end - start));
    if (!entry.empty()) {
      KeyEvent event{};
      std::string reason = ParseEntry(entry, event);
      if (!reason.empty()) {
        script.Error = "entry " + std::to_string(number) + " (\"" + entry + "\", at character " +
                       std::to_string(start + 1) + "): " + reason;
        script.Events.clear();
        return script;
      }
      script.Events.push_back(event);
    }
    start = end + 1;
  }
  // Because the sort is stable, events at the same time keep their script order, so "5 down:up; 5
  // up:up" still holds the key down before letting it go.
  std::stable_sort(script.Events.begin(), script.Events.end(),
                   [](const KeyEvent& a, const KeyEvent& b) { return a.Seconds < b.Seconds; });
  return script;
}
