// The whole game on the demo data set, played as a user plays it: the real main window and its
// message loop on the headless backend, the title's new game and every story choice taken by
// timed clicks, the hero side of every battle played through the battle's replaceable player
// turn (testkit::TacticalPlayerTurn), from the opening movie through the 29 story steps and
// the ten battles to the ending; battle 1 played instead through the battle's own player turn
// by the test kit's timed player (testkit::TimedPlayer), clicking its menus and cursors as a
// person does; a defeat and its road back to the title; one seed and one
// input giving one run; and a battle saved in a player's turn and resumed from the title's
// load menu after the program has started again.
//
// Under the sanitizers the whole game takes too long: those builds play up to the end of the
// second battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "core/Messages.h"
#include "core/PrjUtils.h"
#include "core/SaveFile.h"
#include "demo_set.h"
#include "shell/KIRBForm.h"
#include "shell_fixture.h"
#include "sound/DDSDPCM.h"
#include "sound/ddsd.h"
#include "testkit/HeadlessApp.h"
#include "testkit/battle/BattleRunner.h"
#include "testkit/battle/TacticalAi.h"
#include "testkit/battle/TimedPlayer.h"

#if defined(__SANITIZE_ADDRESS__)
#define KIRO_WHOLE_GAME_SHORT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIRO_WHOLE_GAME_SHORT 1
#endif
#endif

namespace kiro::shelltest {
namespace {

using PlayerTurn = std::function<int32_t(TKirobanto&, int32_t)>;

#ifdef KIRO_WHOLE_GAME_SHORT
constexpr int32_t kLastBattlePlayed = 2;
#else
constexpr int32_t kLastBattlePlayed = 10;
#endif

// Where the timed clicks go: the title's new game and the yes of its question, then, over and
// over, the second line of a story choice's window (at y 200: lines of 24 pixels from y 232),
// which also advances every message and leaves every briefing.
constexpr TPoint kNewGame{320, 90};
constexpr TPoint kYes{190, 184};
constexpr TPoint kSecondChoice{190, 268};
constexpr uint64_t kClickEvery = 500;

// The input of a session: the title's new game and its question, then a click every half
// second up to `until`, when the window is asked to close.
std::string NewGameInput(uint64_t until) {
  std::ostringstream in;
  in << "2000 click " << kNewGame.X << ' ' << kNewGame.Y << '\n';
  in << "3500 move " << kYes.X << ' ' << kYes.Y << '\n';
  in << "3600 click " << kYes.X << ' ' << kYes.Y << '\n';
  for (uint64_t t = 6000; t < until; t += kClickEvery) {
    in << t - 50 << " move " << kSecondChoice.X << ' ' << kSecondChoice.Y << '\n';
    in << t << " click " << kSecondChoice.X << ' ' << kSecondChoice.Y << '\n';
  }
  in << until << " quit\n";
  return in.str();
}

// What a session did, as the window saw it.
struct Session {
  std::vector<std::string> log;  // every custom message the window got, in order
  std::vector<int32_t> steps;    // the story step each UM_ADVANCE_STORY ran
  std::vector<int32_t> battles;  // the battles started
  std::vector<int32_t> won;      // the battles ended by their victory
  std::vector<std::string> notes;  // how each battle ended
  int32_t gameOvers = 0;
  bool backAtTitle = false;  // the title came back after the ending or a defeat
  uint64_t virtualMs = 0;
  double realSeconds = 0;
  std::string options;  // BASIC.DAR after the window closed
  std::string saves;    // SEQUENCE.DAR
};

// The window's spy: hands every battle the test's player turn before its first tick, notes
// what the session did, and closes the window when the session's end has come.
class GameSpy : public Spy {
 public:
  GameSpy(TKIRBForm& f, HeadlessBackend& backend, Session& s, PlayerTurn turn,
          std::function<bool(uint32_t, const Session&)> stop)
      : Spy(f), backend_(backend), s_(s), turn_(std::move(turn)), stop_(std::move(stop)) {}

