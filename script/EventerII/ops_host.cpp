// Music, effect and host requests and the external program.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Cp932.h"
#include "core/Messages.h"
#include "core/PrjUtils.h"
#include "platform/ChildProcess.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/Text.h"
#include "script/EventerII/ops.h"

namespace kiro {

namespace {

// The block a started program may open by name while the engine waits for it.
const std::string kSharedBlockName = "EVDATACRUMPET";
constexpr int32_t kSharedBlockSize = 256;
constexpr uint32_t kPollMs = 100;

// ---------------------------------------------------------------------------------------------
// The external program

// A command line as Windows reads one: spaces and tabs separate the words, double quotes group
// (and are dropped). Neither byte can be the second byte of a double-byte character, so the
// bytes are read one by one.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char c : line) {
    if (c == '\0') break;
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string HostText(const std::string& cp932) {
  std::string utf8;
  return Cp932ToUtf8(cp932, utf8) ? utf8 : cp932;
}

// The file and the argument vector of a command line; false when it names no program. A
// program outside the game folder raises the error of a file outside it, as the files scripts
// name do.
bool ProgramOf(const std::string& commandLine, std::string& path, std::vector<std::string>& args) {
  std::vector<std::string> words = SplitCommandLine(commandLine);
  if (words.empty() || words[0].empty()) return false;
  path = ResolvePath(AppDir + ScriptFileName(words[0]));
  if (path.empty()) return false;
  args.clear();
  args.push_back(path);
  for (size_t i = 1; i < words.size(); ++i) args.push_back(HostText(words[i]));
  return true;
}

uint8_t opRunProgram(TDoEvent& ev) {
  ClearResumePoint(ev);
  const std::string commandLine = ev.ReadS();
  std::string path;
  std::vector<std::string> args;
  const bool named = ProgramOf(commandLine, path, args);
  const TCommonMemoryStream shared(kSharedBlockName, kSharedBlockSize);
  ChildProcess program;
  // A program that cannot be started is passed over without a word. The game stops waiting
  // when the window closes (the program goes on by itself); its end is looked for every
  // kPollMs, the window alive in between.
  if (named && program.start(path, args)) {
    Application::instance().processMessages();
    while (program.running() && !StopOrQuit(ev)) WaitForMessages(Clock64() + kPollMs);
  }
  return kGoOn;
}

// ---------------------------------------------------------------------------------------------
// Host messages

uint8_t opCallHost(TDoEvent& ev) {
  ClearResumePoint(ev);
  const TOperand d = ev.ReadD();
  const int32_t a = ev.ReadV();
  const int32_t b = ev.ReadV();
  TBitmapX* back = ev.Info->BackBuffer;
  // Whatever the host draws meanwhile, the screen is the script's again afterwards, also when
  // an exception passes.
  struct PutBack {
    TDoEvent& ev;
    TBitmapX* back;
    std::unique_ptr<TBitmapX> copy;
    ~PutBack() {
      if (copy) back->DrawBitmap(0, 0, *copy, 0, FormControl(ev));
    }
  } putBack{ev, back, back ? back->CopyRegion(back->BoundsRect()) : nullptr};
  const intptr_t reply = SendToForm(ev, UM_SCRIPT_CALL, b, a);
  ev.Store(d, static_cast<int32_t>(reply));
  return kGoOn;
}

uint8_t opPostHost(TDoEvent& ev) {
  const int32_t a = ev.ReadV();
  const int32_t b = ev.ReadV();
  PostToForm(ev, UM_SCRIPT_POST, b, a);
  return kGoOn;
}

uint8_t opSetResult(TDoEvent& ev) {
  const int32_t v = ev.ReadV();
  ev.Result = v;
  SendToForm(ev, UM_SCRIPT_RESULT, v, 0);
  return kGoOn;
}

// ---------------------------------------------------------------------------------------------
// Music and effects

uint8_t opPlayMusic(TDoEvent& ev) {
  ReadIntoRegs(ev, 2, kFirstScratchReg);
  const int32_t n = ev.Regs[3];
  const int32_t flags = ev.Regs[4];
  SEPending[0] = true;
  PostToForm(ev, UM_PLAY_BGM, n, flags);
  ev.Info->BGMNumber = n;
  ev.Info->BGMLoop = (flags & 1) != 0 ? -1 : 0;
  return kGoOn;
}

// wParam of an effect request: the loop flag in bit 8, the force flag in bit 0.
intptr_t EffectFlags(int32_t loop, int32_t force) { return static_cast<intptr_t>(int64_t{loop} * 256 + force); }

template <int32_t Channel>
uint8_t opPlayEffect(TDoEvent& ev) {
  const std::string name = ev.ReadS();
  const int32_t loop = ev.ReadV();
  const int32_t force = ev.ReadV();
  // Skipping stops the channel instead.
  if (Skipping())
    RequestEffect(ev, Channel, std::string(), 1);
  else
    RequestEffect(ev, Channel, name, EffectFlags(loop, force));
  return kGoOn;
}

uint8_t opStopEffect(TDoEvent& ev) {
  const int32_t c = ev.ReadV();
  const int32_t w = ev.ReadV();
  if (c >= 1 && c < kSEChannels) {
    RequestEffect(ev, c, std::string(), w);
  } else {
    for (int32_t k = 1; k < kSEChannels; ++k) SEPending[k] = true;
    PostToForm(ev, UM_PLAY_SE, w, c);
  }
  return kGoOn;
}

uint8_t opEffectNote(TDoEvent& ev) {
  const int32_t a = ev.ReadV();
  const int32_t b = ev.ReadV();
  if (a >= 0 && a < kSEChannels) SEPending[a] = true;
  PostToForm(ev, UM_SCRIPT_NOTE, a, b);
  return kGoOn;
}

}  // namespace

void RegisterHostOps(TOpTable& table) {
  table[6] = opRunProgram;
  table[7] = opCallHost;
  table[8] = opPostHost;
  table[79] = opSetResult;
  table[170] = opPlayMusic;
  table[171] = opPlayEffect<5>;
  table[172] = opPlayEffect<1>;
  table[173] = opPlayEffect<2>;
  table[174] = opPlayEffect<3>;
  table[175] = opPlayEffect<4>;
  table[176] = opPlayEffect<6>;
  table[177] = opStopEffect;
  table[178] = opEffectNote;
}

}  // namespace kiro
