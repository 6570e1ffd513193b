// The story steps on the headless window: the step table with its scripts, battles and
// results, the movies, the sequences that close an episode, and the ending. What the window
// shows is followed by a watcher that looks at one point of the window surface after every
// pump and notes each picture as it appears; clicks are given in answer to what it sees.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "core/Messages.h"
#include "core/PrjUtils.h"
#include "platform/Keys.h"
#include "platform/Movie.h"
#include "script/EventerII.h"
#include "shell_fixture.h"
#include "sound/DDSDPCM.h"
#include "sound/ddsd.h"
#include "testkit/ScriptAssembler.h"
#include "testkit/ZqcWriter.h"

namespace kiro::shelltest {
namespace {

using testkit::ScriptAssembler;

constexpr uint16_t kOpEnd = 2, kOpEndToTitle = 3, kOpLet = 35, kOpPause = 80;
// A number no opcode has: the script breaks there.
constexpr uint16_t kOpUnassigned = 20;
constexpr int32_t kStaffRollFrames = 2481, kStaffRollFrameMs = 26;

// The movies, made once by the ffmpeg program: solid red at 25 frames a second with a tone.
struct Movies {
  testkit::TempDir dir{"story-movies"};
  std::string why;
  std::string shortMovie, longMovie;
  Movies() {
    if (testkit::CommandOutput("command -v ffmpeg").empty()) {
      why = "the ffmpeg program is missing";
      return;
    }
    const auto make = [&](const std::string& name, int seconds) -> std::string {
      const std::string d = std::to_string(seconds);
      const std::string out = dir.file(name);
      const std::string cmd = "ffmpeg -nostdin -v error -y -f lavfi -i color=c=red:s=160x120:r=25:d=" + d +
                              " -f lavfi -i sine=f=440:sample_rate=32000:duration=" + d +
                              " -c:v mpeg1video -q:v 2 -c:a mp2 -ac 1 -f mpeg " + testkit::ShellQuote(out);
      int status = 0;
      testkit::CommandOutput(cmd, &status);
      if (status != 0) why = "ffmpeg failed: " + cmd;
      return dir.read(name);
    };
    shortMovie = make("short.mpg", 1);
    longMovie = make("long.mpg", 4);
  }
};

Movies& movies() {
  static Movies m;
  return m;
}

struct Bgr {
  uint8_t b, g, r;
};

// The pictures of the sequences, each of one colour of its own.
const std::map<std::string, Bgr>& Pictures() {
  static const std::map<std::string, Bgr> p = [] {
    std::map<std::string, Bgr> m{
        {"StaffRoll", {200, 0, 0}}, {"YokokuTTL", {0, 200, 0}}, {"StartTTL", {0, 200, 200}}, {"Zorida", {200, 0, 200}},
    };
    for (int n = 2; n <= 8; ++n) m["YOKOKU" + std::to_string(n)] = Bgr{static_cast<uint8_t>(20 * n), 100, 50};
    for (int n = 0; n <= 4; ++n) {
      const std::string e = "V-ed0" + std::to_string(n);
      m[e] = Bgr{50, static_cast<uint8_t>(20 * n + 10), 150};
      m[e + "x"] = Bgr{50, static_cast<uint8_t>(20 * n + 20), 150};
    }
    return m;
  }();
  return p;
}

// The credits of the staff roll: a white band with an alpha map.
std::vector<uint8_t> Credits() {
  testkit::ZqcImage z;
  z.width = 320;
  z.height = 60;
  z.bgr.assign(static_cast<size_t>(z.width) * z.height * 3, 255);
  z.alpha.assign(static_cast<size_t>(z.width) * z.height, 255);
  return testkit::WriteZqc(z);
}

// What the watcher saw at its point: a picture's name, "movie", "black" or "" (anything else).
struct Seen {
  std::string name;
  uint64_t ms;
  uint8_t mode;
  std::string music;
  bool musicLoops;
  bool effectPlaying;
};

class Story : public ShellTest {
 protected:
  static constexpr int32_t kX = 100, kY = 100;