  intptr_t message(uint32_t msg, intptr_t w, intptr_t l) override {
    if (form.Battle && turn_ && !form.Battle->PlayerTurn) form.Battle->PlayerTurn = turn_;
    s_.log.push_back(std::to_string(msg) + " " + std::to_string(w) + " " + std::to_string(l));
    switch (msg) {
      case UM_START_BATTLE: s_.battles.push_back(static_cast<int32_t>(w)); break;
      case UM_ADVANCE_STORY:
        // A battle still there when the story goes on was won (its step frees it).
        if (form.Battle && form.Battle->BattleNo >= 1 && form.Battle->BattleNo <= kBattles) {
          s_.won.push_back(form.Battle->BattleNo);
          note("won");
        }
        s_.steps.push_back(w == 1 ? form.Step + 1 : form.Step);
        break;
      case UM_GAME_OVER:
        ++s_.gameOvers;
        if (form.Battle) note("lost");
        break;
      case UM_TITLE:
        if (!s_.steps.empty()) s_.backAtTitle = true;
        break;
      default: break;
    }
    if (!closing_ && stop_ && stop_(msg, s_)) {
      closing_ = true;
      backend_.closeAt(backend_.millis());
    }
    return Spy::message(msg, w, l);
  }

 private:
  // How the battle ended: its tick and every unit's class, level, HP and presence.
  void note(const char* how) {
    const TKirobanto& b = *form.Battle;
    std::ostringstream line;
    line << "battle " << b.BattleNo << ' ' << how << " at tick " << b.Tick << ':';
    for (int32_t i = 0; i <= b.LastUnit && i < kUnitSlots; ++i) {
      const TBattleUnit& u = b.Units[static_cast<size_t>(i)];
      if (u.UnitId == -1) continue;
      line << ' ' << i << "(class " << u.ClassId << " Lv" << u.Lv << ' ' << u.HP << '/' << u.MaxHP
           << (u.Present ? "" : " gone") << ')';
    }
    s_.notes.push_back(line.str());
  }

  HeadlessBackend& backend_;
  Session& s_;
  PlayerTurn turn_;
  std::function<bool(uint32_t, const Session&)> stop_;
  bool closing_ = false;
};

// Saves carry the wall clock's date: a fixed one, so that two runs write the same bytes.
int64_t FixedClock() { return int64_t{1046855224} * 1000000; }  // 2003-03-05 09:07:04 UTC

class WholeGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { set_ = SharedDemoSet(); }
  void SetUp() override {
    ASSERT_FALSE(set_.empty()) << "the demo data set could not be built";
    // The story opens and ends with its movies, which kirotool makes with the ffmpeg program.
    if (!std::filesystem::exists(set_ + "/DATA/Opening.mpg")) GTEST_SKIP() << "no movies in this demo set (no ffmpeg)";
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    setenv("TZ", "UTC", 1);
    tzset();
    SetSnapshotClock(FixedClock);
  }
  void TearDown() override {
    SetSnapshotClock(nullptr);
    unsetenv("KIROBANTO_SEED");
    unsetenv("TZ");
    tzset();
  }

  // A game folder of its own holding the set.
  std::string folder(const std::string& name) {
    const std::string f = dir.file(name);
    std::filesystem::create_directories(f);
    EXPECT_TRUE(CopyDemoSet(set_, f));
    return f;
  }

  // One run of the program in `game`: the units, the window and the message loop as the
  // program starts them, the input, and the end when `stop` says so (or the input's end).
  Session play(const std::string& game, uint64_t seed, const std::string& input, PlayerTurn turn,
               std::function<bool(uint32_t, const Session&)> stop,
               std::function<void(TKIRBForm&, testkit::HeadlessApp&)> during = nullptr) {
    Session s;
    setenv("KIROBANTO_SEED", std::to_string(seed).c_str(), 1);
    // The game state as a program that has just started holds it.
    std::fill(std::begin(ScriptVars), std::end(ScriptVars), 0);
    std::fill(std::begin(StoryVars), std::end(StoryVars), 0);
    std::fill(std::begin(PartyStatus), std::end(PartyStatus), 0);
    LastSlot = -1;
    const auto begin = std::chrono::steady_clock::now();
    {
      testkit::HeadlessApp h;
      h.backend().setAudioFollowsClock(true);
      TKIRBForm::LogoShown = false;
      StartServiceUnit();
      AppDir = GameFolder(game);
      StartShellUnit();
      std::string error;
      EXPECT_TRUE(h.backend().loadScriptText(input, "input", error)) << error;
      {
        TKIRBForm form(h.app());
        GameSpy spy(form, h.backend(), s, std::move(turn), std::move(stop));
        h.app().setHandler(&spy);
        h.app().setIdleHandler([&form] { form.MainHandler(); });
        if (during) during(form, h);
        h.app().run();
        h.app().setIdleHandler(nullptr);
        h.app().setHandler(nullptr);
      }
      s.virtualMs = h.now();
      StopShellUnit();
      StopServiceUnit();
    }
    s.realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    s.options = testkit::ReadFileText(game + "/BASIC.DAR");
    s.saves = testkit::ReadFileText(game + "/SEQUENCE.DAR");
    return s;
  }

