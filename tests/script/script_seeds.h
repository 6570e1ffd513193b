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
    // Conditions, the pending jump, switch and range select, each taken and not taken.
    ScriptAssembler a;
    a.op(14).V(3).B(1).V(5).T("c1").label("c1").op(23).V(5).B(1).V(3).T("c2").label("c2");
    a.op(15).B(1).V(1).V(0).T("c3").label("c3").op(16).B(2).V(0).V(0).V(4).T("c4").label("c4");
    a.op(17).B(0).V(0).T("c5").label("c5").op(18).B(0).V(9).T("c6").op(24).label("c6");
    a.op(19).B(1).V(0).V(1).T("c7").label("c7").op(25).T("c8").label("c8");
    a.op(22).V(1).B(2).T("s0").T("s1").label("s0").label("s1");
    a.op(30).V(15).B(3).V(10).V(20).V(30).T("r0").T("r1").T("r2").label("r0").label("r1").label("r2");
    a.op(2).V(1);
    add("flow_conditions", 0, 0, a, 4);
  }
  {
    // A call with locals around a gosub, a counting loop, the loop timer.
    ScriptAssembler a;
    a.op(12).T("f").B(4).V(1).V(2).V(3).V(4).op(28).D(3, 0, 10).V(1).V(3).label("loop").op(11).T("g");
    a.op(29).T("loop").op(26).V(20).label("spin").op(27).T("spin").op(4).V(1).op(1).op(2).V(5, 0, 0);
    a.label("f").op(11).T("g").op(13).label("g").op(13);
    add("flow_calls", 0, 0, a, 4);
  }
  {
    // More gosubs than the call stack holds, then a return.
    ScriptAssembler a;
    a.op(28).D(3, 0, 10).V(1).V(200).label("loop").op(11).T("next").label("next").op(29).T("loop").op(13);
    add("flow_call_overflow", 0, 0, a, 2);
  }
  {
    // Music, effects on every channel, the stops and notes, the host messages and the result.
    // (No external program: the seeds test runs beside the test that owns the shared block.)
    ScriptAssembler a;
    a.op(170).V(3).V(1);
    for (uint16_t op = 171; op <= 176; ++op) a.op(op).S("Bom05").V(1).V(0);
    a.op(177).V(3).V(0).op(177).V(-1).V(0).op(178).V(2).V(7).op(8).V(1).V(2).op(7).D(3, 0, 5).V(1).V(2);
    a.op(79).V(6).op(0).S("T").op(9).S("Nowhere");
    add("host_requests", 0, 0, a, 0);
  }
  {
    // Arithmetic, strings, the integer array out to a file and back, the file deleted, waits.
    ScriptAssembler a;
    a.op(36).D(3, 0, 1).V(5).op(39).D(3, 0, 1).V(0).op(44).D(3, 0, 1).V(3).V(-9).op(50).D(3, 0, 3).V(-64);
    a.op(60).X(0, 1).S("12").op(61).X(0, 1).S("3").op(63).D(3, 0, 2).SVar(0, 1).op(64).X(0, 2).V(-1);
    a.op(72).V(4).op(34).D(6, 0, 0).B(4).V(1).V(2).V(3).V(4);
    a.op(73).S("V.BIN").V(0).V(4).V(0).op(74).S("v.bin").V(1).V(2).V(4).op(75).S("V.BIN");
    a.op(54).D(3, 0, 4).op(80).V(5).op(83).V(5).op(84).op(83).V(5).op(85).op(2).V(3, 0, 2);
    add("vars", 0, 0, a, 4);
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
