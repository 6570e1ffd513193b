// The hit roll and the outcome of an attack.
#include <algorithm>
#include <limits>

#include "battle/BattleView.h"
#include "battle/Kirobanto/internal.h"
#include "core/CommonEx.h"

namespace kiro {

namespace {

constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();

// Products and quotients of the damage rules, in 64 bits. Every operand comes from int32
// values, so only a chain of products on absurd save values can leave 64 bits: it saturates.
int64_t Mul(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? kMin64 : kMax64;
  return r;
}
int64_t Add(int64_t a, int64_t b) {
  int64_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) return a < 0 ? kMin64 : kMax64;
  return r;
}
// Truncating toward zero; 0 for a zero divisor.
int64_t Div(int64_t a, int64_t b) {
  if (b == 0) return 0;
  if (a == kMin64 && b == -1) return kMax64;
  return a / b;
}
int32_t Clamp32(int64_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(std::clamp(v, lo, hi)); }
int32_t Saturate32(int64_t v) {
  return Clamp32(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

// The attack rules' own terrain index: a single bit of the low six gives its class, no bit 0,
// anything else (two bits, or bit 6 or 7) 8.
int32_t AttackTerrainIndex(uint16_t attr) {
  switch (attr >> 8) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 4: return 3;
    case 8: return 4;
    case 16: return 5;
    case 32: return 6;
    default: return 8;
  }
}

bool IsOrdinaryEnemyClass(int32_t c) { return c >= 8 && c <= 31; }
bool IsStrongEnemyClass(int32_t c) { return c >= 32 && c <= 39; }

}  // namespace

bool TBattleView::IsNear() const {
  const TBattleUnit* a = battle_.Unit(Attacker);
  const TBattleUnit* d = battle_.Unit(Defender);
  return a && d && ManhattanDistance(a->Cell(), d->Cell()) < 2;
}

bool TBattleView::RollHit(bool forced) {
  if (forced) {
    Critical = Chance(kCriticalChance);
    return true;
  }
  // No test that the percentage is above 0: Chance(0) still holds one time in a hundred.
  const TWeapon* w = WeaponOf(Weapon);
  return Chance(w ? w->HitPercent : 0);
}

int32_t TBattleView::RunAttack(int32_t attacker, int32_t defender, int32_t weapon, bool small, bool forced) {
  Attacker = attacker;
  Defender = defender;
  Weapon = weapon;
  LastDamage = -1;
  PoisonedNow = false;
  ParalysedNow = false;
  // Unit and weapon numbers come from stage, save and script data.
  if (!battle_.Unit(attacker) || !battle_.Unit(defender) || !WeaponOf(weapon)) {
    Near = false;
    Hit = false;
    return 0;
  }
  Near = IsNear();
  Hit = RollHit(forced);
  PlayCutIn(small);
  if (Weapon == kBossFinisher) return 0;
  return ApplyOutcome();
}

int32_t TBattleView::ApplyOutcome() {
  TBattleUnit& a = *battle_.Unit(Attacker);
  TBattleUnit& d = *battle_.Unit(Defender);
  const TWeapon& w = *WeaponOf(Weapon);

  const int32_t ta = AttackTerrainIndex(battle_.AttrGrid.Get(a.X, a.Y, 0));
  const int32_t td = AttackTerrainIndex(battle_.AttrGrid.Get(d.X, d.Y, 0));
  const int64_t attackPercent =
      100 + (Near ? TerrainNearAttack[static_cast<size_t>(ta)] : TerrainFarAttack[static_cast<size_t>(ta)]);
  const int64_t defencePercent = 100 + TerrainDefence[static_cast<size_t>(td)];

  int32_t mask = 0;
  int32_t damage = 0;
  if (Hit) {
    if (w.PoisonPercent > 0 && Chance(w.PoisonPercent)) {
      PoisonedNow = d.Poison < kPoisonCap;
      d.Poison = Clamp32(int64_t{d.Poison} + a.Lv / 3 + 5, 0, kPoisonCap);
    }
    if (w.ParalysePercent > 0 && Chance(w.ParalysePercent)) {
      d.Paralysed = 1;
      ParalysedNow = true;
    }
    if (Attacker < kFirstEnemy)
      damage = HeroSideDamage(a, d, w, attackPercent, defencePercent, mask);
    else
      EnemySideDamage(a, d, w, attackPercent, defencePercent, damage);
  }
  LastDamage = damage;
  StepClamp(a.MP, -w.MPCost, 0, kMaxMP, false);
  StepClamp(d.MP, -1, 0, kMaxMP, false);
  return mask;
}

int32_t TBattleView::HeroSideDamage(TBattleUnit& a, TBattleUnit& d, const TWeapon& w, int64_t attackPercent,
                                    int64_t defencePercent, int32_t& mask) {
  for (size_t i = 0; i < heroLevels_.size(); ++i) heroLevels_[i] = battle_.Units[i].Lv;

  const int64_t ap = w.AP;
  const int64_t diff = int64_t{a.Lv} - d.Lv;
  int64_t p = diff < 0 ? Div(Mul(std::max<int64_t>(1, diff + 20), ap), 20) : Div(Mul(ap, diff + 10), 10);
  // A ranged attack of the hero side ignores the level difference. Every hero's ranged value
  // is 15 or more; one of 0 or below from a save counts as 1.
  if (!Near) p = Div(Mul(ap, a.Close), std::max<int64_t>(1, a.Ranged));
  if (d.MP == 0) p = Div(Mul(p, 11), 9);
  p = Div(Mul(p, attackPercent), defencePercent);
  const int64_t s = Near ? a.Close : a.Ranged;
  p = s < d.Defence ? Div(Mul(s, p), d.Defence) : Div(Mul(p, 21), 20);

  const int64_t battleNo = battle_.BattleNo;
  int64_t k = 40 - battleNo;
  if (IsOrdinaryEnemyClass(d.ClassId)) k = 40;
  else if (IsStrongEnemyClass(d.ClassId)) k = 35;
  int64_t raw = Div(Mul(Div(Mul(d.MaxHP, k), 100), p), 100);
  if (Critical) raw = Add(raw, 10 + battleNo);
  const int32_t damage = Clamp32(raw, kMinDamage, kMaxDamage);

  if (IsOrdinaryEnemyClass(d.ClassId) || IsStrongEnemyClass(d.ClassId)) {
    d.HP = Clamp32(int64_t{d.HP} - damage, 0, std::numeric_limits<int32_t>::max());
    if (d.HP == 0) {
      a.EXP = Saturate32(int64_t{a.EXP} + d.EXP);
      if (CheckLevelUp(Attacker)) mask |= 1 << Attacker;
    }
  } else if (d.Barrier > 0) {
    // The barrier takes the whole blow, however much is left over.
    d.Barrier = std::max(0, d.Barrier - damage);
  } else {
    d.HP = Clamp32(int64_t{d.HP} - damage, 0, std::numeric_limits<int32_t>::max());
    if (d.HP == 0) {
      for (int32_t i = 0; i < kHeroCount; ++i) {
        TBattleUnit& h = battle_.Units[static_cast<size_t>(i)];
        if (i == Attacker || h.Present) h.EXP = Saturate32(int64_t{h.EXP} + d.EXP);
      }
      for (int32_t i = 0; i < kHeroCount; ++i)
        if (CheckLevelUp(i)) mask |= 1 << i;
    }
  }
  return damage;
}

void TBattleView::EnemySideDamage(TBattleUnit& a, TBattleUnit& d, const TWeapon& w, int64_t attackPercent,
                                  int64_t defencePercent, int32_t& damage) {
  const int64_t ap = w.AP;
  const int64_t diff = Div(Mul(int64_t{a.Lv} - d.Lv, 2), 3);
  int64_t p = diff < 0 ? Div(Mul(std::max<int64_t>(1, diff + 10), ap), 10) : Div(Mul(ap, diff + 20), 20);
  if (d.MP == 0) p = Div(Mul(p, 11), 9);
  p = Div(Mul(p, attackPercent), defencePercent);
  const int64_t s = Near ? a.Close : a.Ranged;
  p = s >= d.Defence ? Div(Mul(p, 21), 20) : Div(Mul(p, 9), 10);
  if (EasyBattles) p = Div(Mul(p, 8), 10);
  const int64_t k = IsOrdinaryEnemyClass(a.ClassId) ? 10 : 15;
  damage = Clamp32(Div(Mul(Div(Mul(d.MaxHP, k), 100), p), 100), kMinDamage, kMaxDamage);
  d.HP = Clamp32(int64_t{d.HP} - damage, 0, std::numeric_limits<int32_t>::max());
}

bool TBattleView::CheckLevelUp(int32_t hero) {
  if (hero < 0 || hero >= kHeroCount) return false;
  const int32_t before = heroLevels_[static_cast<size_t>(hero)];
  if (before >= kLevelCap) return false;
  TBattleUnit& h = battle_.Units[static_cast<size_t>(hero)];
  const int32_t level = std::clamp(h.EXP / kExpPerLevel, 0, kLevelCap);
  if (level == before) return false;
  const TStatRow& row = HeroLevelTable[static_cast<size_t>(hero)][static_cast<size_t>(level)];
  h.Lv = row.Lv;
  h.MaxHP = row.MaxHP;
  h.Ranged = row.Ranged;
  h.Close = row.Close;
  h.Defence = row.Defence;
  h.MaxMP = row.MaxMP;
  h.Speed = row.Speed;
  return true;
}

}  // namespace kiro
