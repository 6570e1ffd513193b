#include "testkit/battle/TacticalAi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "battle/Kirobanto/internal.h"

namespace kiro::testkit {

namespace {

constexpr int32_t kLastEnemySlot = 99;
// Plan values are points: about 100 for an ordinary enemy taken out, the same for a hero's
// HP put at risk in full.
constexpr double kKill = 160;
constexpr double kBossKill = 5000;
constexpr double kBarrierPoint = 1.2;  // 50 barrier points are worth about an enemy's kill
constexpr double kMayFall = 2000;      // the hero falling before its next turn
constexpr double kApproach = 3;        // per cell nearer to the enemy it goes for
constexpr double kNever = -1e9;

int64_t Distance(TPoint a, TPoint b) { return std::abs(int64_t{a.X} - b.X) + std::abs(int64_t{a.Y} - b.Y); }

const TWeapon* SlotWeapon(const TKirobanto& b, const TBattleUnit& u, int32_t slot, int32_t* number = nullptr) {
  const TCharaTable* c = CharaOf(u.ClassId);
  if (!c || b.BattleNo < 1 || b.BattleNo > kBattles || slot < 0 || slot >= kWeaponSlots) return nullptr;
  const uint8_t w = c->Weapons[static_cast<size_t>(b.BattleNo - 1)][static_cast<size_t>(slot)];
  if (number) *number = w;
  return w == kNoWeapon ? nullptr : WeaponOf(w);
}

// A weapon slot the unit can still use with `mp` points left.
bool Usable(const TKirobanto& b, const TBattleUnit& u, int32_t slot, int32_t mp) {
  const TWeapon* w = SlotWeapon(b, u, slot);
  const int32_t uses = u.Uses[static_cast<size_t>(slot)];
  return w && w->AP > 0 && uses > 0 && uses < kNoUses && mp >= w->MPCost && mp > 0;
}

// The terrain index of the attack rules, from a cell's attribute word.
size_t TerrainIndex(uint16_t attr) {
  switch (attr >> 8) {
    case 0x00: return 0;
    case 0x01: return 1;
    case 0x02: return 2;
    case 0x04: return 3;
    case 0x08: return 4;
    case 0x10: return 5;
    case 0x20: return 6;
    default: return 8;
  }
}

// The unit is in the target list of a reach block's slot (entry 0 for the items).
bool Listed(const TReachBlock& r, int32_t unit, int32_t slot = 0) {
  const auto s = static_cast<size_t>(slot);
  if (!r.SlotUsable[s]) return false;
  const auto& list = r.Targets[s];
  return std::find(list.begin(), list.end(), static_cast<uint8_t>(unit)) != list.end();
}

int32_t Clamp(int64_t d) { return static_cast<int32_t>(std::clamp<int64_t>(d, 1, 999)); }

int32_t EnemyBlowAt(const TKirobanto& b, const TBattleUnit& a, size_t attackerTerrain, bool near, const TBattleUnit& d,
                    TPoint at, const TWeapon& w, bool tired) {
  const int64_t diff = (int64_t{a.Lv} - d.Lv) * 2 / 3;
  const int64_t ap = w.AP;
  int64_t p = diff < 0 ? std::max<int64_t>(1, diff + 10) * ap / 10 : ap * (diff + 20) / 20;
  if (tired || d.MP == 0) p = p * 11 / 9;
  const int64_t attack = 100 + (near ? TerrainNearAttack[attackerTerrain] : TerrainFarAttack[attackerTerrain]);
  const int64_t defence = 100 + TerrainDefence[TerrainIndex(b.AttrGrid.Get(at.X, at.Y))];
  p = p * attack / defence;
  const int64_t s = near ? a.Close : a.Ranged;
  p = s >= d.Defence ? p * 21 / 20 : p * 9 / 10;
  if (b.EasyBattles) p = p * 8 / 10;
  const int64_t k = a.ClassId >= 8 && a.ClassId <= 31 ? 10 : 15;
  return Clamp(int64_t{d.MaxHP} * k / 100 * p / 100);
}

// The damage of a hero-side blow of `weapon` from `from` on the defender where it stands, as
// the attack engine settles a hit (no critical).
int32_t HeroBlow(const TKirobanto& b, int32_t attacker, TPoint from, int32_t defender, int32_t weapon) {
  const TBattleUnit* a = b.Unit(attacker);
  const TBattleUnit* d = b.Unit(defender);
  const TWeapon* w = WeaponOf(weapon);
  if (!a || !d || !w) return 0;
  const bool near = Distance(from, d->Cell()) < 2;
  const int64_t ap = w->AP;
  const int64_t diff = int64_t{a->Lv} - d->Lv;
  int64_t p = diff < 0 ? std::max<int64_t>(1, diff + 20) * ap / 20 : ap * (diff + 10) / 10;
  if (!near && a->Ranged > 0) p = ap * a->Close / a->Ranged;
  if (d->MP == 0) p = p * 11 / 9;
  const size_t ta = TerrainIndex(b.AttrGrid.Get(from.X, from.Y));
  const int64_t attack = 100 + (near ? TerrainNearAttack[ta] : TerrainFarAttack[ta]);
  const int64_t defence = 100 + TerrainDefence[TerrainIndex(b.AttrGrid.Get(d->X, d->Y))];
  p = p * attack / defence;
  const int64_t s = near ? a->Close : a->Ranged;
  if (s < d->Defence)
    p = s * p / d->Defence;
  else
    p = p * 21 / 20;
  int64_t share = 40 - b.BattleNo;
  if (d->ClassId >= 8 && d->ClassId <= 31) share = 40;
  if (d->ClassId >= 32 && d->ClassId <= 39) share = 35;
  return Clamp(int64_t{d->MaxHP} * share / 100 * p / 100);
}

// What the enemies could do to a hero before its next turn, cell by cell: for each enemy that
// acts meanwhile (as often as the turn strip shows), the best weapon it could bring to bear on
// each cell, from any cell it can walk to, or from its own while it holds its place. The boss
// also gets a layer as it would be once loose, for plans that set it loose.
struct Danger {
  double expected = 0;  // HP the hero can expect to lose
  double fall = 0;      // the chance that it falls
};

class Threats {
 public:
  Threats(const TKirobanto& b, int32_t hero) : b_(b), hero_(hero), w_(b.MapWidth), h_(b.MapHeight) {
    // Who acts before the hero's next entry (within a tick the enemy line acts first).
    int32_t next = b.Tick + 1;
    while (next < kTimeLineSize && b.PlayerTimeLine[static_cast<size_t>(next)] != hero) ++next;
    std::array<int32_t, kUnitSlots> acts{};
    for (int32_t t = b.Tick + 1; t <= next && t < kTimeLineSize; ++t) {
      const uint8_t e = b.EnemyTimeLine[static_cast<size_t>(t)];
      if (e != kNoUnit) ++acts[e];
    }
    const TPoint vacated = b.Units[static_cast<size_t>(hero)].Cell();
    for (int32_t e = kFirstEnemy; e <= std::min(b.LastUnit, kLastEnemySlot); ++e) {
      const TBattleUnit& u = b.Units[static_cast<size_t>(e)];
      if (!u.Present || u.HP <= 0) continue;
      // A paralysed enemy spends its next turn recovering.
      const int32_t times = std::max(0, acts[static_cast<size_t>(e)] - (u.Paralysed ? 1 : 0));
      if (times == 0) continue;
      const bool holds = !moves(u);
      layers_.push_back(layer(u, e, times, vacated, !holds, false));
      if (holds && e == b.Boss) layers_.push_back(layer(u, e, times, vacated, true, true));
    }
  }

