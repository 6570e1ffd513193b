// Where units look: toward each other in an attack, and after a placement or a move toward the
// opponents around them, turning the adjacent ones to face them.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/Random.h"

namespace kiro {

namespace {

// The order in which a side looks around, by the battle's default facing of that side.
constexpr std::array<std::array<uint8_t, 4>, 4> HeroSearchOrder = {{{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 0, 3, 1}, {3, 1, 2, 0}}};
constexpr std::array<std::array<uint8_t, 4>, 4> EnemySearchOrder = {{{0, 2, 1, 3}, {1, 3, 0, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}}};

// The side a record counts to: the heroes' below UnitId 8.
bool HeroSide(const TBattleUnit& u) { return u.UnitId < kFirstEnemy; }

// Opponents are looked for this far (Manhattan distance, both bounds included).
constexpr int64_t kNearest = 2;
constexpr int64_t kFarthest = 5;
constexpr int32_t kLastHero = kHeroCount - 1;

int64_t Distance(const TBattleUnit& a, const TBattleUnit& b) {
  return std::abs(int64_t{a.X} - b.X) + std::abs(int64_t{a.Y} - b.Y);
}

uint8_t Row(uint8_t facing) { return facing < 4 ? facing : 0; }

}  // namespace

uint8_t TKirobanto::DefaultHeroFacing() const {
  const TBattleMap* m = BattleMapOf(BattleNo);
  return m ? Row(m->HeroFacing) : 0;
}

uint8_t TKirobanto::DefaultEnemyFacing() const {
  const TBattleMap* m = BattleMapOf(BattleNo);
  return m ? Row(m->EnemyFacing) : 0;
}

uint8_t TKirobanto::FacingToward(const TBattleUnit& a, const TBattleUnit& b) {
  if (a.X == b.X) return a.Y > b.Y ? 3 : 0;
  if (a.Y == b.Y) return a.X > b.X ? 1 : 2;
  const int64_t dx = std::abs(int64_t{a.X} - b.X);
  const int64_t dy = std::abs(int64_t{a.Y} - b.Y);
  if (dx > dy) return a.X > b.X ? 1 : 2;
  return a.Y > b.Y ? 3 : 0;
}

uint8_t TKirobanto::FaceToward(const TBattleUnit& me, TPoint target) const {
  if (me.Y == target.Y) return me.X > target.X ? 1 : 2;
  if (me.X == target.X) return me.Y > target.Y ? 3 : 0;
  const int64_t dx = int64_t{target.X} - me.X;
  const int64_t dy = int64_t{target.Y} - me.Y;
  const auto& order = HeroSide(me) ? HeroSearchOrder[DefaultHeroFacing()] : EnemySearchOrder[DefaultEnemyFacing()];
  for (uint8_t d : order) {
    const bool fits = (d == 0 && dy >= std::abs(dx)) || (d == 1 && -dx >= std::abs(dy)) ||
                      (d == 2 && dx >= std::abs(dy)) || (d == 3 && -dy >= std::abs(dx));
    if (fits) return d;
  }
  return order[0];
}

uint8_t TKirobanto::ChooseFacing(const TBattleUnit& unit) {
  if (unit.UnitId == -1) return 0;
  const TBattleUnit& leader = Units[0];
  if (unit.UnitId == 4) return FaceToward(unit, leader.Cell());
  const int32_t last = std::min(LastUnit, kUnitSlots - 1);
  // The nearest of the candidates at distance 2..5, one of them drawn at random when several
  // are as near; null when none is.
  const auto nearest = [&](int32_t first, int32_t end) -> const TBattleUnit* {
    std::vector<const TBattleUnit*> best;
    int64_t bestDistance = 0;
    for (int32_t s = first; s <= end; ++s) {
      const TBattleUnit& o = Units[static_cast<size_t>(s)];
      if (o.UnitId == -1 || !o.Present) continue;
      const int64_t d = Distance(unit, o);
      if (d < kNearest || d > kFarthest) continue;
      if (best.empty() || d < bestDistance) {
        best.clear();
        bestDistance = d;
      }
      if (d == bestDistance) best.push_back(&o);
    }
    if (best.empty()) return nullptr;
    return best[static_cast<size_t>(Random(static_cast<int32_t>(best.size())))];
  };
  const auto neighbour = [&](uint8_t d) {
    const TPoint step = kFacingStep[d];
    return UnitGrid.Get(unit.X + step.X, unit.Y + step.Y, kNoUnit);
  };

  if (HeroSide(unit)) {
    const uint8_t f = DefaultHeroFacing();
    int32_t first = -1;
    for (int32_t i = 0; i < 4; ++i) {
      const uint8_t d = HeroSearchOrder[f][static_cast<size_t>(i)];
      const int32_t o = neighbour(d);
      if (o < kFirstEnemy || o >= kUnitSlots || !Units[static_cast<size_t>(o)].Present) continue;
      if (first < 0) first = i;
      Units[static_cast<size_t>(o)].Facing = kOppositeFacing[d];
    }
    if (first >= 0) return HeroSearchOrder[f][static_cast<size_t>(first)];
    if (const TBattleUnit* o = nearest(kFirstEnemy, last)) return FaceToward(unit, o->Cell());
    // The boss, else a special enemy, present or not.
    for (uint8_t kind : {kKindBoss, kKindEliteEnemy}) {
      for (int32_t s = kFirstEnemy; s <= last; ++s) {
        const TBattleUnit& o = Units[static_cast<size_t>(s)];
        if (o.Kind == kind) return FaceToward(unit, o.Cell());
      }
    }
    return f;
  }

  const uint8_t f = DefaultEnemyFacing();
  for (uint8_t d : EnemySearchOrder[f]) {
    const int32_t o = neighbour(d);
    if (o < 0 || o > kLastHero || !Units[static_cast<size_t>(o)].Present) continue;
    Units[static_cast<size_t>(o)].Facing = kOppositeFacing[d];
    return d;
  }
  if (const TBattleUnit* o = nearest(0, kLastHero)) return FaceToward(unit, o->Cell());
  return FaceToward(unit, leader.Cell());
}

}  // namespace kiro