  Story() {
    testkit::NafWriter cg;
    for (const auto& [name, c] : Pictures()) {
      const uint8_t bgr[3] = {c.b, c.g, c.r};
      cg.add(name, "BMP", SolidPicture(640, 480, bgr));
    }
    cg.add("Staff2", "ZQA", Credits());
    dir.write("DATA/CG.NAF", cg.bytes());
    testkit::QdaWriter se;
    for (const char* id : {"Click.wav", "Cancel.wav", "Bell.wav", "zorida"}) se.add(id, EffectWave());
    dir.write("DATA/SE.QDA", se.bytes());
    // The music the sequences play, by the table's relative paths from the game folder.
    for (const char* n : {"EM05", "RollRoll", "Next_02", "Next_03", "Next_04", "Next_05a", "Next_05b", "Next_06",
                          "Next_07", "Next_08"})
      dir.write(std::string("Data/BGM/") + n + ".dat", testkit::MusicFile(testkit::RampPattern(44100)));
    if (movies().why.empty()) {
      dir.write("DATA/Opening.mpg", movies().shortMovie);
      dir.write("DATA/Ending.mpg", movies().shortMovie);
      dir.write("DATA/Long.mpg", movies().longMovie);
    }
    std::fill(std::begin(StoryVars), std::end(StoryVars), 0);
    std::fill(std::begin(ScriptVars), std::end(ScriptVars), 0);
    LastSlot = -1;
  }
  ~Story() override {
    if (form) {
      if (watch_) h.app().removeFrameTask(watch_);
      delete form->Battle;
      form->Battle = nullptr;
    }
  }

  // The window, with these scripts in the Scenario archive.
  void start(const std::map<std::string, std::vector<uint8_t>>& scripts = {}) {
    if (watch_) h.app().removeFrameTask(watch_);
    watch_ = 0;
    actions_.clear();
    seen.clear();
    CurrentBGMName.clear();
    testkit::NafWriter scenario;
    for (const auto& [name, bytes] : scripts) scenario.add(name, "EVT", bytes);
    dir.write("DATA/Scenario.NAF", scenario.bytes());
    create();
    watch_ = h.app().addFrameTask([this] { look(); });
  }
  bool needMovies() {
    if (!movies().why.empty()) {
      std::printf("skipped: %s\n", movies().why.c_str());
      return false;
    }
    return true;
  }

  // A click `afterMs` after the picture first shows.
  void clickOn(const std::string& name, uint64_t afterMs = 300) {
    onSeen(name, afterMs, [this] { h.backend().clickAt(h.now(), MouseButton::Left, 10, 10); });
  }
  // Something done `afterMs` after the picture first shows.
  void onSeen(const std::string& name, uint64_t afterMs, std::function<void()> action) {
    actions_.emplace(name, Action{afterMs, std::move(action)});
  }

  // The names seen, in order, without repeats of the one before, without "" and without the
  // black that every sequence starts from.
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (const Seen& s : seen)
      if (!s.name.empty() && (v.empty() || v.back() != s.name)) v.push_back(s.name);
    if (!v.empty() && v.front() == "black") v.erase(v.begin());
    return v;
  }
  const Seen* first(const std::string& name) const {
    for (const Seen& s : seen)
      if (s.name == name) return &s;
    return nullptr;
  }
  // The music started, in order, with whether it loops.
  std::vector<std::pair<std::string, bool>> music() const {
    std::vector<std::pair<std::string, bool>> v;
    for (const Seen& s : seen)
      if (!s.music.empty() && (v.empty() || v.back().first != s.music)) v.emplace_back(s.music, s.musicLoops);
    return v;
  }
  bool effectDuring(const std::string& name) const {
    for (const Seen& s : seen)
      if (s.name == name && s.effectPlaying) return true;
    return false;
  }

  // A story script: ScriptVars... StoryVars[mark] := value, then the ending opcode.
  static std::vector<uint8_t> Script(int32_t mark, int32_t value, uint16_t end = kOpEnd) {
    ScriptAssembler a;
    a.op(kOpLet).D(vkStory, vkLiteral, mark).V(value);
    a.op(end).V(0);
    return a.finish();
  }

