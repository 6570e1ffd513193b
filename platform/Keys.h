// Key codes of the keyboard-state table: the virtual-key numbers the game was written against.
#pragma once
#include <cstdint>

namespace kiro::vk {

constexpr uint8_t Back = 0x08, Tab = 0x09, Return = 0x0D, Shift = 0x10, Control = 0x11,
                  Menu = 0x12 /* Alt */, Pause = 0x13, Escape = 0x1B, Space = 0x20, Prior = 0x21,
                  Next = 0x22, End = 0x23, Home = 0x24, Left = 0x25, Up = 0x26, Right = 0x27,
                  Down = 0x28, Insert = 0x2D, Delete = 0x2E;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
constexpr uint8_t Numpad0 = 0x60;  // Numpad0 + n for keypad digit n
constexpr uint8_t Multiply = 0x6A, Add = 0x6B, Subtract = 0x6D, Decimal = 0x6E, Divide = 0x6F;
constexpr uint8_t F1 = 0x70;  // F1 + n - 1 for Fn, up to F12
constexpr uint8_t LShift = 0xA0, RShift = 0xA1, LControl = 0xA2, RControl = 0xA3, LMenu = 0xA4,
                  RMenu = 0xA5;

constexpr uint8_t letter(char c) { return static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c); }

// Name used by input scripts and messages ("Return", "Left", "Z", "KP4", "F1"); 0 when unknown.
uint8_t fromName(const char* name);

}  // namespace kiro::vk