  // The danger to hero `hero` (this hero or another one, where it stands) ending on `at` with
  // `hp` left: an enemy in `gone` is left out; with `bossLoose` the boss moves as it will once
  // its guard has fallen. An enemy that can reach several heroes strikes one of them.
  Danger danger(int32_t hero, TPoint at, int32_t hp, int32_t gone = -1, bool bossLoose = false) const {
    Danger d;
    if (at.X < 1 || at.Y < 1 || at.X > w_ || at.Y > h_) return d;
    const TBattleUnit& target = b_.Units[static_cast<size_t>(hero)];
    double survives = 1, allHit = 1, total = 0;
    bool any = false;
    for (const Layer& l : layers_) {
      if (l.enemy == gone || l.loose != (bossLoose && l.enemy == b_.Boss && hasLoose(l.enemy))) continue;
      const int8_t s = l.slot[index(at.X, at.Y)];
      if (s < 0) continue;
      const TBattleUnit& a = b_.Units[static_cast<size_t>(l.enemy)];
      const TWeapon* w = SlotWeapon(b_, a, s);
      if (!w) continue;
      // The heroes it could strike: this one and every other one in its reach.
      int32_t shared = 1;
      for (int32_t o = 0; o < kHeroCount; ++o) {
        const TBattleUnit& other = b_.Units[static_cast<size_t>(o)];
        if (o == hero || o == hero_ || !other.Present) continue;
        if (l.slot[index(other.X, other.Y)] >= 0) ++shared;
      }
      const double blow =
          EnemyBlowAt(b_, a, TerrainIndex(b_.AttrGrid.Get(a.X, a.Y)), w->RangeMin <= 1, target, at, *w, true);
      // Each of its actions strikes this hero with chance p; k blows fell it.
      const double p = w->HitPercent / 100.0 / shared;
      d.expected += blow * l.times * p;
      const int32_t k = static_cast<int32_t>(std::ceil(hp / std::max(1.0, blow)));
      if (k <= l.times) survives *= 1 - AtLeast(k, l.times, p);
      allHit *= 1 - std::pow(1 - p, l.times);
      total += blow * l.times;
      any = true;
    }
    d.fall = 1 - survives;
    // No enemy alone can fell it, all of them together might.
    if (any && d.fall == 0 && total >= hp) d.fall = allHit;
    return d;
  }

