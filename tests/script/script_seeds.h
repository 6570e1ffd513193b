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
    // The message window's opcodes, the band up and down, a timed click wait.
    ScriptAssembler a;
    a.op(148).V(0).op(155).S("AB|C#D").op(156).S("E").V(10).op(157).S("x").V(10).V(10);
    a.op(158).S("y").V(1).V(1).V(3).op(159).S("Name").op(160).V(1).V(2).op(149).op(150).V(5);
    a.op(154).op(148).V(0).op(153).V(1).op(152).op(151).op(2).V(0);
    add("message_window", 0, 0, a, 4);
  }
  {
    // Stands: missing names, a slot outside the seven, hide and forget.
    ScriptAssembler a;
    a.op(162).S("S0").V(0).V(100).op(161).S("S1").V(1).V(50).op(163).V(1).op(164).V(0);
    a.op(161).S("S2").V(9).V(0).op(163).V(-1).op(2).V(0);
    add("stands", 0, 0, a, 4);
  }
  {
    // The choice and the list (nothing to draw them with here) and a region menu that times out.
    ScriptAssembler a;
    a.op(166).B(2).D(3, 0, 1).V(0).S("P").S("A").S("B");
    a.op(168).B(3).D(3, 0, 2).V(0).S("a").S("b").S("c");
    a.op(169).D(3, 0, 3).B(1).V(20).V(1).V(0).V(0).V(10).V(10).V(0).V(0).V(10).V(10).op(2).V(3, 0, 3);
    add("menus", 0, 0, a, 4);
  }
  return seeds;
}

}  // namespace kiro::scriptfuzz