  // The sequences end on black; the watcher sees the last frame only at the next pump.
  bool backBufferBlack() const {
    for (int32_t y : {0, 240, 479}) {
      const uint8_t* row = form->BackBuffer->GetRow(y);
      if ((row[0] | row[1] | row[2] | row[3 * 320] | row[3 * 639 + 2]) != 0) return false;
    }
    return true;
  }
  void playMusic() {
    h.app().send(UM_PLAY_BGM, 1, 1);
    ASSERT_TRUE(form->Sound->StreamOpen);
  }
  // The messages waiting in the queue, taken off it without running them.
  std::vector<Received> takePosted() {
    struct Recorder : WindowHandler {
      std::vector<Received> got;
      intptr_t message(uint32_t msg, intptr_t w, intptr_t l) override {
        got.push_back(Received{msg, w, l});
        return 0;
      }
    } rec;
    h.app().setHandler(&rec);
    pump();
    h.app().setHandler(spy.get());
    return rec.got;
  }
  uint64_t advanceSent(intptr_t wParam = 0) {
    const uint64_t t0 = h.now();
    h.app().send(UM_ADVANCE_STORY, wParam, 0);
    return h.now() - t0;
  }

  std::vector<Seen> seen;

 private:
  void look() {
    if (!form) return;
    const uint8_t* p = h.app().surface().row(kY) + 3 * kX;
    std::string name;
    if (p[2] > 200 && p[1] < 60 && p[0] < 60) {
      name = "movie";
    } else if ((p[0] | p[1] | p[2]) == 0) {
      name = "black";
    } else {
      for (const auto& [n, c] : Pictures())
        if (p[0] == c.b && p[1] == c.g && p[2] == c.r) name = n;
    }
    const TDDSDChannel* effect = form->Sound->ChannelOf(1);
    Seen now{name, h.now(), form->Mode, CurrentBGMName, form->Sound->Loop, effect && (effect->GetStatus() & 1) != 0};
    if (!seen.empty() && seen.back().name == now.name && seen.back().music == now.music &&
        seen.back().effectPlaying == now.effectPlaying)
      return;
    const bool newName = seen.empty() || seen.back().name != name;
    seen.push_back(now);
    if (!newName) return;
    const auto [from, to] = actions_.equal_range(name);
    for (auto a = from; a != to; ++a) h.backend().taskAt(h.now() + a->second.afterMs, a->second.action);
    actions_.erase(from, to);
  }