  // The chance of at least k successes in n tries of chance p.
  static double AtLeast(int32_t k, int32_t n, double p) {
    double sum = 0;
    for (int32_t i = k; i <= n; ++i) {
      double c = 1;
      for (int32_t j = 0; j < i; ++j) c = c * (n - j) / (j + 1);
      sum += c * std::pow(p, i) * std::pow(1 - p, n - i);
    }
    return std::min(1.0, sum);
  }

 private:
  struct Layer {
    int32_t enemy = -1;
    int32_t times = 1;
    bool loose = false;        // the boss as it will be once it moves
    std::vector<int8_t> slot;  // per cell: the weapon slot it would strike with, -1 none
  };

  size_t cells() const { return static_cast<size_t>(w_) * static_cast<size_t>(h_); }
  size_t index(int32_t x, int32_t y) const { return static_cast<size_t>((x - 1) * h_ + (y - 1)); }

  bool hasLoose(int32_t enemy) const {
    return std::any_of(layers_.begin(), layers_.end(), [enemy](const Layer& l) { return l.loose && l.enemy == enemy; });
  }

  bool moves(const TBattleUnit& u) const {
    if (b_.BossExposed != 0) return true;
    if (u.AIType == 11 || u.AIType == 12) return false;
    return !(u.AIType >= 13 && u.AIType <= 15 && &u == &b_.Units[static_cast<size_t>(b_.Boss)]);
  }

  Layer layer(const TBattleUnit& u, int32_t e, int32_t times, TPoint vacated, bool walks, bool loose) const {
    Layer l;
    l.enemy = e;
    l.times = times;
    l.loose = loose;
    l.slot.assign(cells(), -1);
    const std::vector<int16_t> left = reach(u, vacated, walks);
    for (int32_t x = 1; x <= w_; ++x)
      for (int32_t y = 1; y <= h_; ++y) {
        const int16_t m = left[index(x, y)];
        if (m < 0) continue;
        for (int32_t s = 0; s < kWeaponSlots; ++s)
          if (Usable(b_, u, s, m)) mark(l, {x, y}, *SlotWeapon(b_, u, s), s, u);
      }
    return l;
  }

