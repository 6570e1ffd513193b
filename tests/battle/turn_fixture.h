// A player's turn on an open 16 x 10 map: the four heroes on the map, the battle's own
// pictures from the test kit, the turn's decisions scripted (or left to the real menus and
// loops), and a paint hook that sees what each repaint shows.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "movement_fixture.h"
#include "presentation/MenuUtility.h"
#include "testkit/battle/BattleParts.h"

namespace kiro::battletest {

// Decisions from queues; a queue run dry answers end, cancel or no cell. Every call is logged
// with the items the menu offers.
struct ScriptedTurn : TTurnDecisions {
  struct Pick {
    int32_t code, kind, entry;
  };
  std::deque<int32_t> commands, systems;
  std::deque<Pick> skills;
  std::deque<TPoint> moves, targets;
  std::vector<std::string> log;
  // Runs before each command menu answer (a test's look at the state between steps).
  std::function<void(TKirobanto&)> beforeCommand;

  static std::string offered(const TBtnMenu& m, const std::array<const char*, 4>& names) {
    std::string s;
    for (size_t i = 0; i < names.size(); ++i)
      if (m.Enabled[i]) s += std::string(" ") + names[i];
    return s;
  }
  template <class T>
  static T take(std::deque<T>& q, T dry) {
    if (q.empty()) return dry;
    T v = q.front();
    q.pop_front();
    return v;
  }
  int32_t Command(TKirobanto& b, int32_t, int32_t) override {
    if (beforeCommand) beforeCommand(b);
    log.push_back("command" + offered(CommandMenu, {"skill", "move", "end", "system"}));
    return take(commands, 16);
  }
  int32_t System(TKirobanto&, int32_t, int32_t) override {
    log.push_back("system" + offered(BattleSystemMenu, {"save", "load", "settings", "quit"}));
    return take(systems, -1);
  }
  int32_t Skill(TKirobanto&, int32_t unit, int32_t& kind, int32_t& entry) override {
    log.push_back("skill of " + std::to_string(unit));
    const Pick p = take(skills, Pick{-1, 0, -1});
    if (p.code != -1) {
      kind = p.kind;
      entry = p.entry;
    }
    return p.code;
  }
  void MoveTarget(TKirobanto&, int32_t x, int32_t y, TPoint& target) override {
    log.push_back("move from " + std::to_string(x) + "," + std::to_string(y));
    target = take(moves, TPoint{-1, -1});
  }
  void ActionTarget(TKirobanto& b, int32_t, int32_t, TReachBlock& reach, int32_t slot, int32_t, int32_t mode,
                    TPoint& target) override {
    const char* block = &reach == &b.AttackReach ? "attack" : &reach == &b.HealReach ? "heal" : "detox";
    log.push_back(std::string("target ") + block + " list " + std::to_string(slot) + " mode " + std::to_string(mode));
    target = take(targets, TPoint{-1, -1});
  }
  void Look(TKirobanto&, int32_t, int32_t) override { log.push_back("look"); }
};

// The window's handler with a look at every repaint.
class PaintHook : public testkit::InputHandler {
 public:
  void paint() override {
    if (onPaint) onPaint();
  }
  std::function<void()> onPaint;
};

class TurnTest : public Movement {
 protected:
  void SetUp() override {
    Movement::SetUp();
    parts_ = std::make_unique<testkit::BattlePartsArchive>(dir.file("DATA/BattleParts.NAF"));
    // The pictures a battle loads when it is made.
    battle->SLGCursor = TBitmapX::CreateFromArchive(parts_->archive(), "SLGCursor");
    battle->Num911Alpha = TBitmapX::CreateFromArchive(parts_->archive(), "Num911Alpha");
    battle->AN12x16 = TBitmapX::CreateFromArchive(parts_->archive(), "AN12x16");
    resize(16, 10);
    battle->MapPicture = TBitmapX::CreateSize(16 * kCellSize, 10 * kCellSize, 0x305030);
    battle->Tick = 5;
    // Heroes 0..3 on the map (the tick's defeat check reads them; battle 1's stage events
    // let hero 1 join while it is away).
    for (int32_t s = 0; s < 4; ++s) hero(s, 12 + s % 2, 6 + s);
    h.setHandler(&paints);
  }
  void TearDown() override {
    Movement::TearDown();
    parts_.reset();
    GameFlags->SetOff(gf::Quit);
  }

  // A hero of its own class with uses in every weapon slot its class has in this battle, one
  // heal and one detox use, MP 9.
  TBattleUnit& hero(int32_t slot, int32_t x, int32_t y) {
    const TBattleUnit& before = unit(slot);
    if (before.Present && battle->UnitGrid.Get(before.X, before.Y, kNoUnit) == slot)
      battle->UnitGrid.Set(before.X, before.Y, kNoUnit);
    TBattleUnit& u = mover(slot, x, y, 9);
    withUses(u);
    return u;
  }
  void withUses(TBattleUnit& u) {
    u.Uses.fill(kNoUses);
    const TCharaTable* c = CharaOf(u.ClassId);
    for (size_t s = 0; c && s < kWeaponSlots; ++s)
      if (c->Weapons[static_cast<size_t>(battle->BattleNo - 1)][s] != kNoWeapon) u.Uses[s] = 10;
    u.HealUses = 5;
    u.DetoxUses = 1;
  }
  TBattleUnit& enemy(int32_t slot, int32_t x, int32_t y, int32_t classId = 8) {
    TBattleUnit& u = mover(slot, x, y, 5);
    u.ClassId = classId;
    return u;
  }
  // The turn of this unit at the current tick, with the scripted decisions.
  int32_t play(int32_t slot) {
    battle->PlayerTimeLine[static_cast<size_t>(battle->Tick)] = static_cast<uint8_t>(slot);
    battle->Decisions = &script;
    return battle->RunPlayerTurn();
  }
  TColor backAt(int32_t x, int32_t y) const { return host.screen->GetPixelColor(x, y); }
  // The panel font's digit d drawn with its cell at (x, y) of the back buffer, and no other.
  bool digitAt(int32_t x, int32_t y, int32_t d) const {
    for (int32_t e = 0; e <= 9; ++e) {
      const TPoint dot = testkit::parts::Digit911Dot(e);
      if ((backAt(x + dot.X, y + dot.Y) == 0xFFFFFF) != (e == d)) return false;
    }
    return true;
  }

  ScriptedTurn script;
  PaintHook paints;

 private:
  std::unique_ptr<testkit::BattlePartsArchive> parts_;
};

}  // namespace kiro::battletest