  struct Action {
    uint64_t afterMs;
    std::function<void()> action;
  };
  uint64_t watch_ = 0;
  std::multimap<std::string, Action> actions_;
};

TEST_F(Story, OpeningPlaysTheMovieShowsTheSponsorStartsTheGameAndChainsToTheFirstBattle) {
  if (!needMovies()) return;
  ScriptAssembler ev101;
  // What the variables held when the script began, and a mark that it ran.
  ev101.op(kOpLet).D(vkStory, vkLiteral, 50).V(vkScript, vkLiteral, 5);
  ev101.op(kOpLet).D(vkStory, vkLiteral, 51).V(vkStory, vkLiteral, 7);
  ev101.op(kOpLet).D(vkStory, vkLiteral, 52).V(1);
  ev101.op(kOpEnd).V(0);
  start({{"Ev101", ev101.finish()}});
  ScriptVars[5] = 9;
  StoryVars[7] = 3;
  form->Step = 0;
  testing::internal::CaptureStderr();
  advanceSent();

  const Seen* movie = first("movie");
  const Seen* sponsor = first("Zorida");
  ASSERT_NE(movie, nullptr);
  ASSERT_NE(sponsor, nullptr);
  EXPECT_EQ(movie->mode, gmMovie);
  EXPECT_EQ(sponsor->mode, gmStory);
  EXPECT_GE(sponsor->ms, movie->ms + 900);
  EXPECT_TRUE(effectDuring("Zorida"));
  EXPECT_TRUE(backBufferBlack());
  EXPECT_FALSE(form->Movie->isOpen());
  EXPECT_EQ(StoryVars[50], 0);
  EXPECT_EQ(StoryVars[51], 0);
  EXPECT_EQ(StoryVars[52], 1);
  EXPECT_EQ(OptionWord(opt::GameStarted), -1);
  EXPECT_EQ(form->Mode, gmStory);

  // The script ended normally: the next step runs from the queue, and creates battle 1.
  spy->received.clear();
  pump();
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_GE(spy->received.size(), 2u);
  EXPECT_EQ(spy->received[0].msg, UM_ADVANCE_STORY);
  EXPECT_EQ(spy->received[0].wParam, 1);
  EXPECT_EQ(spy->received[0].lParam, 256);
  EXPECT_EQ(spy->received[1].msg, UM_START_BATTLE);
  EXPECT_EQ(spy->received[1].wParam, 1);
  EXPECT_EQ(form->Step, 1);
  // The battle itself starts: this data set has no stage, so it refuses, says so, posts no
  // tick, and the idle window brings the title back.
  ASSERT_EQ(h.backend().messages().size(), 1u);
  EXPECT_NE(h.backend().messages()[0].find("戦闘 1 "), std::string::npos) << log;
  EXPECT_EQ(form->Battle, nullptr);
  EXPECT_EQ(form->Mode, gmIdle);
  EXPECT_EQ(spy->count(UM_BATTLE_STEP), 0u);
}

TEST_F(Story, BattleStepsCreateTheirBattleAndTheStepAfterFreesItBeforeItsScript) {
  struct Case {
    int32_t step, battle;
    const char* after;
  } cases[] = {{1, 1, "EV117"}, {4, 2, "EV217"}, {7, 3, "EV317"}, {10, 4, "EV401"}, {15, 6, "EV518"},
               {18, 7, "EV621"}, {21, 8, "EV708"}, {23, 9, "EV726"}, {26, 10, "EV815"}};
  std::map<std::string, std::vector<uint8_t>> scripts;
  for (const Case& c : cases) scripts[c.after] = Script(60, c.step, kOpEndToTitle);
  start(scripts);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    form->Step = c.step;
    form->Mode = gmStory;
    advanceSent();
    ASSERT_NE(form->Battle, nullptr);
    EXPECT_EQ(form->Battle->BattleNo, c.battle);
    // The message's handler sets the mode, not the step.
    EXPECT_EQ(form->Mode, gmStory);
    std::vector<Received> posted = takePosted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].msg, UM_START_BATTLE);
    EXPECT_EQ(posted[0].wParam, c.battle);
    EXPECT_EQ(posted[0].lParam, 0);

    // The battle is won: the step after it.
    StoryVars[60] = 0;
    advanceSent(1);
    EXPECT_EQ(form->Step, c.step + 1);
    EXPECT_EQ(form->Battle, nullptr);
    EXPECT_EQ(StoryVars[60], c.step);
    EXPECT_EQ(form->Mode, gmIdle);
  }
}