  // The MP the enemy would have left on every cell it can walk to (its own included), as the
  // movement search finds it: units block, but the hero's own cell counts as left.
  std::vector<int16_t> reach(const TBattleUnit& u, TPoint vacated, bool walks) const {
    std::vector<int16_t> left(cells(), -1);
    left[index(u.X, u.Y)] = static_cast<int16_t>(std::clamp(u.MaxMP, 0, 99));
    if (!walks) return left;
    const auto blocked = [&](int32_t x, int32_t y) {
      if (b_.CostGrid.Get(x, y, kBlocked) >= kBlocked) return true;
      const TBattleUnit* o = b_.Unit(b_.UnitGrid.Get(x, y, kNoUnit));
      return o && o->Present && o != &u && !(x == vacated.X && y == vacated.Y);
    };
    for (bool changed = true; changed;) {
      changed = false;
      for (int32_t x = 1; x <= w_; ++x)
        for (int32_t y = 1; y <= h_; ++y) {
          if (blocked(x, y)) continue;
          const int32_t cost = b_.CostGrid.Get(x, y, kBlocked);
          for (const TPoint n : {TPoint{x - 1, y}, TPoint{x + 1, y}, TPoint{x, y - 1}, TPoint{x, y + 1}}) {
            if (n.X < 1 || n.Y < 1 || n.X > w_ || n.Y > h_) continue;
            const int16_t from = left[index(n.X, n.Y)];
            if (from < 0) continue;
            const int32_t cand = from - cost;
            if (cand > left[index(x, y)]) {
              left[index(x, y)] = static_cast<int16_t>(cand);
              changed = true;
            }
          }
        }
    }
    return left;
  }

  void mark(Layer& l, TPoint from, const TWeapon& w, int32_t slot, const TBattleUnit& u) const {
    const int32_t hi = std::min(w.RangeMax, 5);
    for (int32_t dx = -hi; dx <= hi; ++dx)
      for (int32_t dy = -hi; dy <= hi; ++dy) {
        const int32_t d = std::abs(dx) + std::abs(dy);
        if (d < w.RangeMin || d > hi) continue;
        const int32_t x = from.X + dx, y = from.Y + dy;
        if (x < 1 || y < 1 || x > w_ || y > h_) continue;
        int8_t& best = l.slot[index(x, y)];
        const TWeapon* had = best >= 0 ? SlotWeapon(b_, u, best) : nullptr;
        if (!had || int64_t{w.AP} * w.HitPercent > int64_t{had->AP} * had->HitPercent) best = static_cast<int8_t>(slot);
      }
  }

  const TKirobanto& b_;
  int32_t hero_;
  int32_t w_, h_;
  std::vector<Layer> layers_;
};

// The tick of the unit's next entry in its time line after the present one.
int32_t NextTurn(const TKirobanto& b, int32_t unit) {
  const auto& line = unit < 7 ? b.PlayerTimeLine : b.EnemyTimeLine;
  int32_t t = b.Tick + 1;
  while (t < kTimeLineSize && line[static_cast<size_t>(t)] != unit) ++t;
  return t;
}

// How much a hero's fall still weighs: a battle where the enemies have neither fallen nor been
// hurt for a long while is not won by waiting, so caution wanes, halving every 400 ticks after
// the first 400 (to a tenth). Kept per battle: the enemies' HP and the tick they last changed.
double Patience(const TKirobanto& b) {
  struct Seen {
    const TKirobanto* battle = nullptr;
    int32_t battleNo = 0;
    int64_t enemyHP = -1;
    int32_t since = 0;
    int32_t lastTick = 0;
  };
  static Seen seen;
  int64_t hp = 0;
  for (int32_t e = kFirstEnemy; e <= std::min(b.LastUnit, kLastEnemySlot); ++e) {
    const TBattleUnit& u = b.Units[static_cast<size_t>(e)];
    if (u.Present) hp += int64_t{u.HP} + u.Barrier + 1;
  }
  if (seen.battle != &b || seen.battleNo != b.BattleNo || b.Tick < seen.lastTick || hp != seen.enemyHP) {
    seen = Seen{&b, b.BattleNo, hp, b.Tick, b.Tick};
    return 1;
  }
  seen.lastTick = b.Tick;
  const int32_t idle = b.Tick - seen.since;
  double p = 1;
  for (int32_t t = 400; t < idle && p > 0.1; t += 400) p /= 2;
  return std::max(p, 0.1);
}

enum class Act : uint8_t { None, Attack, Heal, Detox };

struct Action {
  Act kind = Act::None;
  int32_t slot = -1;    // attack: the weapon slot
  int32_t target = -1;  // the unit acted on
  double value = 0;
  int32_t healed = 0;   // HP the acting hero gains itself
  int32_t mpCost = 0;
  double kills = 0;     // the chance that the blow takes the target off the map
};

struct Plan {
  bool actFirst = false;
  TPoint moveTo{};
  Action action;
  double value = kNever;
};

class Player {
 public:
  Player(TKirobanto& b, int32_t unit) : b_(b), unit_(unit), u_(b.Units[static_cast<size_t>(unit)]), threats_(b, unit) {}

