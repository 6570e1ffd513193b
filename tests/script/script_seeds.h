// The input of the script fuzz target and its seeds, made by the assembler. An input is
//   byte 0     options: bit 0 keep the screen, bit 1 resume at the offset below, bit 2 the saved
//              scene had its message window up, bits 3-4 the run mode, bits 5-7 how many stand
//              slots (0, 1, 2, ...) the saved scene lists
//   bytes 1-4  the resume offset (int32)
//   the rest   the script, run under the name "FUZZ"
// tests/script/seeds_test.cpp runs every seed and keeps tests/fuzz/corpus/script in step.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "testkit/ScriptAssembler.h"

namespace kiro::scriptfuzz {

struct Options {
  bool saveScreen = false;
  int32_t resume = 0;
  bool windowVisible = false;
  uint8_t mode = 0;
  int32_t stands = 0;
};

inline Options ParseOptions(const uint8_t* data, size_t size) {
  Options o;
  if (size < 1) return o;
  const uint8_t f = data[0];
  o.saveScreen = f & 1;
  o.windowVisible = f & 4;
  o.mode = static_cast<uint8_t>((f >> 3) & 3);
  o.stands = f >> 5;
  if ((f & 2) && size >= 5)
    o.resume = static_cast<int32_t>(static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8 |
                                    static_cast<uint32_t>(data[3]) << 16 | static_cast<uint32_t>(data[4]) << 24);
  return o;
}

inline constexpr size_t kOptionBytes = 5;

struct Seed {
  std::string name;
  uint8_t options;
  int32_t resume;
  std::vector<uint8_t> script;
  uint8_t code;  // what the run returns
};

inline std::vector<uint8_t> SeedBytes(const Seed& s) {
  std::vector<uint8_t> b{s.options};
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(s.resume) >> (8 * i)));
  b.insert(b.end(), s.script.begin(), s.script.end());
  return b;
}

inline std::vector<Seed> Seeds() {
  using testkit::ScriptAssembler;
  std::vector<Seed> seeds;
  auto add = [&](std::string name, uint8_t options, int32_t resume, const ScriptAssembler& a, uint8_t code) {
    seeds.push_back(Seed{std::move(name), options, resume, a.finish(), code});
  };
  {
    ScriptAssembler a;
    a.op(2).V(7);
    add("end", 0, 0, a, 4);
  }
  {
    ScriptAssembler a;
    a.op(5).op(5).op(3).V(3, 0, 4095);
    add("nop_title", 1, 0, a, 6);
  }
  {
    // A store into every kind, with valid and invalid indexes, then the end.
    ScriptAssembler a;
    for (uint8_t outer = 0; outer <= 7; ++outer)
      for (uint8_t inner : {0, 3, 5}) a.op(35).D(outer, inner, outer * 7).V(3, 2, 5);
    a.op(35).D(3, 3, 5000).V(-1).op(2).V(5, 0, 1);
    add("stores", 0, 0, a, 4);
  }
  {
    ScriptAssembler a;
    a.op(9).S("Nowhere");
    add("chain_missing", 0, 0, a, 0);
  }
  {
    ScriptAssembler a;
    a.op(9).SVar(0, 600);
    add("chain_out_of_range_string", 0, 0, a, 0);
  }
  {
    ScriptAssembler a(ScriptAssembler::Header{24, 1, 0x3C});
    a.op(9).S("EvX");
    add("chain_scrambled", 0, 0, a, 0);
  }
  {
    ScriptAssembler a;
    a.op(20);
    const int32_t resume = a.here();
    a.op(35).D(5, 0, 0).V(1).op(2).V(5, 0, 0);
    add("resume_window_two_stands", 2 | 4 | (2 << 5), resume, a, 4);
  }
  {
    ScriptAssembler a;
    a.op(5);
    add("runs_off_the_end", 0, 0, a, 2);
  }
  {
    ScriptAssembler a;
    a.op(20).op(2).V(0);
    add("unassigned", 3 << 3, 0, a, 2);
  }
  {
    ScriptAssembler a;
    a.claimFirstOffset(1 << 20).op(2).V(0);
    add("start_outside", 0, 0, a, 2);
  }
  {
    // The picture opcodes over slots in and out of their ranges, with short transitions.
    ScriptAssembler a;
    auto op = [&a](uint16_t n, std::initializer_list<int32_t> values) {
      a.op(n);
      for (int32_t v : values) a.V(v);
    };
    op(88, {});
    op(92, {10, 10, 50, 40, 0xFF, 8, 16, 1});
    op(117, {0, 0, 64, 48, 1});
    op(117, {-8, -8, 32, 32, 50});
    op(104, {4, 4, 20, 20, 0xFF00});
    op(105, {2, 2, 10, 10, 0xFF, 1});
    op(107, {0, 0, 64, 48, 30, 1});
    op(111, {0, 0, 64, 48, 1});
    op(113, {0, 0, 64, 48, 4, 1});
    op(115, {0, 0, 64, 48, 40, 0, 1});
    op(109, {0, 0, 60, 40, 3, 1});
    op(121, {20, 20, 4, 8, 1, 1});
    op(123, {0, 0, 8, 8, 30, 30, 22, 4, 1, 57});
    op(126, {5, 5, 0, 0, 30, 30, 1});
    op(127, {10, 10, 0, 0, 0, 1, 1});
    op(129, {-10, 100, 0, 0, 64, 48, 1});
    op(133, {1, 3, 3, 0, 0, 40, 40, 1});
    op(135, {1, 3, 3, 0, 0, 40, 40, 100, 49});
    op(120, {1});
    op(120, {52});
    op(89, {});
    op(145, {8, 4, 10, 30});
    op(146, {1, 0xFFFFFF});
    op(91, {3});
    op(147, {});
    a.op(2).V(0);
    add("picture_ops", 0, 0, a, 4);
  }
  {
    // Sprites made from the screen, shown in every mode, moved, hidden and freed.
    ScriptAssembler a;
    auto op = [&a](uint16_t n, std::initializer_list<int32_t> values) {
      a.op(n);
      for (int32_t v : values) a.V(v);
    };
    op(117, {0, 0, 40, 20, 0});
    op(95, {0, 40, 0});
    op(96, {0, 5, 5, 20, 10, 20, 255});
    op(96, {0, 0, 0, 10, 10, 10, 256});
    a.op(94).S("Missing").V(10).V(1);
    for (int32_t m = 0; m < 4; ++m) op(98, {m * 30, 60, m, m == 0 ? 0 : 255});
    op(100, {});
    op(98, {-20, 100, 1, 0});
    op(100, {});
    op(99, {-1});
    op(100, {});
    op(97, {0});
    a.op(2).V(0);
    add("sprites", 0, 0, a, 4);
  }
  return seeds;
}

}  // namespace kiro::scriptfuzz
