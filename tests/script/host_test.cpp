// Requests to the main window: music and effects with their marks in SENames and SEPending,
// the host call, post and note, the script's result; and the external program, started from
// the game folder without a shell while the shared block exists.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "script_fixture.h"

namespace kiro::scripttest {
namespace {

enum : uint16_t {
  kOpRunProgram = 6,
  kOpCallHost = 7,
  kOpPostHost = 8,
  kOpSetResult = 79,
  kOpPlayMusic = 170,
  kOpStopEffect = 177,
  kOpEffectNote = 178,
};

// The test window, answering what `reply` says and noting whether each message came while a
// pump dispatched it (posted) or straight from the engine (sent).
class ReplyWindow : public Window {
 public:
  using Window::Window;
  intptr_t message(uint32_t msg, intptr_t w, intptr_t l) override {
    Window::message(msg, w, l);
    posted.push_back(Application::instance().depth() > 0);
    return reply ? reply(msg, w, l) : 0;
  }
  // Whether the k-th message of this number was posted.
  bool wasPosted(uint32_t msg, size_t k = 0) const {
    for (size_t i = 0; i < received.size(); ++i)
      if (received[i].msg == msg && k-- == 0) return posted[i];
    ADD_FAILURE() << "no message " << msg;
    return false;
  }
  // The messages of this number other than the stop of all effects at the start and the end
  // of every run.
  std::vector<Received> requests(uint32_t msg) const {
    std::vector<Received> r;
    for (const Received& m : of(msg))
      if (!(msg == UM_PLAY_SE && m.wParam == -1 && m.lParam == -1)) r.push_back(m);
    return r;
  }
  std::vector<bool> posted;
  std::function<intptr_t(uint32_t, intptr_t, intptr_t)> reply;
};

class HostTest : public ScriptTest {
 protected:
  HostTest() : host(h) {
    host.back = back.get();
    h.setHandler(&host);
  }
  // What SENames and SEPending hold, as probe 0 sees them.
  struct Marks {
    std::array<std::string, kSEChannels> names;
    std::array<bool, kSEChannels> pending{};
  };
  void watchMarks() {
    probe(0, [this](TDoEvent&) {
      for (int32_t c = 0; c < kSEChannels; ++c) {
        marks.names[c] = SENames[c];
        marks.pending[c] = SEPending[c];
      }
      return kGoOn;
    });
  }
  // Probe 1 puts a name on every channel and clears the marks (a run empties them at its start).
  void presetMarks() {
    probe(1, [](TDoEvent&) {
      for (int32_t c = 0; c < kSEChannels; ++c) {
        SENames[c] = "E" + std::to_string(c);
        SEPending[c] = false;
      }
      return kGoOn;
    });
  }
  ReplyWindow host;
  Marks marks;
};

// ---------------------------------------------------------------------------------------------
// Effects

struct EffectCase {
  uint16_t op;
  int32_t channel;
};

class PlayEffectTest : public HostTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(PlayEffectTest, StoresTheNameForItsChannelAndPostsTheFlags) {
  const int32_t c = GetParam().channel;
  watchMarks();
  ScriptAssembler a;
  a.op(GetParam().op).S("Bom05").V(1).V(1).op(kProbeOps[0]);
  a.op(GetParam().op).S("Bom06").V(1).V(0).op(GetParam().op).SVar(0, 4).V(0).V(1);
  a.op(kOpEnd).V(0);
  stringVars[4] = "Var";
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(marks.names[c], "Bom05");
  EXPECT_TRUE(marks.pending[c]);
  for (int32_t k = 0; k < kSEChannels; ++k)
    if (k != c) {
      EXPECT_FALSE(marks.pending[k]) << k;
    }
  const std::vector<Received> r = host.requests(UM_PLAY_SE);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].wParam, 257);
  EXPECT_EQ(r[1].wParam, 256);
  EXPECT_EQ(r[2].wParam, 1);
  for (const Received& m : r) EXPECT_EQ(m.lParam, c);
  EXPECT_TRUE(host.wasPosted(UM_PLAY_SE, 1));
}

TEST_P(PlayEffectTest, SkippingStopsTheChannelInstead) {
  const int32_t c = GetParam().channel;
  watchMarks();
  GameFlags->SetOn(gf::Ctrl);
  ScriptAssembler a;
  a.op(GetParam().op).S("Bom05").V(1).V(0).op(kProbeOps[0]).op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(marks.names[c], "");
  EXPECT_TRUE(marks.pending[c]);
  const std::vector<Received> r = host.requests(UM_PLAY_SE);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].wParam, 1);
  EXPECT_EQ(r[0].lParam, c);
}