  // The best plan for what is left of the turn: with `mayMove`, every cell of the last
  // movement search from the unit's cell; with `mayAct`, an action before or after the move.
  Plan Choose(bool mayMove, bool mayAct) const {
    const TPoint start = u_.Cell();
    const int32_t mp0 = u_.MP;
    Plan best;
    const auto stayOrMove = [&](TPoint c, int32_t mp) {
      if (mayAct)
        for (const Action& a : actions(c, mp)) consider(best, Plan{false, c, a, a.value + place(c, a)});
      consider(best, Plan{false, c, Action{}, place(c, Action{})});
    };
    // Move first (the own cell is the plan without a move), then act or not.
    if (mayMove)
      forReach(0, stayOrMove);
    else
      stayOrMove(start, mp0);
    // Act first, then move with what is left.
    if (mayMove && mayAct)
      for (const Action& a : actions(start, mp0)) {
        double after = kNever;
        forReach(a.mpCost, [&](TPoint c, int32_t) { after = std::max(after, place(c, a)); });
        consider(best, Plan{true, start, a, a.value + after});
      }
    return best;
  }

  int32_t Turn() {
    b_.ComputeMoveRange(u_.X, u_.Y);
    const Plan best = Choose(true, true);
    if (best.value <= kNever) return 0;
    if (best.actFirst) {
      if (act(best.action)) return 0;
      if (!u_.Present) return 0;
      b_.ComputeMoveRange(u_.X, u_.Y);
      const Plan move = Choose(true, false);
      if (move.value > kNever) walk(move.moveTo);
      return 0;
    }
    walk(best.moveTo);
    if (best.action.kind != Act::None) act(best.action);
    return 0;
  }

 private:
  static void consider(Plan& best, const Plan& p) {
    if (p.value > best.value) best = p;
  }

  // Every cell of the last movement search the unit can stop on, with the MP left there after
  // spending `spent` before the walk.
  template <typename F>
  void forReach(int32_t spent, F f) const {
    for (int32_t x = 1; x <= b_.MapWidth; ++x)
      for (int32_t y = 1; y <= b_.MapHeight; ++y) {
        const int16_t left = b_.MoveGrid.Get(x, y, -1);
        if (left < 0 || left > TKirobanto::kMaxMoveMP || left - spent < 0) continue;
        f(TPoint{x, y}, left - spent);
      }
  }

  bool IsBoss(int32_t t) const { return t == b_.Boss && b_.Units[static_cast<size_t>(t)].Kind == kKindBoss; }

  double attackValue(int32_t t, int32_t damage, double hit) const {
    const TBattleUnit& e = b_.Units[static_cast<size_t>(t)];
    if (b_.BattleNo == 7 && e.ClassId == 36) {
      // The turned Pink comes back when the leader reaches her; the others hold back.
      return unit_ == 0 ? 600 : kNever;
    }
    const double hp = std::max(1, e.HP);
    if (IsBoss(t)) {
      // While other enemies stand, the boss holds its place behind its barrier: breaking the
      // barrier then only sets it loose. Their falls wear it down anyway.
      if (b_.BossExposed == 0 && b_.CountEnemies() > 1) return kNever;
      if (e.Barrier > 0) return hit * std::min(damage, e.Barrier) * kBarrierPoint;
      return hit * (std::min<double>(damage, hp) * 1000 / std::max(1, e.MaxHP) + (damage >= e.HP ? kBossKill : 0));
    }
    return hit * (std::min<double>(damage, hp) * 100 / std::max(1, e.MaxHP) + (damage >= e.HP ? kKill : 0));
  }