TEST_F(Story, ScriptResultsLeadToTheNextStepASavedGameOrTheTitle) {
  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>()> script;  // null: no script of that name
    uint8_t stopCode;                              // asked for while the script pauses; 0 none
    uint8_t mode;
    bool musicPlays;
    uint32_t posted;  // 0 none
    intptr_t wParam, lParam;
  };
  const auto pausing = [] {
    ScriptAssembler a;
    a.op(kOpPause).V(500);
    a.op(kOpLet).D(vkStory, vkLiteral, 60).V(1);
    a.op(kOpEnd).V(0);
    return a.finish();
  };
  const Case cases[] = {
      {"ends", [] { return Script(60, 1); }, 0, gmStory, true, UM_ADVANCE_STORY, 1, 256},
      {"to title", [] { return Script(60, 1, kOpEndToTitle); }, 0, gmIdle, false, 0, 0, 0},
      {"missing", nullptr, 0, gmIdle, false, 0, 0, 0},
      {"broken", [] { return Script(60, 1, kOpUnassigned); }, 0, gmIdle, false, 0, 0, 0},
      {"stopped", pausing, erStopped, gmIdle, false, 0, 0, 0},
      {"load picked", pausing, erLoadPicked, gmStory, false, UM_LOAD_SLOT, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stop();
    std::map<std::string, std::vector<uint8_t>> scripts;
    if (c.script) scripts["EV117"] = c.script();
    start(scripts);
    playMusic();
    LastSlot = 5;
    if (c.stopCode) {
      const uint8_t code = c.stopCode;
      h.backend().taskAt(h.now() + 100, [this, code] { form->Event->RequestStop(code); });
    }
    form->Step = 2;
    advanceSent();
    EXPECT_EQ(form->Mode, c.mode);
    EXPECT_EQ(form->Sound->StreamOpen.load(), c.musicPlays);
    std::vector<Received> posted = takePosted();
    // The script engine's own requests to stop the effects are not the step's.
    std::erase_if(posted, [](const Received& r) { return r.msg == UM_PLAY_SE; });
    if (c.posted == 0) {
      EXPECT_TRUE(posted.empty());
    } else {
      ASSERT_EQ(posted.size(), 1u);
      EXPECT_EQ(posted[0].msg, c.posted);
      EXPECT_EQ(posted[0].wParam, c.wParam);
      EXPECT_EQ(posted[0].lParam, c.lParam);
    }
    EXPECT_EQ(form->Step, 2);
  }
}

TEST_F(Story, StepThirteenTakesItsScriptByTheRoute) {
  start({{"EV416", Script(60, 416, kOpEndToTitle)}, {"EV417", Script(60, 417, kOpEndToTitle)}});
  for (int32_t route : {0, 1, -7}) {
    SCOPED_TRACE(route);
    StoryVars[14] = route;
    StoryVars[60] = 0;
    form->Step = 12;
    advanceSent(1);
    EXPECT_EQ(form->Step, 13);
    EXPECT_EQ(StoryVars[60], route != 0 ? 417 : 416);
  }
}

TEST_F(Story, StepsOutsideTheTableDoNothing) {
  start({{"Ev101", Script(60, 1)}});
  struct Case {
    int32_t step;
    intptr_t wParam;
    int32_t after;
  } cases[] = {{28, 1, 29},           {29, 0, 29},
               {-1, 0, -1},           {1000, 0, 1000},
               {INT32_MIN, 0, INT32_MIN}, {INT32_MAX, 1, INT32_MIN},
               {-5, 2, -5},           {-2, 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    form->Step = c.step;
    form->Mode = gmTitle;
    EXPECT_EQ(advanceSent(c.wParam), 0u);
    EXPECT_EQ(form->Step, c.after);
    EXPECT_EQ(form->Mode, gmTitle);
    EXPECT_EQ(form->Battle, nullptr);
    EXPECT_TRUE(takePosted().empty());
  }
  EXPECT_EQ(StoryVars[60], 0);
}

TEST_F(Story, EpisodeBreakWithoutInputRunsEverySequenceToItsEnd) {
  start({{"EV200", Script(60, 200)}});
  testkit::CurrentDirGuard inGameFolder(dir.path());
  form->Step = 3;
  const uint64_t t0 = h.now();
  advanceSent();
  EXPECT_EQ(StoryVars[60], 200);
  EXPECT_EQ(names(), (std::vector<std::string>{"StaffRoll", "black", "YokokuTTL", "YOKOKU2", "black", "StartTTL",
                                                 "Zorida", "black"}));
  const Seen* roll = first("StaffRoll");
  const Seen* title = first("YokokuTTL");
  const Seen* preview = first("YOKOKU2");
  const Seen* episode = first("StartTTL");
  const Seen* sponsor = first("Zorida");
  ASSERT_TRUE(roll && title && preview && episode && sponsor);
  // The roll: every frame, 26 ms each, with its music once.
  EXPECT_GE(title->ms - roll->ms, uint64_t{kStaffRollFrames} * kStaffRollFrameMs);
  // A timer has run out once the clock has passed its deadline: a frame takes 27 ms.
  EXPECT_LT(title->ms - roll->ms, uint64_t{kStaffRollFrames + 1} * (kStaffRollFrameMs + 1) + 1000);
  using Music = std::vector<std::pair<std::string, bool>>;
  EXPECT_EQ(music(), (Music{{BGMTable[15], false}, {BGMTable[16], false}}));
  // The preview: the title card for 5 seconds, the preview until its 33 seconds are up.
  EXPECT_GE(preview->ms - title->ms, 5000u);
  EXPECT_GE(episode->ms - title->ms, 32000u);
  EXPECT_LT(episode->ms - title->ms, 34500u);
  EXPECT_GE(sponsor->ms - episode->ms, 4000u);
  EXPECT_GE(h.now() - sponsor->ms, 5500u);
  EXPECT_TRUE(effectDuring("Zorida"));
  EXPECT_GT(h.now() - t0, 100000u);
  EXPECT_EQ(form->Mode, gmStory);
  std::vector<Received> posted = takePosted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].msg, UM_ADVANCE_STORY);
}