// loop x 256 + force is formed without overflow whatever the values (the handler reads its bits
// 0 and 8, which are those of the 32-bit sum).
TEST_F(HostTest, EffectFlagsOfAnyValuesAreFormedWithoutOverflow) {
  ScriptAssembler a;
  a.op(172).S("Bom05").V(INT32_MAX).V(INT32_MAX).op(172).S("Bom05").V(INT32_MIN).V(-1).op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  const std::vector<Received> r = host.requests(UM_PLAY_SE);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].wParam, int64_t{INT32_MAX} * 256 + INT32_MAX);
  EXPECT_EQ(r[1].wParam, int64_t{INT32_MIN} * 256 - 1);
}

void PrintTo(const EffectCase& c, std::ostream* os) { *os << "opcode " << c.op << ", channel " << c.channel; }
INSTANTIATE_TEST_SUITE_P(Channels, PlayEffectTest,
                         ::testing::Values(EffectCase{171, 5}, EffectCase{172, 1}, EffectCase{173, 2},
                                           EffectCase{174, 3}, EffectCase{175, 4}, EffectCase{176, 6}),
                         [](const ::testing::TestParamInfo<EffectCase>& i) {
                           return "Opcode" + std::to_string(i.param.op) + "Channel" + std::to_string(i.param.channel);
                         });

struct StopCase {
  const char* name;
  int32_t c, w;
  bool oneChannel;
};

class StopEffectTest : public HostTest, public ::testing::WithParamInterface<StopCase> {};

// One effect channel: its name emptied and its mark set. Anything else (all channels, the music
// channel, numbers the handler ignores): every effect channel marked, no name touched.
TEST_P(StopEffectTest, MarksAndPosts) {
  const StopCase& s = GetParam();
  presetMarks();
  watchMarks();
  ScriptAssembler a;
  a.op(kProbeOps[1]).op(kOpStopEffect).V(s.c).V(s.w).op(kProbeOps[0]).op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  for (int32_t k = 0; k < kSEChannels; ++k) {
    const bool stopped = s.oneChannel && k == s.c;
    EXPECT_EQ(marks.names[k], stopped ? "" : "E" + std::to_string(k)) << k;
    EXPECT_EQ(marks.pending[k], s.oneChannel ? stopped : k != 0) << k;
  }
  const std::vector<Received> r = host.requests(UM_PLAY_SE);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].wParam, s.w);
  EXPECT_EQ(r[0].lParam, s.c);
}

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Table, StopEffectTest,
                         ::testing::Values(StopCase{"One", 3, 0, true}, StopCase{"First", 1, 256, true},
                                           StopCase{"Last", 6, 1, true}, StopCase{"All", -1, 5, false},
                                           StopCase{"Music", 0, 0, false}, StopCase{"Seven", 7, 0, false},
                                           StopCase{"Large", 1000, 2, false}),
                         [](const ::testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

TEST_F(HostTest, EffectNoteMarksAValidChannelAndPostsItsTwoValues) {
  presetMarks();
  watchMarks();
  for (const int32_t channel : {0, 2, 6, 7, -1}) {
    host.received.clear();
    host.posted.clear();
    ScriptAssembler a;
    a.op(kProbeOps[1]).op(kOpEffectNote).V(channel).V(99).op(kProbeOps[0]).op(kOpEnd).V(0);
    EXPECT_EQ(runScript(a), erEnded);
    for (int32_t k = 0; k < kSEChannels; ++k) {
      EXPECT_EQ(marks.pending[k], k == channel) << channel << " " << k;
      EXPECT_EQ(marks.names[k], "E" + std::to_string(k));
    }
    const std::vector<Received> r = host.of(UM_SCRIPT_NOTE);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].wParam, channel);
    EXPECT_EQ(r[0].lParam, 99);
    EXPECT_TRUE(host.wasPosted(UM_SCRIPT_NOTE));
  }
}

// ---------------------------------------------------------------------------------------------
// Music

struct MusicCase {
  int32_t n, flags;
  int32_t loop;
};

