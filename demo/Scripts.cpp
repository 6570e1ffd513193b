// The demo's scripts, written against the opcode numbers and operand layouts of the engine's
// instruction set (the assembler knows only the byte format): the story of the 29 steps, the
// stage events of the ten battles and the scene replays.
#include <string>
#include <vector>

#include "core/Cp932.h"
#include "core/PrjUtils.h"
#include "demo/DemoData.h"
#include "testkit/ScriptAssembler.h"

namespace kiro::demo {
namespace {

// Opcode numbers.
enum : uint16_t {
  // The four script builders below each close with this opcode and a 0 operand.
  opEnd = 2,
  opJump = 10,
  // Its operands are the variable, the comparison byte, the value to compare with and the label to
  // go to when the test fails. When the test holds, the script runs on into the next instruction,
  // so the code for a match is written directly after it.
  opIfCompare = 14,
  opLet = 35,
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

// Operand kinds: literals, StoryVars, ScriptVars.
constexpr uint8_t kLiteral = 0, kStory = 2, kScript = 3;
// opIfCompare's equality test.
constexpr uint8_t kEqual = 0;
// opSetBackground transitions: 2 a slide-in (4, 8, 20), 5 a cross-fade (22, 10, 50).
constexpr int32_t kBackgroundSlide = 2, kBackgroundFade = 5;
// A choice's destination: ScriptVars[100].
constexpr int32_t kChoiceVar = 100;
// Stand slot 2 stands at the right third of the screen.
constexpr int32_t kStandSlot = 2;
// The music of the story scenes (EM06..EM10) and of a sad one (EM12).
constexpr int32_t kStoryMusic = 6, kSadMusic = 12;
// StoryVars the stage events test, by byte offset / 4, and the flags the scripts that can run
// more than once keep for themselves (from entry 900 on, which nothing else uses).
constexpr int32_t kHarleneWaits = 6, kHarleneMet = 69, kHarleneFights = 7, kHarleneSpoke = 21;
// Set to 1 by bt601, bt602 and bt603, in that order; no other script here writes them.
constexpr int32_t kBlueCalled = 116, kYellowCalled = 117, kPinkFreed = 118;
// An event's own flag is this entry plus its row in Events(). The 27 rows span entries 900 to 926,
// though just the rows marked `once` touch theirs: bt408 is row 13, so its flag is entry 913.
constexpr int32_t kOwnFlags = 900;

// Emits one complete message: window open, text typed, then the wait that clears it. The window is
// still open afterwards, so consecutive messages follow one another in it, and the caller has to
// emit opHideWindow once the last one is done.
void Message(testkit::ScriptAssembler& a, const std::string& text) {
  a.op(opShowWindow).V(0);
  a.op(opTypeText).S(text);
  a.op(opWaitClearText).V(0);
}

// The first operand group names the destination (kind, literal index, entry) and the second the
// value. UnlessStory names its variable with the same three numbers, so a flag written here is the
// one tested there.
void SetStory(testkit::ScriptAssembler& a, int32_t entry, int32_t value) {
  a.op(opLet).D(kStory, kLiteral, entry).V(value);
}

// Jumps to `label` unless StoryVars[entry] equals value.
void UnlessStory(testkit::ScriptAssembler& a, int32_t entry, int32_t value, const std::string& label) {
  // The label may be defined later in the script, as all callers do: they emit the guarded
  // instructions after this call and place the label behind them.
  a.op(opIfCompare).V(kStory, kLiteral, entry).B(kEqual).V(value).T(label);
}

// A choice of the items; the chosen item's index (0..) lands in ScriptVars[100].
void Choice(testkit::ScriptAssembler& a, const std::string& prompt, const std::vector<const JpText*>& items) {
  // The item count goes out as one byte and must equal the number of strings that follow the
  // prompt, which is why both come from `items`. The cast would wrap above 255; the longest list
  // here has four. All choices share ScriptVars[100], so a script has to test the result before it
  // asks again.
  a.op(opChoice).B(static_cast<uint8_t>(items.size())).D(kScript, kLiteral, kChoiceVar).V(0).S(prompt);
  for (const JpText* t : items) a.S(t->str());
  a.op(opHideWindow);
}

// ---------------------------------------------------------------------------------------------
// The story

const JpText kOpening("デモへようこそ。#この物語の絵と音は、#すべて自動生成されたものです。");
const JpText kStandText("案内役です。#クリックで文字送り、#右クリックでウィンドウを隠せます。");
const JpText kPrompt("どうしますか？");
const JpText kLookUp("空を見上げる");
const JpText kStay("ここにとどまる");
const JpText kSky("青い空がどこまでも広がっている。");
const JpText kStayText("しばらく、この場所で風を感じていた。");
const JpText kAlarm("そのとき、遠くで悲鳴が聞こえた！#藍がサソリゾネスに#狙われている。");
const JpText kSortie("レッド「キロバント、出動だ！」");

const JpText kEv117a("藍「助けてくれて、ありがとう……」#ブルーも無事に合流した。");
const JpText kEv117b("レッド「サソリゾネスは倒した。#だが、敵はまだいる。」");
const JpText kEv200a("第二話。#町の北に、アゲハゾネスが現れた。");
const JpText kEv200b("ハーレーンという謎の女が、#レッドを探しているらしい。");
const JpText kEv217a("アゲハゾネスは空へ逃げ去った。");
const JpText kEv217b("ハーレーン……#あの人は敵なのか、味方なのか。");
const JpText kEv300a("第三話。#峠の向こうに、ジュネイラの部隊。");
const JpText kEv300b("イエロー「今度こそ、#決着をつけよう！」");
const JpText kEv317a("ジュネイラは退いた。");
const JpText kEv317b("ピンク「みんな、少し休もう。」");
const JpText kEv400a("第四話。#十字路に、敵の大軍が迫る。");
const JpText kEv400b("ブルーとピンクは町の守りに残った。#レッドとイエロー、#ふたりで持ちこたえろ！");
const JpText kEv401a("敵は撤退していった。");
const JpText kEv401b("しかし休む間もなく、#ハーレーン自らが攻めてきた！");
const JpText kEv416a("ハーレーンは倒れた。#だが、その心は閉ざされたままだ。");
const JpText kEv417a("ハーレーン「レッド……#あなたの言葉、忘れない。」");
const JpText kEv417b("ハーレーンは静かに去っていった。");
const JpText kEv500a("第五話。#湿地の奥に、バッファローゾネス。");
const JpText kEv500b("リリカという少女が、#戦いをじっと見つめている。");
const JpText kEv518a("バッファローゾネスを倒した。");
const JpText kEv518b("リリカ「ふうん……#なかなかやるじゃない。」");
const JpText kEv600a("第六話。#ピンクが敵にさらわれた！");
const JpText kEv600b("洗脳されたピンクが、#リリカの前に立ちはだかる。");
const JpText kEv621a("ピンクは正気に戻った。");
const JpText kEv621b("ピンク「みんな、ごめんね。#もう大丈夫！」");
const JpText kEv700a("第七話。#町の広場で、お祭りが開かれる。");
const JpText kEv700b("だが、仮装した敵が#紛れ込んでいた！");
const JpText kEv708a("仮装の敵は逃げ出した。");
const JpText kEv708b("ハーレーン「レッド、#私も一緒に戦わせて。」");
const JpText kRoutePrompt("最後の戦いへ、どうする？");
const JpText kRoute1("仲間を信じる");
const JpText kRoute2("ハーレーンを迎える");
const JpText kRoute3("藍を守る");
const JpText kRoute4("ひとりで背負う");
const JpText kRoute1Text("レッド「俺たち四人なら、#どんな敵にも負けない。」");
const JpText kRoute2Text("ハーレーンが仲間になった！");
const JpText kRoute3Text("レッド「藍、#君は必ず守ってみせる。」");
const JpText kRoute4Text("レッド「決着は、#俺がつける。」");
const JpText kEv726a("ロマンゼとヤマネコゾネスを退けた。");
const JpText kEv726b("残るは、アクトただひとり。");
const JpText kEv800a("最終話。");
const JpText kEv800b("アクトの要塞が、#ついに姿を現した。");
const JpText kEv801a("レッド「行くぞ、みんな！#これが最後の戦いだ！」");
const JpText kEv815a("アクトは倒れた。#長い戦いが終わった。");
const JpText kLastPrompt("最後に……");
const JpText kLastSpeak("想いを伝える");
const JpText kLastLeave("何も言わずに去る");
const JpText kEv815b("空は、どこまでも青かった。");

// A story scene: its pictures (gallery entries shown one after another, each unlocked), its
// messages (one per picture, the rest over the last), the scene replay it unlocks, and the
// choice it asks, if any.
enum class Ask : uint8_t { None, Route, Last };
struct Scene {
  const char* name;
  int32_t music;
  // Indexes into CGTable, which also serve as the numbers of the gallery flags. There must not be
  // more of them than lines, because StoryScene walks the lines and would neither show nor unlock
  // a surplus picture.
  std::vector<int32_t> pictures;
  // Pointers to the text constants above, which live as long as the program; a row must not point
  // to a temporary.
  std::vector<const JpText*> lines;
  int32_t replay = 0;  // scene flag 1..14, 0 none
  Ask ask = Ask::None;
};

const std::vector<Scene>& Scenes() {
  // Built on the first call and kept, so references to its rows stay valid. Each name must also
  // stand in StoryScripts(), and must not equal an event label, since BuildScript searches this
  // table first. Two rows may share a replay number: EV416 and EV417 both unlock 5, so either of
  // them opens it.
  static const std::vector<Scene> s = {
      {"EV117", kStoryMusic, {5, 20}, {&kEv117a, &kEv117b}, 1},
      {"EV200", kStoryMusic + 1, {6}, {&kEv200a, &kEv200b}},
      {"EV217", kStoryMusic + 1, {7, 21}, {&kEv217a, &kEv217b}, 2},
      {"EV300", kStoryMusic + 2, {8}, {&kEv300a, &kEv300b}},
      {"EV317", kStoryMusic + 2, {9, 23}, {&kEv317a, &kEv317b}, 3},
      {"EV400", kStoryMusic + 3, {10}, {&kEv400a, &kEv400b}},
      {"EV401", kStoryMusic + 3, {11, 24}, {&kEv401a, &kEv401b}, 4},
      {"EV416", kSadMusic, {12}, {&kEv416a}, 5},
      {"EV417", kStoryMusic + 3, {13, 25}, {&kEv417a, &kEv417b}, 5},
      {"EV500", kStoryMusic + 4, {14}, {&kEv500a, &kEv500b}},
      {"EV518", kStoryMusic + 4, {15, 26}, {&kEv518a, &kEv518b}, 6},
      {"EV600", kStoryMusic, {16}, {&kEv600a, &kEv600b}},
      {"EV621", kStoryMusic, {17, 27}, {&kEv621a, &kEv621b}, 7},
      {"EV700", kStoryMusic + 1, {18}, {&kEv700a, &kEv700b}},
      {"EV708", kStoryMusic + 1, {19, 28}, {&kEv708a, &kEv708b}, 8, Ask::Route},
      {"EV726", kStoryMusic + 2, {22, 29}, {&kEv726a, &kEv726b}, 9},
      {"EV800", kStoryMusic + 3, {30}, {&kEv800a, &kEv800b}, 10},
      {"EV801", kStoryMusic + 3, {31}, {&kEv801a}, 11},
      {"EV815", kStoryMusic + 4, {32, 33}, {&kEv815a, &kEv815b}, 12, Ask::Last},
  };
  return s;
}

// The opening has no row in Scenes() because it branches and shows a stand picture. Both branches
// rejoin at "alarm", and each has to take the stand picture down itself before it gets there.
std::vector<uint8_t> StoryStart() {
  testkit::ScriptAssembler a;
  a.op(opPlayMusic).V(2).V(1);
  a.op(opSetBackground).S("BK-08a").V(kBackgroundFade);
  a.op(opUnlockCG).V(0);
  Message(a, kOpening.str());
  a.op(opStandShow).S("ST_Demo").V(kStandSlot).V(100);
  Message(a, kStandText.str());
  a.op(opPlayEffect1).S("Chime").V(0).V(1);
  Choice(a, kPrompt.str(), {&kLookUp, &kStay});
  // The first item goes on here; the other jumps.
  a.op(opIfCompare).V(kScript, kLiteral, kChoiceVar).B(kEqual).V(0).T("stay");
  a.op(opStandHide).V(kStandSlot);
  a.op(opSetBackground).S("BK-08b").V(kBackgroundSlide);
  a.op(opUnlockCG).V(1);
  Message(a, kSky.str());
  // Without this jump the first branch would run on into the text of the second.
  a.op(opJump).T("alarm");
  a.label("stay");
  Message(a, kStayText.str());
  a.op(opStandHide).V(kStandSlot);
  a.label("alarm");
  a.op(opPlayEffect1).S("Bom05").V(0).V(1);
  Message(a, kAlarm.str());
  Message(a, kSortie.str());
  a.op(opHideWindow);
  a.op(opEnd).V(0);
  return a.finish();
}

// The route (StoryVars entry 1) from the choice of episode 7, with a line for each.
void RouteChoice(testkit::ScriptAssembler& a) {
  // The answer counts from 0 and the stored route from 1. For answer 2 the tests for 0 and 1 fail
  // and jump to "route1" and "route2"; the third holds, stores route 3, shows kRoute3Text and
  // leaves for "routed".
  Choice(a, kRoutePrompt.str(), {&kRoute1, &kRoute2, &kRoute3, &kRoute4});
  const JpText* lines[4] = {&kRoute1Text, &kRoute2Text, &kRoute3Text, &kRoute4Text};
  for (int32_t r = 0; r < 4; ++r) {
    // The label carries the number of the pass, because each test needs a target of its own within
    // the script.
    const std::string next = "route" + std::to_string(r + 1);
    a.op(opIfCompare).V(kScript, kLiteral, kChoiceVar).B(kEqual).V(r).T(next);
    SetStory(a, sv::kRoute, r + 1);
    Message(a, lines[r]->str());
    // Leaves the chain once an answer has matched. After the last pass "route4" and "routed" mark
    // the same place, so an answer outside 0 to 3 would fall through with the route unchanged.
    a.op(opJump).T("routed");
    a.label(next);
  }
  a.label("routed");
}

// The last choice: speaking up fulfils the condition of the route's good ending (route 2 has
// its own ending whatever is chosen).
void LastChoice(testkit::ScriptAssembler& a) {
  Choice(a, kLastPrompt.str(), {&kLastSpeak, &kLastLeave});
  // Choosing to leave (answer 1) jumps past all the conditions, so no ending entry is written.
  a.op(opIfCompare).V(kScript, kLiteral, kChoiceVar).B(kEqual).V(0).T("spoken");
  const std::pair<int32_t, int32_t> conditions[] = {{1, sv::kEnding1}, {3, sv::kEnding3}, {4, sv::kEnding4}};
  // Emits one guarded assignment per route, and at run time at most one of them takes effect. With
  // route 3, the test for 1 jumps to "cond1", the test for 3 holds and sets kEnding3 to 1, and the
  // test for 4 jumps to "cond4". Route 2 matches none of them.
  for (const auto& [route, entry] : conditions) {
    const std::string next = "cond" + std::to_string(route);
    UnlessStory(a, sv::kRoute, route, next);
    SetStory(a, entry, 1);
    a.label(next);
  }
  a.label("spoken");
}

// Turns one row of Scenes() into a script. Messages drive the loop: EV200 has one picture and two
// lines, so its second message appears over the picture already shown. The optional choice follows
// the last message.
std::vector<uint8_t> StoryScene(const Scene& s) {
  testkit::ScriptAssembler a;
  a.op(opPlayMusic).V(s.music).V(1);
  for (size_t i = 0; i < s.lines.size(); ++i) {
    if (i < s.pictures.size()) {
      const int32_t p = s.pictures[i];
      // The first picture cross-fades in from whatever was on screen, and later ones slide in. The
      // index into CGTable is not checked, so the rows must hold valid entries.
      a.op(opSetBackground).S(CGTable[static_cast<size_t>(p)].Picture).V(i == 0 ? kBackgroundFade : kBackgroundSlide);
      a.op(opUnlockCG).V(p);
    }
    Message(a, s.lines[i]->str());
  }
  if (s.ask == Ask::Route) RouteChoice(a);
  if (s.ask == Ask::Last) LastChoice(a);
  a.op(opHideWindow);
  // Comes after the messages and the choice, so the replay opens only when the scene has been
  // played to its end, whereas each picture is unlocked as soon as it is shown.
  if (s.replay > 0) a.op(opUnlockScene).V(s.replay);
  a.op(opEnd).V(0);
  return a.finish();
}

// ---------------------------------------------------------------------------------------------
// Stage events: short scenes over the battle map. The rules run some of them at every tick or
// attack their condition holds; those speak once and keep a flag of their own.

const JpText kBt100("藍を助け出せ！#サソリゾネスを倒すのだ！");
const JpText kBt105("ブルー「待たせたな、レッド！#藍は安全な所へ逃がした。#ここからは俺も戦う！」");
const JpText kBt106("ブルー「イエロー、毒か！#藍は安全な所へ逃がした。#ここからは俺も戦う！」");
const JpText kBt107("ブルー「ピンク、下がれ！#藍は安全な所へ逃がした。#ここからは俺も戦う！」");
const JpText kBt109("ジュネイラ「あら、今日はこのくらいに#しておいてあげるわ。」#ジュネイラは去っていった。");
const JpText kBt200("アゲハゾネスを倒せ！#ハーレーン「レッドという男に、#話がある……」");
const JpText kBt207("ハーレーン「あなたがレッドね。#……いずれ、また会いましょう。」");
const JpText kBt208("ハーレーンは姿を消した。");
const JpText kBt300("峠を越えろ！#ジュネイラを倒すのだ！");
const JpText kBt400("ふたりで十字路を守り抜け！#敵の数を減らせば、#きっと退いていく。");
const JpText kBt401("敵の部隊が退いていく……！");
const JpText kBt402("ハーレーン「今度は本気よ、#キロバント！」");
const JpText kBt403("ハーレーン「レッド……#なぜ私を撃たないの？」#レッド「君と戦う理由はない。」");
const JpText kBt408("レッド「目を覚ませ、#ハーレーン！」");
const JpText kBt414("ブルー「手加減はしないぜ！」");
const JpText kBt415("イエロー「ごめんね、#でも負けない！」");
const JpText kBt416("ピンク「あなたの本当の心は、#どこにあるの？」");
const JpText kBt500("バッファローゾネスを倒せ！#リリカが見ている……");
const JpText kBt501("リリカ「ふふ、見せてもらうわよ。#キロバントの力。」");
const JpText kBt512("リリカ「今日はここまで。#またね。」#リリカは去っていった。");
const JpText kBt600("洗脳されたピンクを救え！#リリカを倒すのだ！");
const JpText kBt601("ブルー「ピンク、俺だ！#わからないのか！」");
const JpText kBt602("イエロー「ピンクちゃん、#お願い、思い出して！」");
const JpText kBt603("レッド「ピンク！ 戻ってこい！」#ピンク「……レッド？ わたし……」#ピンクが正気に戻った！");
const JpText kBt700("仮装の敵が逃げていく！");
const JpText kBt701("ロマンゼとヤマネコゾネスを倒せ！");
const JpText kBt800("アクトを倒せ！#これが最後の戦いだ！");

struct Event {
  const char* label;
  const JpText* text;
  // Written before the message is shown. In a row marked `once` they would be skipped along with
  // the text on later runs; at present no row has both.
  std::vector<std::pair<int32_t, int32_t>> sets;  // StoryVars entries the scene sets
  bool once = false;                             // speaks only the first time it runs
};

// The order of the rows matters: a row's position selects its flag from kOwnFlags on, so inserting
// or moving a row changes the entries used by the events after it. It is also the order of
// BattleLabels().
const std::vector<Event>& Events() {
  static const std::vector<Event> e = {
      {"bt100", &kBt100, {}},
      {"bt105", &kBt105, {}},
      {"bt106", &kBt106, {}},
      {"bt107", &kBt107, {}},
      {"bt109", &kBt109, {}},
      {"bt200", &kBt200, {{kHarleneWaits, 1}}},
      {"bt207", &kBt207, {{kHarleneMet, 1}}},
      {"bt208", &kBt208, {}},
      {"bt300", &kBt300, {}},
      {"bt400", &kBt400, {}},
      {"bt401", &kBt401, {}},
      {"bt402", &kBt402, {{kHarleneFights, 1}}},
      {"bt403", &kBt403, {{kHarleneSpoke, 1}, {sv::kHarleneTalk, 1}}},
      {"bt408", &kBt408, {}, true},
      {"bt414", &kBt414, {}, true},
      {"bt415", &kBt415, {}, true},
      {"bt416", &kBt416, {}, true},
      {"bt500", &kBt500, {}},
      {"bt501", &kBt501, {}, true},
      {"bt512", &kBt512, {}},
      {"bt600", &kBt600, {}},
      {"bt601", &kBt601, {{kBlueCalled, 1}}},
      {"bt602", &kBt602, {{kYellowCalled, 1}}},
      {"bt603", &kBt603, {{kPinkFreed, 1}}},
      {"bt700", &kBt700, {}, true},
      {"bt701", &kBt701, {}},
      {"bt800", &kBt800, {}},
  };
  return e;
}

std::vector<uint8_t> StageScene(const Event& e, int32_t index) {
  testkit::ScriptAssembler a;
  if (e.once) {
    // Relies on the entry being 0 until the event has first run. From then on it holds 1, the test
    // fails and the script goes straight to "done" without a message.
    UnlessStory(a, kOwnFlags + index, 0, "done");
    SetStory(a, kOwnFlags + index, 1);
  }
  for (const auto& [entry, value] : e.sets) SetStory(a, entry, value);
  Message(a, e.text->str());
  a.op(opHideWindow);
  // Defined for all events, though only those marked `once` jump to it. It stands behind
  // opHideWindow, so a repeat run does not touch the window.
  a.label("done");
  a.op(opEnd).V(0);
  return a.finish();
}

// ---------------------------------------------------------------------------------------------
// Scene replays

const JpText kReplay("シーン回想 ");
const JpText kReplayText("#ここは回想シーンのデモです。");

// `k` counts from 0, as SceneTable does, while the text shown counts from 1: k = 13 announces
// replay 14. Nothing is unlocked and no variable is set, so a replay leaves the story's state as
// it was.
std::vector<uint8_t> SceneReplay(int32_t k) {
  testkit::ScriptAssembler a;
  a.op(opSetBackground).S(SceneTable[static_cast<size_t>(k)].Picture).V(kBackgroundFade);
  Message(a, kReplay.str() + std::to_string(k + 1) + kReplayText.str());
  a.op(opHideWindow);
  a.op(opEnd).V(0);
  return a.finish();
}

}  // namespace

const std::vector<std::string>& BattleLabels() {
  // Copies the labels out of Events() once, on the first call, so that a new row there needs no
  // second entry here.
  static const std::vector<std::string> labels = [] {
    std::vector<std::string> l;
    for (const Event& e : Events()) l.push_back(e.label);
    return l;
  }();
  return labels;
}

const std::vector<std::string>& StoryScripts() {
  // Kept by hand: the opening, then the names of Scenes() in the same order. A new scene has to be
  // added in both places, as nothing compares the two lists.
  static const std::vector<std::string> names = {"Ev101", "EV117", "EV200", "EV217", "EV300", "EV317", "EV400",
                                                 "EV401", "EV416", "EV417", "EV500", "EV518", "EV600", "EV621",
                                                 "EV700", "EV708", "EV726", "EV800", "EV801", "EV815"};
  return names;
}

// Finds the builder for a name by exact, case-sensitive comparison: "Ev101" is the opening,
// "EV101" would not match it. The opening, the story scenes, the stage events and the replays are
// tried in this order and the first match wins.
std::vector<uint8_t> BuildScript(const std::string& name) {
  if (name == "Ev101") return StoryStart();
  for (const Scene& s : Scenes())
    if (name == s.name) return StoryScene(s);
  const auto& events = Events();
  for (size_t i = 0; i < events.size(); ++i)
    if (name == events[i].label) return StageScene(events[i], static_cast<int32_t>(i));
  // SceneTable must have at least 14 entries; the row whose Script equals the name supplies the
  // replay's picture and number.
  for (int32_t k = 0; k < 14; ++k)
    if (SceneTable[static_cast<size_t>(k)].Script == name) return SceneReplay(k);
  // An unknown name yields an empty vector. Real scripts are not empty, as each contains at least
  // its closing opcode, so callers can tell the two apart.
  return {};
}

}  // namespace kiro::demo