TEST_F(Story, ClicksCutEachSequenceOfTheBreakShort) {
  start({{"EV200", Script(60, 200)}});
  form->Step = 3;
  clickOn("StaffRoll", 2000);
  clickOn("YokokuTTL");
  clickOn("StartTTL");
  clickOn("Zorida");
  const uint64_t t0 = h.now();
  advanceSent();
  // Clicked on its title card, the preview picture never shows.
  EXPECT_EQ(names(), (std::vector<std::string>{"StaffRoll", "black", "YokokuTTL", "black", "StartTTL", "Zorida",
                                                 "black"}));
  const Seen* roll = first("StaffRoll");
  const Seen* title = first("YokokuTTL");
  ASSERT_TRUE(roll && title);
  // The roll ends with the frame of the click; its fade out and the fade in of the preview
  // take well under a second.
  EXPECT_LT(title->ms - roll->ms, 2000u + 2 * kStaffRollFrameMs + 1500);
  EXPECT_LT(h.now() - t0, 12000u);
  EXPECT_EQ(StoryVars[60], 200);
}

TEST_F(Story, OnlyTheSixthEpisodesScriptLeavesTheMusicOnWhenItDoesNotEndNormally) {
  struct Case {
    int32_t step;
    const char* script;
    uint8_t stopCode;  // 0: the script goes to the title; else asked for while it pauses
    bool musicPlays;
    uint8_t mode;
    size_t loads;
  } cases[] = {{3, "EV200", 0, false, gmIdle, 0},
               {17, "EV600", 0, true, gmIdle, 0},
               {17, "EV600", erLoadPicked, true, gmStory, 1},
               {17, "EV600", erStopped, true, gmIdle, 0},
               {3, "EV200", erLoadPicked, false, gmStory, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step << " " << int{c.stopCode});
    stop();
    // The script starts music 1, lets it come in, then pauses or goes to the title.
    ScriptAssembler a;
    a.op(170).V(1).V(1);
    a.op(kOpPause).V(c.stopCode ? 5000 : 100);
    a.op(kOpEndToTitle).V(0);
    start({{c.script, a.finish()}});
    form->Step = c.step;
    LastSlot = 3;
    clickOn("StaffRoll", 100);
    clickOn("YokokuTTL");
    clickOn("StartTTL");
    clickOn("Zorida");
    if (c.stopCode) {
      const uint8_t code = c.stopCode;
      onSeen("Zorida", 3000, [this, code] { form->Event->RequestStop(code); });
    }
    advanceSent();
    EXPECT_EQ(CurrentBGMName, AppDir + BGMTable[0]);
    EXPECT_EQ(form->Sound->StreamOpen.load(), c.musicPlays);
    EXPECT_EQ(form->Mode, c.mode);
    std::vector<Received> posted = takePosted();
    std::erase_if(posted, [](const Received& r) { return r.msg != UM_LOAD_SLOT; });
    ASSERT_EQ(posted.size(), c.loads);
    if (c.loads) {
      EXPECT_EQ(posted[0].wParam, 3);
    }
  }
}

