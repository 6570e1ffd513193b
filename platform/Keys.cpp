/*
 * Turns a key name into its key code, ignoring case: first the table of words, then single letters
 * and digits, keypad digits and function keys. A name that fits none of them gives 0.
 */
#include "platform/Keys.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace kiro::vk {

uint8_t fromName(const char* name) {
  struct Named {
    const char* name;
    uint8_t key;
  };
  static const Named kNames[] = {
      {"Return", Return}, {"Enter", Return},   {"Escape", Escape}, {"Esc", Escape},
      {"Space", Space},   {"Left", Left},      {"Right", Right},   {"Up", Up},
      {"Down", Down},     {"Ctrl", Control},   {"Control", Control}, {"Shift", Shift},
      {"Alt", Menu},      {"Tab", Tab},        {"Back", Back},     {"Backspace", Back},
      {"Home", Home},     {"End", End},        {"PageUp", Prior},  {"PageDown", Next},
      {"Insert", Insert}, {"Delete", Delete},  {"Pause", Pause},
  };
  if (!name || !*name) return 0;
  for (const Named& n : kNames)
    if (strcasecmp(n.name, name) == 0) return n.key;
  size_t len = std::strlen(name);
  // A lone "f" is settled here as the letter F and never reaches the function keys. 'z' (0x7A)
  // less 32 is 0x5A; digits are their own codes.
  if (len == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<uint8_t>(c);
    return 0;
  }
  // KP0..KP9: the keypad digits.
  if (len == 3 && strncasecmp(name, "KP", 2) == 0 && name[2] >= '0' && name[2] <= '9')
    return static_cast<uint8_t>(Numpad0 + (name[2] - '0'));
  // F1..F12.
  if ((name[0] == 'F' || name[0] == 'f') && len <= 3) {
    char* end = nullptr;
    long n = std::strtol(name + 1, &end, 10);
    // The whole rest must be a number: "F12" gives 0x70 + 11 = 0x7B, while "F1x" and "F13" give 0.
    if (end && *end == 0 && n >= 1 && n <= 12) return static_cast<uint8_t>(F1 + n - 1);
  }
  return 0;
}

}  // namespace kiro::vk