class PlayMusicTest : public HostTest, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(PlayMusicTest, RecordsTheRequestAndPostsIt) {
  const MusicCase& m = GetParam();
  scriptVars[3] = m.flags;
  ScriptAssembler a;
  a.op(kOpPlayMusic).V(m.n).V(3, 0, 3).op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  // The music outlives the script: the record keeps the request for a story save.
  EXPECT_EQ(info.BGMNumber, m.n);
  EXPECT_EQ(info.BGMLoop, m.loop);
  EXPECT_TRUE(SEPending[0]);
  EXPECT_EQ(engine().Regs[3], m.n);
  EXPECT_EQ(engine().Regs[4], m.flags);
  const std::vector<Received> r = host.of(UM_PLAY_BGM);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].wParam, m.n);
  EXPECT_EQ(r[0].lParam, m.flags);
  EXPECT_TRUE(host.wasPosted(UM_PLAY_BGM));
}

void PrintTo(const MusicCase& c, std::ostream* os) {
  *os << "music " << c.n << ", flags " << c.flags << ", loop " << c.loop;
}
INSTANTIATE_TEST_SUITE_P(Table, PlayMusicTest,
                         ::testing::Values(MusicCase{5, 1, -1}, MusicCase{0, 0, 0}, MusicCase{7, 2, 0},
                                           MusicCase{24, 3, -1}, MusicCase{-4, -1, -1}),
                         [](const ::testing::TestParamInfo<MusicCase>& i) {
                           const int64_t n = i.param.n;
                           return "Music" + (n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n));
                         });

// ---------------------------------------------------------------------------------------------
// Host messages and the result

TEST_F(HostTest, CallHostStoresTheReplyAndPutsTheScreenBack) {
  back->Clear(0x808080);
  host.reply = [this](uint32_t msg, intptr_t, intptr_t) -> intptr_t {
    if (msg != UM_SCRIPT_CALL) return 0;
    back->FillRect(back->BoundsRect(), 0x0000FF);
    return 42;
  };
  ScriptAssembler a;
  a.op(kOpCallHost).D(3, 0, 5).V(1).V(2).op(kOpCallHost).D(3, 0, 5000).V(3).V(4).op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[5], 42);
  const std::vector<Received> r = host.of(UM_SCRIPT_CALL);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].wParam, 2);
  EXPECT_EQ(r[0].lParam, 1);
  EXPECT_EQ(r[1].wParam, 4);
  EXPECT_FALSE(host.wasPosted(UM_SCRIPT_CALL));
  EXPECT_EQ(backAt(320, 240), 0x808080u);
  EXPECT_EQ(windowAt(320, 240), 0x808080u);  // drawn back with a repaint
  EXPECT_EQ(info.ResumePoint, -1);
}

TEST_F(HostTest, CallHostStoresZeroFromAWindowThatDoesNotAnswer) {
  scriptVars[5] = 9;
  ScriptAssembler a;
  a.op(kOpCallHost).D(3, 0, 5).V(1).V(2).op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  EXPECT_EQ(scriptVars[5], 0);
}

TEST_F(HostTest, PostHostPostsTheSecondValueAsWParam) {
  ScriptAssembler a;
  a.op(kOpPostHost).V(1).V(2).op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erEnded);
  const std::vector<Received> r = host.of(UM_SCRIPT_POST);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].wParam, 2);
  EXPECT_EQ(r[0].lParam, 1);
  EXPECT_TRUE(host.wasPosted(UM_SCRIPT_POST));
}

// The result of a script that ends without opEnd: here by chaining to a script that is missing.
TEST_F(HostTest, SetResultIsSentAndBecomesTheScriptsResult) {
  ScriptAssembler a;
  a.op(kOpSetResult).V(3, 0, 8).op(kOpChain).S("Nowhere");
  scriptVars[8] = 9;
  EXPECT_EQ(runScript(a), erNotFound);
  EXPECT_EQ(scriptVars[4095], 9);
  const std::vector<Received> r = host.of(UM_SCRIPT_RESULT);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].wParam, 9);
  EXPECT_EQ(r[0].lParam, 0);
  EXPECT_FALSE(host.wasPosted(UM_SCRIPT_RESULT));
}

// ---------------------------------------------------------------------------------------------
// The external program

namespace fs = std::filesystem;

constexpr const char* kShm = "/dev/shm/EVDATACRUMPET";

// A program that writes its arguments, whether the shared block exists and its current folder
// to out.txt beside itself (after a pause, so that an engine that did not wait would not find
// it), and exits with 3.
const std::string kTool =
    "#!/bin/sh\n"
    "sleep 0.1\n"
    "out=\"$(dirname \"$0\")/out.txt\"\n"
    "{ for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
    "  if [ -e /dev/shm/EVDATACRUMPET ]; then echo shm; else echo noshm; fi\n"
    "  pwd; } > \"$out.tmp\"\n"
    "mv \"$out.tmp\" \"$out\"\n"
    "exit 3\n";