TEST_F(Story, ThePreviewOfEachBreakHasItsPictureAndMusic) {
  struct Case {
    int32_t step, entry14;
    const char* picture;
    int32_t track;
  } cases[] = {{3, 0, "YOKOKU2", 17},  {6, 0, "YOKOKU3", 18},  {9, 0, "YOKOKU4", 19}, {14, 1, "YOKOKU5", 20},
               {14, 0, "YOKOKU5", 21}, {17, 0, "YOKOKU6", 22}, {20, 1, "YOKOKU7", 23}, {25, 0, "YOKOKU8", 24}};
  start();
  testkit::CurrentDirGuard inGameFolder(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step << " " << c.entry14);
    seen.clear();
    CurrentBGMName.clear();
    form->Step = c.step;
    StoryVars[14] = c.entry14;
    clickOn(c.picture);
    form->ShowNextEpisodePreview();
    const Seen* p = first(c.picture);
    ASSERT_NE(p, nullptr);
    using Music = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(music(), (Music{{BGMTable[static_cast<size_t>(c.track - 1)], false}}));
    EXPECT_TRUE(backBufferBlack());
    EXPECT_EQ(form->Mode, gmStory);
  }
}

TEST_F(Story, TheLastEpisodeShowsTheSponsorOnlyWhenItsScriptEndsNormally) {
  struct Case {
    uint16_t end;
    bool sponsor;
    uint8_t mode;
  } cases[] = {{kOpEnd, true, gmStory}, {kOpEndToTitle, false, gmIdle}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    stop();
    seen.clear();
    start({{"EV800", Script(60, 800, c.end)}, {"EV801", Script(61, 801)}});
    StoryVars[60] = StoryVars[61] = 0;
    form->Step = 24;
    clickOn("StaffRoll", 500);
    clickOn("YokokuTTL");
    clickOn("Zorida");
    advanceSent(1);
    EXPECT_EQ(form->Step, 25);
    EXPECT_EQ(StoryVars[60], 800);
    EXPECT_EQ(StoryVars[61], c.sponsor ? 801 : 0);
    EXPECT_EQ(first("Zorida") != nullptr, c.sponsor);
    // No episode title before the last battle.
    EXPECT_EQ(first("StartTTL"), nullptr);
    EXPECT_EQ(form->Mode, c.mode);
    std::vector<Received> posted = takePosted();
    EXPECT_EQ(posted.size(), c.sponsor ? 1u : 0u);
  }
}

TEST_F(Story, TheEndingByRouteUnlocksItsPictureAndGoesBackToTheTitleWithItsMusic) {
  if (!needMovies()) return;
  struct Case {
    int32_t route, e22, e17, e13;
    int32_t ending;  // 0..4: V-ed0n, gallery entry 86 + n
  } cases[] = {{1, 1, 0, 0, 0}, {1, 0, 1, 1, 4}, {2, 0, 0, 0, 3}, {3, 0, 1, 0, 2}, {3, 1, 0, 1, 4},
               {4, 0, 0, 1, 1}, {4, 1, 1, 0, 4}, {0, 1, 1, 1, 4}, {5, 1, 1, 1, 4}, {-1, 1, 1, 1, 4}};
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    seen.clear();
    std::fill_n(OptionsBlock.begin() + opt::CGFlags, opt::kUnlockBytes, uint8_t{0});
    SetOptionWord(opt::EndingSeen, 0);
    StoryVars[1] = c.route;
    StoryVars[22] = c.e22;
    StoryVars[17] = c.e17;
    StoryVars[13] = c.e13;
    const std::string name = "V-ed0" + std::to_string(c.ending);
    clickOn(name + "x");
    form->Step = 27;
    advanceSent(1);
    EXPECT_EQ(form->Step, 28);
    EXPECT_EQ(names(), (std::vector<std::string>{"movie", name, name + "x"}));
    EXPECT_TRUE(backBufferBlack());
    const Seen* a = first(name);
    const Seen* b = first(name + "x");
    ASSERT_TRUE(a && b);
    EXPECT_GE(b->ms - a->ms, 2000u);
    EXPECT_EQ(OptionWord(opt::EndingSeen), -1);
    for (int32_t e = 0; e < opt::kUnlockBytes; ++e)
      ASSERT_EQ(OptionsBlock[static_cast<size_t>(opt::CGFlags + e)], e == 86 + c.ending ? 0xFF : 0) << e;
    EXPECT_EQ(form->Mode, gmIdle);
    EXPECT_EQ(CurrentBGMName, AppDir + "Data\\BGM\\EM05.dat");
    EXPECT_TRUE(form->Sound->StreamOpen);
    EXPECT_TRUE(form->Sound->Loop);
  }
}