  std::vector<Action> actions(TPoint from, int32_t mp) const {
    std::vector<Action> out;
    if (mp <= 0) return out;
    for (int32_t s = 0; s < kWeaponSlots; ++s) {
      if (!Usable(b_, u_, s, mp)) continue;
      int32_t number = 0;
      const TWeapon* w = SlotWeapon(b_, u_, s, &number);
      for (int32_t t = kFirstEnemy; t <= std::min(b_.LastUnit, kLastEnemySlot); ++t) {
        const TBattleUnit& e = b_.Units[static_cast<size_t>(t)];
        if (!e.Present) continue;
        const int64_t d = Distance(from, e.Cell());
        if (d < w->RangeMin || d > w->RangeMax) continue;
        const int32_t blow = HeroBlow(b_, unit_, from, t, number);
        const double hit = w->HitPercent / 100.0;
        const double v = attackValue(t, blow, hit);
        // A boss falls only without its barrier, and leaves the map only in the first battle
        // (its fall ends the battle anyway).
        const bool falls = blow >= e.HP && !(IsBoss(t) && e.Barrier > 0);
        if (v > kNever) out.push_back(Action{Act::Attack, s, t, v, 0, w->MPCost, falls ? hit : 0});
      }
    }
    const TCharaTable* chara = CharaOf(u_.ClassId);
    const TWeapon* heal = chara && chara->HealItem != kNoWeapon ? WeaponOf(chara->HealItem) : nullptr;
    if (heal && u_.HealUses > 0 && u_.HealUses <= 255) {
      for (int32_t t = 0; t < kHeroCount; ++t) {
        const TBattleUnit& h = b_.Units[static_cast<size_t>(t)];
        const int64_t d = Distance(from, h.Cell());
        if (!h.Present || d < heal->RangeMin || d > heal->RangeMax || h.MaxHP <= 0) continue;
        if (h.HP * 10 >= h.MaxHP * 7 && !h.Paralysed) continue;  // not worth an item yet
        const int32_t healed = std::min(60, h.MaxHP - h.HP);
        double v = healed * 100.0 / h.MaxHP * (2.0 - static_cast<double>(h.HP) / h.MaxHP);
        // Another hero who could fall where it stands is worth the most.
        if (t != unit_) v += 400 * threats_.danger(t, h.Cell(), h.HP).fall;
        out.push_back(Action{Act::Heal, -1, t, v, t == unit_ ? healed : 0, 1});
      }
    }
    const TWeapon* detox = chara && chara->DetoxItem != kNoWeapon ? WeaponOf(chara->DetoxItem) : nullptr;
    if (detox && u_.DetoxUses > 0) {
      for (int32_t t = 0; t < kHeroCount; ++t) {
        const TBattleUnit& h = b_.Units[static_cast<size_t>(t)];
        const int64_t d = Distance(from, h.Cell());
        if (!h.Present || h.Poison <= 0 || d < detox->RangeMin || d > detox->RangeMax || h.MaxHP <= 0) continue;
        out.push_back(Action{Act::Detox, -1, t, std::min(3 * h.Poison, h.HP) * 100.0 / h.MaxHP, 0, 1});
      }
    }
    return out;
  }

  // What ending the turn on `c` is worth after the action: the danger there, and how near it
  // brings the hero to the enemy it goes for.
  double place(TPoint c, const Action& a) const {
    const int32_t hp = std::max(1, u_.HP + a.healed);
    const bool mayKill = a.kind == Act::Attack && a.kills > 0;
    // Taking the boss's last guard sets it loose: then every hero's place counts as it will be.
    const bool freesBoss = mayKill && b_.BossExposed == 0 && b_.CountEnemies() == 2 && a.target != b_.Boss;
    Danger d = threats_.danger(unit_, c, hp, -1, freesBoss);
    if (mayKill) {
      // The target's share goes with the chance that it falls.
      const Danger without = threats_.danger(unit_, c, hp, a.target, freesBoss);
      d.expected = a.kills * without.expected + (1 - a.kills) * d.expected;
      d.fall = a.kills * without.fall + (1 - a.kills) * d.fall;
    }
    const double caution = kMayFall * patience_;
    double v = -100.0 * d.expected / hp - caution * d.fall;
    if (freesBoss)
      for (int32_t o = 0; o < kHeroCount; ++o) {
        // The heroes who cannot step aside before the loose boss first acts.
        const TBattleUnit& other = b_.Units[static_cast<size_t>(o)];
        if (o == unit_ || !other.Present || NextTurn(b_, o) < NextTurn(b_, b_.Boss)) continue;
        v -= caution * a.kills * threats_.danger(o, other.Cell(), other.HP, a.target, true).fall;
      }
    // The enemy to go for: the nearest one but the boss while it holds behind its guard, the
    // boss once it is loose or alone.
    int64_t nearest = std::numeric_limits<int64_t>::max();
    for (int32_t t = kFirstEnemy; t <= std::min(b_.LastUnit, kLastEnemySlot); ++t) {
      const TBattleUnit& e = b_.Units[static_cast<size_t>(t)];
      if (!e.Present || (mayKill && t == a.target)) continue;
      if (IsBoss(t) && b_.BossExposed == 0 && b_.CountEnemies() > 1) continue;
      if (b_.BattleNo == 7 && e.ClassId == 36 && unit_ != 0) continue;
      nearest = std::min(nearest, Distance(c, e.Cell()));
    }
    if (nearest != std::numeric_limits<int64_t>::max()) v -= kApproach * static_cast<double>(std::max<int64_t>(nearest - 2, 0));
    return v;
  }

