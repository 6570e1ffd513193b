// A player for the hero side that plays through the battle's real player turn (the command and
// system menus, the skill panel and the three cursor loops) by timed input on the headless
// backend, as a person at the window would: every 20 ms of virtual time it looks at the back
// buffer and the battle, and when a menu, panel or cursor waits for it, it moves the pointer
// and clicks there, or presses keys where a menu lies partly off the window.
//
// It finds a ring menu on the screen by its pictures (the panel and the button sheet, where
// they are opaque), clicks an item where the menu's hit mask has that item's colour, picks a
// skill panel row by the panel's order of entries, and scrolls a cursor loop with the right
// button at the view's edge to bring a cell into view. What to do each turn comes from the
// tactical player (TacticalAi.h), asked afresh at every command menu for what the turn still
// allows. Once, on its first turn, it also opens the look-around (the command menu cancelled)
// and the system menu (and cancels it), as a new player finds their way.
//
// Between player turns it can click for the story: whenever `storyWaits` says a message, a
// choice or a briefing waits, it clicks at `storyPoint` every half second.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/Kirobanto.h"
#include "platform/headless/Headless.h"
#include "presentation/MenuUtility.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/battle/TacticalAi.h"

namespace kiro::testkit {

class TimedPlayer {
 public:
  struct Setup {
    // The battle being played, or null between battles.
    std::function<TKirobanto*()> battle;
    // The window is in its map-input mode (a cursor loop runs).
    std::function<bool()> mapInput;
    // A story message, a choice or a briefing waits for a click (null: never).
    std::function<bool()> storyWaits;
    TPoint storyPoint{190, 268};
    // Open the look-around and the system menu once, on the first turn.
    bool explore = true;
  };

  TimedPlayer(HeadlessBackend& backend, Setup setup);
  ~TimedPlayer();
  TimedPlayer(const TimedPlayer&) = delete;
  TimedPlayer& operator=(const TimedPlayer&) = delete;

  void start();
  void stop() { stopped_ = true; }

  // What it did, one line a step ("move 120,72", "skill by keys", "target 264,216"...).
  std::vector<std::string> log;
  // Player turns it met (a unit's turn at a tick).
  int32_t turns = 0;
  // Clicks it gave the story.
  int32_t storyClicks = 0;

 private:
  enum class Phase : uint8_t { None, Look, Move, Skill, Target };
  struct Ring {
    std::unique_ptr<TBitmapX> panel, sheet, mask;
  };

  void schedule();
  void look();
  bool turnStep(TKirobanto& b);
  void cursorStep(TKirobanto& b, TBattleUnit& u);
  void skillStep(TKirobanto& b);
  void commandStep(TKirobanto& b, TBattleUnit& u, TPoint panel);
  void story();

  uint64_t now() const;
  void note(const std::string& what, TPoint p);
  void clickAt(TPoint p, const char* what, MouseButton button = MouseButton::Left);
  void choose(const TBtnMenu& menu, size_t item, TPoint panel, const char* what);
  // Presses the pointer at the view cell `cell` (a map cell), scrolling it into view first.
  void clickCell(TKirobanto& b, TPoint cell, const char* what);
  void releaseRight();

  const Ring& ring(const TBtnMenu& menu);
  bool ringShown(const TKirobanto& b, const TBtnMenu& menu, TPoint panel);
  // Where on the window item `item` of the menu at `panel` can be clicked; (-1, -1) when
  // no pixel of it lies on the window.
  TPoint itemPoint(const TBtnMenu& menu, size_t item, TPoint panel);

  HeadlessBackend& backend_;
  Setup setup_;
  std::map<std::string, Ring> rings_;
  const TKirobanto* ringsOf_ = nullptr;
  uint64_t quietUntil_ = 0;
  uint64_t nextStory_ = 0;
  bool stopped_ = false;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // The turn being played, what it has done and what it is about to do.
  const TKirobanto* battleSeen_ = nullptr;
  int32_t turnTick_ = -1, turnUnit_ = -1;
  bool moved_ = false, acted_ = false;
  bool lookedAround_ = false, sawSystemMenu_ = false;
  Phase phase_ = Phase::None;
  TacticalPlan plan_;
  bool holdingRight_ = false;
  TPoint holdPoint_{};
  uint64_t scrollSince_ = 0;
};

}  // namespace kiro::testkit