TEST_F(Story, AClickStopsTheMovieOnlyWhileOneIsPlayingAndKeysNever) {
  if (!needMovies()) return;
  start();
  const uint64_t t0 = h.now();
  uint8_t modeAtTwoSeconds = 0;
  h.backend().keyPressAt(t0 + 500, vk::Return);
  h.backend().keyPressAt(t0 + 1000, vk::Escape);
  h.backend().taskAt(t0 + 2000, [&] { modeAtTwoSeconds = form->Mode; });
  h.backend().clickAt(t0 + 2500, MouseButton::Left, 300, 200);
  form->PlayMovie("DATA\\Long.mpg");
  EXPECT_EQ(modeAtTwoSeconds, gmMovie);
  EXPECT_GE(h.now() - t0, 2500u);
  EXPECT_LT(h.now() - t0, 3000u);
  EXPECT_EQ(form->Mode, gmStory);
  EXPECT_FALSE(form->Movie->isOpen());

  // Outside mode 7 a click leaves a movie alone.
  ASSERT_TRUE(form->Movie->open(AppDir + "DATA\\Long.mpg"));
  ASSERT_TRUE(form->Movie->play());
  for (uint8_t mode : {gmIdle, gmTitle, gmStory, gmBattle, gmBattleMapInput}) {
    form->Mode = mode;
    h.backend().clickAt(h.now() + 10, MouseButton::Left, 300, 200);
    Wait(100, true);
    EXPECT_TRUE(form->Movie->playing()) << int{mode};
  }
  form->Movie->close();
}

// Step 0 with the opening movie made unplayable by `prepare`: the step never waits for a
// notification that cannot come.
struct Unplayable {
  bool ends, message, movieShown, scriptRuns;
};

class StoryMovieFails : public Story {
 protected:
  void run(const std::function<void()>& prepare, const Unplayable& c) {
    start({{"Ev101", Script(60, 101)}});
    prepare();
    form->Step = 0;
    const uint64_t took = advanceSent();
    EXPECT_EQ(h.app().terminated(), c.ends);
    ASSERT_EQ(h.backend().messages().size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_NE(h.backend().messages()[0].find("Opening.mpg"), std::string::npos);
    }
    EXPECT_EQ(StoryVars[60], c.scriptRuns ? 101 : 0);
    EXPECT_EQ(first("movie") != nullptr, c.movieShown);
    EXPECT_EQ(form->Mode, gmStory);
    EXPECT_FALSE(form->Movie->isOpen());
    if (c.ends) {
      EXPECT_LT(took, 1000u);
    }
  }
};

TEST_F(StoryMovieFails, AMissingMovieIsReportedAndEndsTheProgramAtOnce) {
  if (!needMovies()) return;
  run([&] { std::remove(dir.file("DATA/Opening.mpg").c_str()); }, {true, true, false, false});
}

TEST_F(StoryMovieFails, AFileThatIsNoMovieIsPassedOver) {
  if (!needMovies()) return;
  run([&] { dir.write("DATA/Opening.mpg", std::string("no movie here\n")); }, {false, false, false, true});
}

TEST_F(StoryMovieFails, ClosingTheWindowDuringTheMovieEndsTheStep) {
  if (!needMovies()) return;
  run([&] { h.backend().closeAt(h.now() + 400); }, {true, false, true, false});
}

}  // namespace
}  // namespace kiro::shelltest
