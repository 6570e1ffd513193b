// The demo's scripts, written against the opcode numbers and operand layouts of the engine's
// instruction set (the assembler knows only the byte format).
#include <string>

#include "core/Cp932.h"
#include "core/PrjUtils.h"
#include "demo/DemoData.h"
#include "testkit/ScriptAssembler.h"

namespace kiro::demo {
namespace {

// Opcode numbers.
enum : uint16_t {
  opEndToTitle = 3,
  opEnd = 2,
  opJump = 10,
  opIfCompare = 14,
  opUnlockScene = 77,
  opUnlockCG = 78,
  opSetBackground = 116,
  opShowWindow = 148,
  opWaitClearText = 150,
  opHideWindow = 151,
  opTypeText = 155,
  opStandShow = 161,
  opStandHide = 163,
  opChoice = 166,
  opPlayMusic = 170,
  opPlayEffect1 = 172,
};

// opSetBackground transitions: 2 a slide-in (4, 8, 20), 5 a cross-fade (22, 10, 50).
constexpr int32_t kBackgroundSlide = 2, kBackgroundFade = 5;
// The choice's destination: ScriptVars[100].
constexpr int32_t kChoiceVar = 100;
// Stand slot 2 stands at the right third of the screen.
constexpr int32_t kStandSlot = 2;

const JpText kOpening("デモへようこそ。#この物語の絵と音は、#すべて自動生成されたものです。");
const JpText kStandText("案内役です。#クリックで文字送り、#右クリックでウィンドウを隠せます。");
const JpText kPrompt("どうしますか？");
const JpText kLookUp("空を見上げる");
const JpText kStay("ここにとどまる");
const JpText kSky("青い空がどこまでも広がっている。");
const JpText kStayText("しばらく、この場所で風を感じていた。");
const JpText kDemoEnd("デモはここまでです。#ギャラリーとシーン回想が開きました。|Thank you for playing!");
const JpText kReplay("シーン回想 ");
const JpText kReplayText("#ここは回想シーンのデモです。");

void Message(testkit::ScriptAssembler& a, const std::string& text) {
  a.op(opShowWindow).V(0);
  a.op(opTypeText).S(text);
  a.op(opWaitClearText).V(0);
}

std::vector<uint8_t> StoryStart() {
  testkit::ScriptAssembler a;
  a.op(opPlayMusic).V(2).V(1);
  a.op(opSetBackground).S("BK-08a").V(kBackgroundFade);
  a.op(opUnlockCG).V(0);
  Message(a, kOpening.str());
  a.op(opStandShow).S("ST_Demo").V(kStandSlot).V(100);
  Message(a, kStandText.str());
  a.op(opPlayEffect1).S("Chime").V(0).V(1);
  a.op(opChoice).B(2).D(3, 0, kChoiceVar).V(0).S(kPrompt.str()).S(kLookUp.str()).S(kStay.str());
  a.op(opHideWindow);
  // The first item goes on here; the other jumps.
  a.op(opIfCompare).V(3, 0, kChoiceVar).B(0).V(0).T("stay");
  a.op(opStandHide).V(kStandSlot);
  a.op(opSetBackground).S("BK-08b").V(kBackgroundSlide);
  a.op(opUnlockCG).V(1);
  Message(a, kSky.str());
  a.op(opJump).T("end");
  a.label("stay");
  Message(a, kStayText.str());
  a.label("end");
  a.op(opUnlockScene).V(1);
  Message(a, kDemoEnd.str());
  a.op(opHideWindow);
  // The demo has no battle yet, so the story goes back to the title here.
  a.op(opEndToTitle).V(0);
  return a.finish();
}

std::vector<uint8_t> SceneReplay(int32_t k) {
  testkit::ScriptAssembler a;
  a.op(opSetBackground).S(SceneTable[static_cast<size_t>(k)].Picture).V(kBackgroundFade);
  Message(a, kReplay.str() + std::to_string(k + 1) + kReplayText.str());
  a.op(opHideWindow);
  a.op(opEnd).V(0);
  return a.finish();
}

}  // namespace

std::vector<uint8_t> BuildScript(const std::string& name) {
  if (name == "Ev101") return StoryStart();
  for (int32_t k = 0; k < 14; ++k)
    if (SceneTable[static_cast<size_t>(k)].Script == name) return SceneReplay(k);
  return {};
}

}  // namespace kiro::demo