  void walk(TPoint to) {
    if (to.X == u_.X && to.Y == u_.Y) return;
    b_.ScrollToPointMoveView(to, 30);
    b_.WalkPath(unit_, to);
  }

  // The action as the player's turn performs it; true when it ended the battle's boss.
  bool act(const Action& a) {
    TBattleUnit* t = b_.Unit(a.target);
    if (!t) return false;
    switch (a.kind) {
      case Act::None: return false;
      case Act::Attack: {
        // Only what the player's turn would offer: the slot's own target list from this cell.
        if (!b_.FindAttackTargets(u_.X, u_.Y) || !Listed(b_.AttackReach, a.target, a.slot)) return false;
        int32_t number = 0;
        SlotWeapon(b_, u_, a.slot, &number);
        b_.Attack(unit_, a.target, number);
        int32_t& uses = u_.Uses[static_cast<size_t>(a.slot)];
        uses = std::max(0, uses - 1);
        const bool boss = a.target == b_.Boss;
        if (t->HP <= 0 && (!boss || b_.BattleNo == 1)) b_.ExplodeUnit(a.target, u_.X, u_.Y);
        return boss && t->HP <= 0;
      }
      case Act::Heal:
        if (!b_.FindHealTargets(u_.X, u_.Y) || !Listed(b_.HealReach, a.target)) return false;
        t->HP = std::min(t->MaxHP, t->HP + 60);
        t->Paralysed = 0;
        u_.HealUses = std::max(0, u_.HealUses - 1);
        u_.MP = std::max(0, u_.MP - 1);
        return false;
      case Act::Detox:
        if (!b_.FindDetoxTargets(u_.X, u_.Y) || !Listed(b_.DetoxReach, a.target)) return false;
        t->Poison = 0;
        u_.DetoxUses = std::max(0, u_.DetoxUses - 1);
        u_.MP = std::max(0, u_.MP - 1);
        return false;
    }
    return false;
  }

  TKirobanto& b_;
  int32_t unit_;
  TBattleUnit& u_;
  Threats threats_;
  double patience_ = Patience(b_);
};

}  // namespace

TacticalPlan PlanTacticalTurn(TKirobanto& battle, int32_t unit, bool mayMove, bool mayAct) {
  TacticalPlan out;
  TBattleUnit* u = battle.Unit(unit);
  if (!u || !u->Present) return out;
  out.moveTo = u->Cell();
  const Plan p = Player(battle, unit).Choose(mayMove, mayAct);
  if (p.value <= kNever) return out;
  out.actFirst = p.actFirst;
  out.moveTo = p.moveTo;
  out.slot = p.action.slot;
  out.target = p.action.target;
  switch (p.action.kind) {
    case Act::None: out.act = TacticalPlan::Act::None; break;
    case Act::Attack: out.act = TacticalPlan::Act::Attack; break;
    case Act::Heal: out.act = TacticalPlan::Act::Heal; break;
    case Act::Detox: out.act = TacticalPlan::Act::Detox; break;
  }
  return out;
}

int32_t TacticalPlayerTurn(TKirobanto& battle, int32_t unit) {
  TBattleUnit* u = battle.Unit(unit);
  if (!u || !u->Present) return 0;
  if (u->Paralysed) {
    u->Paralysed = 0;
    return 0;
  }
  Player(battle, unit).Turn();
  u->Paralysed = 0;
  return 0;
}

}  // namespace kiro::testkit