  static int32_t Word(const std::string& bytes, size_t at) {
    if (bytes.size() < at + 4) return 0;
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
  }

  static std::string set_;
  testkit::TempDir dir{"whole"};
};

std::string WholeGame::set_;

// The steps from the opening to the step after battle n (the whole story for n = 10).
std::vector<int32_t> StepsThrough(int32_t lastBattle) {
  const int32_t afterBattle[kBattles + 1] = {0, 2, 5, 8, 11, 13, 16, 19, 22, 24, 28};
  std::vector<int32_t> steps;
  for (int32_t s = 0; s <= afterBattle[lastBattle]; ++s) steps.push_back(s);
  return steps;
}

TEST_F(WholeGame, FromNewGameToTheEndingWithEveryBattleWon) {
  const std::string game = folder("game");
  const std::vector<int32_t> steps = StepsThrough(kLastBattlePlayed);
  const Session s = play(game, 20030305, NewGameInput(4 * 3600 * 1000), testkit::TacticalPlayerTurn,
                         [&](uint32_t msg, const Session& now) {
                           // The title after the ending, after a defeat, or the step after the
                           // last battle played.
                           if (msg == UM_TITLE && now.backAtTitle) return true;
                           return kLastBattlePlayed < kBattles && now.steps.size() > steps.size();
                         });
  RecordProperty("virtual_seconds", std::to_string(s.virtualMs / 1000));
  RecordProperty("real_seconds", std::to_string(s.realSeconds));
  std::printf("whole game: %d battles won, %.1f s of virtual time in %.2f s\n", static_cast<int>(s.won.size()),
              static_cast<double>(s.virtualMs) / 1000.0, s.realSeconds);
  std::string notes;
  for (const std::string& n : s.notes) notes += n + "\n";
  EXPECT_EQ(s.gameOvers, 0) << notes;
  std::vector<int32_t> battles;
  for (int32_t b = 1; b <= kLastBattlePlayed; ++b) battles.push_back(b);
  EXPECT_EQ(s.battles, battles);
  EXPECT_EQ(s.won, battles) << notes;
  std::vector<int32_t> ran = s.steps;
  if (ran.size() > steps.size()) ran.resize(steps.size());
  EXPECT_EQ(ran, steps);
  if (kLastBattlePlayed == kBattles) {
    EXPECT_TRUE(s.backAtTitle);
    // The options file: the game started and the ending seen; the second route's ending
    // picture unlocked in the gallery.
    EXPECT_EQ(Word(s.options, opt::GameStarted), -1);
    EXPECT_EQ(Word(s.options, opt::EndingSeen), -1);
    ASSERT_GT(s.options.size(), static_cast<size_t>(opt::CGFlags + 89));
    EXPECT_EQ(static_cast<uint8_t>(s.options[opt::CGFlags + 89]), 0xFF);
  }
}

// Battle 1 played through the battle's own player turn by timed clicks: the test kit's timed
// player reads the window's back buffer and the battle, and clicks the command and system
// menus, the skill panel and the cursor loops as a person would; it also clicks the story
// through from the title's new game to battle 1 and on to battle 2. The stage's events (the
// guest in slot 5, who leaves when hero 1 joins) come in the middle of it.
TEST_F(WholeGame, BattleOneIsWonThroughThePlayersOwnTurnByTimedClicks) {
  const std::string game = folder("game");
  // Only the title: every later click is the player's.
  std::ostringstream in;
  in << "2000 click " << kNewGame.X << ' ' << kNewGame.Y << '\n';
  in << "3500 move " << kYes.X << ' ' << kYes.Y << '\n';
  in << "3600 click " << kYes.X << ' ' << kYes.Y << '\n';
  in << 3600 * 1000 << " quit\n";
  std::unique_ptr<testkit::TimedPlayer> player;
  bool story = false, briefing = false;
  bool guestStood = false, heroOneJoined = false, guestGone = false, turnReplaced = false;
  const Session s = play(
      game, 20030305, in.str(), nullptr,
      [&](uint32_t msg, const Session& now) {
        if (msg == UM_ADVANCE_STORY) story = true;
        if (msg == UM_START_BATTLE) briefing = true;
        if (msg == UM_BATTLE_STEP) briefing = false;
        const bool done = now.battles.size() >= 2 || now.gameOvers > 0;
        if (done && player) player->stop();
        return done;
      },
      [&](TKIRBForm& form, testkit::HeadlessApp& h) {
        testkit::TimedPlayer::Setup setup;
        setup.battle = [&]() -> TKirobanto* {
          TKirobanto* b = form.Battle;
          turnReplaced = turnReplaced || (b && b->PlayerTurn);
          if (b && b->BattleNo == 1 && b->Tick > 0) {
            guestStood = guestStood || b->Units[5].Present;
            heroOneJoined = heroOneJoined || b->Units[1].Present;
            guestGone = guestGone || (guestStood && !b->Units[5].Present);
          }
          return b;
        };
        setup.mapInput = [&form] { return form.Mode == gmBattleMapInput; };
        // The story's messages and choices, and a battle's briefing and stage scripts.
        setup.storyWaits = [&] { return story && (!form.Battle || briefing || GameFlags->Get(gf::BandShown)); };
        setup.storyPoint = kSecondChoice;
        player = std::make_unique<testkit::TimedPlayer>(h.backend(), setup);
        player->start();
      });
  ASSERT_NE(player, nullptr);
  std::string notes;
  for (const std::string& n : s.notes) notes += n + "\n";
  std::string clicks;
  for (const std::string& l : player->log) clicks += l + "\n";
  RecordProperty("real_seconds", std::to_string(s.realSeconds));
  std::printf("battle 1 by timed clicks: %d turns, %zu steps, %d story clicks, %.1f s of virtual time in %.2f s\n",
              player->turns, player->log.size(), player->storyClicks, static_cast<double>(s.virtualMs) / 1000.0,
              s.realSeconds);
  EXPECT_FALSE(turnReplaced) << "the battle's own player turn was replaced";
  EXPECT_GT(player->turns, 3);
  EXPECT_EQ(s.gameOvers, 0) << notes << clicks;
  EXPECT_EQ(s.battles, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(s.won, std::vector<int32_t>{1}) << notes << clicks;
  // Step 4 starts battle 2.
  EXPECT_EQ(s.steps, (std::vector<int32_t>{0, 1, 2, 3, 4})) << notes;
  // The guest stood on the map (it never acts) until hero 1 came in its place.
  EXPECT_TRUE(guestStood);
  EXPECT_TRUE(heroOneJoined);
  EXPECT_TRUE(guestGone);
  // Every kind of step a turn has was taken through the window.
  for (const char* what : {"move ", "destination ", "skill ", "skill row ", "target ", "end ", "look around ",
                           "leave look-around ", "system ", "cancel system menu "}) {
    EXPECT_NE(clicks.find(what), std::string::npos) << what;
  }
}

// A player's turn that ends at once: the enemies come, and a hero falls in the first battle.
int32_t IdleTurn(TKirobanto&, int32_t) { return 0; }

TEST_F(WholeGame, ADefeatShowsTheGameOverPictureAndGoesBackToTheTitleWithItsMusic) {
  const std::string game = folder("game");
  // The game-over picture as the set holds it, and whether the window showed it whole.
  std::unique_ptr<TBitmapX> picture;
  bool shown = false, defeatMusic = false, titleMusic = false, battleGone = false;
  testkit::HeadlessApp* app = nullptr;
  TKIRBForm* window = nullptr;
  const Session s = play(
      game, 7, NewGameInput(3600 * 1000), IdleTurn,
      [&](uint32_t msg, const Session& now) {
        if (msg == UM_GAME_OVER && window) {
          std::string em11;
          ResolveDataFile("Data\\BGM\\EM11.dat", em11);
          defeatMusic = CurrentBGMName == em11;
          picture = TBitmapX::CreateFromArchive(FindArchive("GameOver"), "GameOver");
        }
        if (msg == UM_TITLE && now.gameOvers > 0 && window) {
          std::string em01;
          ResolveDataFile("Data\\BGM\\EM01.dat", em01);
          titleMusic = CurrentBGMName == em01 && window->Sound->Loop && window->Sound->StreamOpen;
          battleGone = window->Battle == nullptr && window->Mode == gmIdle;
          return true;
        }
        return false;
      },
      [&](TKIRBForm& form, testkit::HeadlessApp& h) {
        window = &form;
        app = &h;
        h.backend().onPresent = [&](const PixelView& v) {
          if (!picture || picture->Empty() || shown) return;
          bool same = true;
          for (int32_t y = 10; y < 480 && same; y += 47)
            for (int32_t x = 10; x < 640 && same; x += 53) {
              const uint8_t* a = v.row(y) + 3 * x;
              const uint8_t* b = picture->GetRow(y) + 3 * x;
              same = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
            }
          shown = same;
        };
      });
  ASSERT_EQ(s.gameOvers, 1) << "no defeat within the hour";
  ASSERT_FALSE(s.log.empty());
  EXPECT_EQ(s.battles, std::vector<int32_t>{1});
  EXPECT_TRUE(s.won.empty());
  // The message that lost the battle names it.
  EXPECT_NE(std::find(s.log.begin(), s.log.end(), std::to_string(UM_GAME_OVER) + " 1 0"), s.log.end());
  EXPECT_TRUE(defeatMusic) << "the defeat's music EM11 was not playing";
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(picture->Empty());
  EXPECT_TRUE(shown) << "the game-over picture never stood whole on the window";
  EXPECT_TRUE(titleMusic) << "the title's music EM01 was not playing, looping, when the title came back";
  EXPECT_TRUE(battleGone);
  EXPECT_TRUE(s.backAtTitle);
}

// A player's turn that saves at the start of its unit's `nth` turn, through the battle's own
// save (the system menu's: UM_SAVE_BATTLE to the window, its save menu, the result shown),
// then plays on as the tactical player. The clicks that take the story's choices pick slot 9
// of the save menu (its left column, tenth line). `before` sees the battle just before the
// save, `after` just after it.
PlayerTurn SavingTurn(int32_t unit, int32_t nth, std::function<void(TKirobanto&)> before = nullptr,
                      std::function<void(TKirobanto&)> after = nullptr) {
  auto count = std::make_shared<int32_t>(0);
  return [=](TKirobanto& b, int32_t u) {
    if (u == unit && ++*count == nth && b.Host) {
      if (before) before(b);
      b.Host->SaveBattle();
      if (after) after(b);
    }
    return testkit::TacticalPlayerTurn(b, u);
  };
}
constexpr int32_t kClickedSlot = 9;

TEST_F(WholeGame, OneSeedAndOneInputGiveOneRun) {
  // Battle 1 with a save in it, won, and the story after it, twice from the same seed.
  const auto through = [](uint32_t, const Session& now) { return now.steps.size() > 3; };
  const std::string input = NewGameInput(3600 * 1000);
  const Session a = play(folder("a"), 424242, input, SavingTurn(0, 2), through);
  const Session b = play(folder("b"), 424242, input, SavingTurn(0, 2), through);
  ASSERT_EQ(a.won, std::vector<int32_t>{1});
  EXPECT_EQ(a.steps, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_TRUE(a.log == b.log) << a.log.size() << " and " << b.log.size() << " messages";
  EXPECT_EQ(a.virtualMs, b.virtualMs);
  // The save: a battle slot of battle 1 in slot 9, the same bytes in both runs.
  const size_t at = static_cast<size_t>(kClickedSlot) * kSaveSlotSize;
  ASSERT_GE(a.saves.size(), at + kSlotHeaderSize + 4);
  EXPECT_EQ(Word(a.saves, at), skBattle);
  EXPECT_EQ(Word(a.saves, at + kSlotHeaderSize), 1);
  EXPECT_TRUE(a.saves == b.saves) << [&] {
    size_t i = 0;
    while (i < a.saves.size() && i < b.saves.size() && a.saves[i] == b.saves[i]) ++i;
    return "first difference at byte " + std::to_string(i) + " of " + std::to_string(a.saves.size()) + " and " +
           std::to_string(b.saves.size());
  }();
  EXPECT_TRUE(a.options == b.options);
  // Another seed plays another battle.
  const Session c = play(folder("c"), 99, input, SavingTurn(0, 2), through);
  EXPECT_FALSE(a.log == c.log);
}

// Every unit as the save keeps it: cell, presence, facing, HP, barrier, level, uses.
std::vector<std::string> UnitsOf(const TKirobanto& b) {
  std::vector<std::string> out;
  for (int32_t i = 0; i <= b.LastUnit && i < kUnitSlots; ++i) {
    const TBattleUnit& u = b.Units[static_cast<size_t>(i)];
    if (u.UnitId == -1) continue;
    std::ostringstream line;
    line << i << " at " << u.X << ',' << u.Y << (u.Present ? " present" : " absent") << " facing "
         << static_cast<int>(u.Facing) << " hp " << u.HP << " barrier " << u.Barrier << " lv " << u.Lv << " uses";
    for (int32_t n : u.Uses) line << ' ' << n;
    out.push_back(line.str());
  }
  return out;
}

// A battle saved in a player's turn, the program started again in the same folder, the slot
// picked in the title's load menu: the battle goes on at the saved tick with the same unit to
// play and every unit where it was. (The save is made by the test's player turn through the
// battle's save; the same through the system menu's buttons belongs with the player's turn.)
TEST_F(WholeGame, ABattleSavedInAPlayersTurnResumesFromTheTitlesLoadMenu) {
  const std::string game = folder("game");
  std::vector<std::string> before;
  int32_t tick = -1, unit = -1;
  bool saved = false;
  const Session first = play(game, 5151, NewGameInput(3600 * 1000),
                             SavingTurn(
                                 0, 3,
                                 [&](TKirobanto& b) {
                                   before = UnitsOf(b);
                                   tick = b.Tick;
                                   unit = b.PlayerTimeLine[static_cast<size_t>(b.Tick)];
                                 },
                                 [&](TKirobanto&) { saved = true; }),
                             [&](uint32_t, const Session&) { return saved; });
  ASSERT_GE(tick, 0) << "the save was never made";
  ASSERT_EQ(Word(first.saves, static_cast<size_t>(kClickedSlot) * kSaveSlotSize), skBattle);

  // The program again: the title's load, then the clicks pick slot 9 in its menu.
  std::ostringstream in;
  in << "2000 move 320 150\n2100 click 320 150\n";
  for (uint64_t t = 4000; t < 600000; t += kClickEvery)
    in << t - 50 << " move " << kSecondChoice.X << ' ' << kSecondChoice.Y << '\n'
       << t << " click " << kSecondChoice.X << ' ' << kSecondChoice.Y << '\n';
  std::vector<std::string> after, breaks;
  int32_t resumedTick = -1, resumedUnit = -1, resumedBattle = 0;
  const PlayerTurn check = [&](TKirobanto& b, int32_t u) {
    if (resumedTick < 0) {
      resumedTick = b.Tick;
      resumedUnit = u;
      resumedBattle = b.BattleNo;
      after = UnitsOf(b);
      breaks = testkit::GridViolations(b);
    }
    return 0;
  };
  const Session second = play(game, 5151, in.str(), check, [&](uint32_t, const Session&) { return resumedTick >= 0; });
  EXPECT_TRUE(second.battles.empty());  // no new battle: a resume
  EXPECT_NE(std::find(second.log.begin(), second.log.end(),
                      std::to_string(UM_LOAD_SLOT) + " " + std::to_string(kClickedSlot) + " " + std::to_string(kClickedSlot)),
            second.log.end());
  ASSERT_GE(resumedTick, 0) << "the battle never reached a player's turn";
  EXPECT_EQ(resumedBattle, 1);
  EXPECT_EQ(resumedTick, tick);
  EXPECT_EQ(resumedUnit, unit);
  EXPECT_EQ(after, before);
  EXPECT_EQ(breaks, std::vector<std::string>{});
}

}  // namespace
}  // namespace kiro::shelltest