class RunProgramTest : public HostTest {
 protected:
  RunProgramTest() : oldAppDir(AppDir), cd(work.path()) { AppDir = game.path() + "/"; }
  ~RunProgramTest() override { AppDir = oldAppDir; }

  // Writes the tool at `rel` (UTF-8, '/' between folders) in the game folder.
  std::string tool(const std::string& rel, bool executable = true) {
    const fs::path p = fs::path(game.path()) / rel;
    fs::create_directories(p.parent_path());
    testkit::WriteFileBytes(p.string(), std::vector<uint8_t>(kTool.begin(), kTool.end()));
    ::chmod(p.c_str(), executable ? 0755 : 0644);
    return p.parent_path().string();
  }
  // Runs opRunProgram with the command line, then marks ScriptVars[1]; out.txt as probe 0 finds
  // it right after the opcode.
  std::string runProgram(const std::string& commandLine, const std::string& outDir) {
    std::string found = "(none)";
    probe(0, [&](TDoEvent&) {
      if (atProbe) atProbe();
      const std::string f = outDir + "/out.txt";
      if (fs::exists(f)) found = testkit::ReadFileText(f);
      return kGoOn;
    });
    ScriptAssembler a;
    a.op(kOpRunProgram).S(commandLine).op(kProbeOps[0]).op(kOpLet).D(3, 0, 1).V(1).op(kOpEnd).V(0);
    scriptVars[1] = 0;
    EXPECT_EQ(runScript(a), erEnded);
    EXPECT_EQ(scriptVars[1], 1);
    EXPECT_EQ(info.ResumePoint, -1);
    return found;
  }

  std::function<void()> atProbe;
  std::string oldAppDir;

 public:
  testkit::TempDir game{"game"};
  testkit::TempDir work{"work"};  // the current folder, not the game's
  testkit::CurrentDirGuard cd;
};

struct ProgramCase {
  const char* name;
  std::string commandLine;  // CP932
  std::string file;         // where the tool lies in the game folder (UTF-8)
  std::string args;         // as the tool prints them
};

const ProgramCase kStarted[] = {
    {"Plain", "tool.sh", "tool.sh", ""},
    {"AnyCase", "TOOL.SH a", "tool.sh", "[a]\n"},
    {"InAFolder", "Bin\\Tool.sh", "bin/tool.sh", ""},
    {"ForwardSlash", "bin/tool.sh", "bin/tool.sh", ""},
    // ソ is 83 5C: its second byte is no separator.
    {"TrailByteBackslash", "\x83\x5C.sh x", "ソ.sh", "[x]\n"},
    {"QuotedWithASpace", "\"my tool.sh\" \"two words\"\tthree", "my tool.sh", "[two words]\n[three]\n"},
    // No shell sees the arguments.
    {"NoShell", "tool.sh $(id) ; | * `x` >f", "tool.sh", "[$(id)]\n[;]\n[|]\n[*]\n[`x`]\n[>f]\n"},
    {"JapaneseArgument", "tool.sh \x83\x4C\x83\x8D", "tool.sh", "[キロ]\n"},
};

struct RefusedCase {
  const char* name;
  std::function<std::string(const RunProgramTest&)> commandLine;
};

// Nothing to start: the script goes on at once.
const RefusedCase kNotStarted[] = {
    {"Empty", [](const RunProgramTest&) { return std::string(); }},
    {"Blank", [](const RunProgramTest&) { return std::string(" \t "); }},
    {"EmptyQuotes", [](const RunProgramTest&) { return std::string("\"\" tool.sh"); }},
    {"InTheCurrentFolderOnly", [](const RunProgramTest&) { return std::string("cwd.sh"); }},
    {"Missing", [](const RunProgramTest&) { return std::string("missing.exe"); }},
    {"NotExecutable", [](const RunProgramTest&) { return std::string("plain.txt"); }},
    {"AFolder", [](const RunProgramTest&) { return std::string("sub"); }},
};

// Outside the game folder: the file error ends the script, as for the other files scripts name.
const RefusedCase kOutside[] = {
    {"FromTheRoot", [](const RunProgramTest&) { return std::string("\\tool.sh"); }},
    {"Drive", [](const RunProgramTest&) { return std::string("C:tool.sh"); }},
    {"OutAndBackIn",
     [](const RunProgramTest& t) { return "..\\" + fs::path(t.game.path()).filename().string() + "\\tool.sh"; }},
    {"UpAndDownInside", [](const RunProgramTest&) { return std::string("sub\\..\\tool.sh"); }},
    {"AbsoluteElsewhere", [](const RunProgramTest& t) { return t.work.path() + "/cwd.sh"; }},
};

// The shared block has one name for the whole machine and goes when its creator lets go, so
// every run of the opcode is in this one test (the test programs run side by side), and the
// block is looked at only when no other program held it before.
TEST_F(RunProgramTest, StartsOnlyProgramsOfTheGameFolderAndWaitsForThem) {
  for (const ProgramCase& c : kStarted) {
    SCOPED_TRACE(c.name);
    const std::string outDir = tool(c.file);
    const bool shmBefore = fs::exists(kShm);
    // Due after the first poll's pause: only a pump of the wait can run it.
    bool pumped = false, pumpedInTime = false;
    h.backend().taskAt(now() + 50, [&] { pumped = true; });
    atProbe = [&] { pumpedInTime = pumped; };
    const uint64_t t0 = now();
    const std::string out = runProgram(c.commandLine, outDir);
    atProbe = nullptr;
    // Another holder's block may go while the program runs.
    const std::string shm = shmBefore && out.find("noshm\n") != std::string::npos ? "noshm\n" : "shm\n";
    EXPECT_EQ(out, c.args + shm + fs::canonical(work.path()).string() + "\n");
    EXPECT_TRUE(pumpedInTime);  // the window stays alive while the program runs
    EXPECT_GE(now() - t0, 100u);
    if (!shmBefore) {
      EXPECT_FALSE(fs::exists(kShm));  // released after the wait
    }
    fs::remove(outDir + "/out.txt");
  }

  // Nothing outside the game folder is started, nor anything that is no program: the script
  // goes on at once.
  const std::string outDir = tool("tool.sh");
  tool("plain.txt", false);
  fs::create_directories(fs::path(game.path()) / "sub");
  testkit::WriteFileBytes(work.file("cwd.sh"), std::vector<uint8_t>(kTool.begin(), kTool.end()));
  ::chmod(work.file("cwd.sh").c_str(), 0755);
  for (const RefusedCase& c : kNotStarted) {
    SCOPED_TRACE(c.name);
    const uint64_t t0 = now();
    EXPECT_EQ(runProgram(c.commandLine(*this), outDir), "(none)");
    EXPECT_FALSE(fs::exists(work.file("out.txt")));
    EXPECT_LT(now() - t0, 100u);
  }
  for (const RefusedCase& c : kOutside) {
    SCOPED_TRACE(c.name);
    ScriptAssembler a;
    a.op(kOpRunProgram).S(c.commandLine(*this)).op(kOpLet).D(3, 0, 1).V(1).op(kOpEnd).V(0);
    scriptVars[1] = 0;
    EXPECT_THROW(runScript(a), EFCreateError);
    EXPECT_EQ(scriptVars[1], 0);
    EXPECT_FALSE(fs::exists(outDir + "/out.txt"));
    EXPECT_FALSE(fs::exists(work.file("out.txt")));
  }

  // Under AppDir, as opStrAppDir gives it (the program's folder in '\\' form here too) or as the
  // host names it: started.
  std::string backslashed = AppDir;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  for (const std::string& commandLine : {AppDir + "tool.sh a", backslashed + "tool.sh a"}) {
    SCOPED_TRACE(commandLine);
    const std::string out = runProgram(commandLine, outDir);
    EXPECT_EQ(out.substr(0, 4), "[a]\n");
    fs::remove(outDir + "/out.txt");
  }

  // The window closing while a program runs: the game stops waiting for it (it goes on by
  // itself) and the script ends.
  const fs::path slow = fs::path(game.path()) / "slow.sh";
  testkit::WriteFileBytes(slow.string(), std::string("#!/bin/sh\nexec sleep 2\n"));
  ::chmod(slow.c_str(), 0755);
  const uint64_t t0 = now();
  h.backend().taskAt(t0 + 300, [this] {
    GameFlags->SetOn(gf::Quit);
    engine().RequestStop(erStopped);
  });
  ScriptAssembler a;
  a.op(kOpRunProgram).S("slow.sh").op(kOpEnd).V(0);
  EXPECT_EQ(runScript(a), erStopped);
  EXPECT_LT(now(), t0 + 1000);
  GameFlags->SetOff(gf::Quit);
}

}  // namespace
}  // namespace kiro::scripttest
