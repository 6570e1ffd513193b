// The enemy AI: a unit of the enemy time line may heal itself, attacks before moving when it
// can, moves by its AI type toward the heroes, and attacks after moving when it has done
// nothing else.
#include <algorithm>

#include "battle/BattleView.h"
#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "core/Random.h"
#include "presentation/N2rGraphicUtil.h"
#include "sound/DDSDPCM.h"

namespace kiro {

namespace {

// Self-heal: the chance in percent, the share of MaxHP below which it is tried, the HP given.
constexpr int32_t kEasyHealChance = 25;
constexpr int32_t kBossHealChance = 40;
constexpr int32_t kHealChance = 30;
constexpr int32_t kBossHeal = 80;
constexpr int32_t kHeal = 50;
// The number shown is 50 whatever was healed.
constexpr int32_t kHealShown = 50;
constexpr int32_t kMarkOpacity = 80;
constexpr int32_t kNoticeMs = 1000;
// AI types that hold their place while the boss's barrier lasts (the second group only for
// the boss itself).
bool HoldsWhileBarrier(int32_t aiType) { return aiType == 11 || aiType == 12; }
bool BossHoldsWhileBarrier(int32_t aiType) { return aiType >= 13 && aiType <= 15; }

constexpr int32_t kDrawnSlots = 9;
constexpr int32_t kDrawnTargets = 6;
constexpr int32_t kTopScore = 26;

}  // namespace

int32_t TKirobanto::PickRandomAttack(int32_t& target) {
  target = kNoUnit;
  int32_t slot = -1;
  for (int32_t i = 0; i < kPickDraws; ++i) {
    const int32_t s = Random(kDrawnSlots);
    if (AttackReach.SlotUsable[static_cast<size_t>(s)]) {
      slot = s;
      break;
    }
  }
  if (slot < 0) return -1;
  const auto& list = AttackReach.Targets[static_cast<size_t>(slot)];
  for (int32_t i = 0; i < kPickDraws; ++i) {
    const uint8_t t = list[static_cast<size_t>(Random(kDrawnTargets))];
    if (t != kNoUnit) {
      target = t;
      return slot;
    }
  }
  return -1;
}

bool TKirobanto::PickAIDestination(int32_t unit, int32_t& x, int32_t& y) {
  const TBattleUnit* u = Unit(unit);
  x = u ? u->X : 0;
  y = u ? u->Y : 0;
  const bool fromLeft = Chance(50);
  for (int32_t score = kTopScore; score >= 1; --score) {
    for (int32_t cy = 1; cy <= MapHeight; ++cy) {
      for (int32_t i = 0; i < MapWidth; ++i) {
        const int32_t cx = fromLeft ? 1 + i : MapWidth - i;
        if (ScoreGrid.Get(cx, cy, 0) == score) {
          x = cx;
          y = cy;
          return true;
        }
      }
    }
  }
  return false;
}

void TKirobanto::ShowHitMarks(int32_t target) {
  const TBattleUnit* t = Unit(target);
  TBitmapX* screen = Screen();
  if (!t || !View) return;
  const bool paralysed = View->ParalysedNow;
  const bool poisoned = View->PoisonedNow;
  const bool damaged = View->LastDamage != -1;
  if (screen && OriginInRange()) {
    const int32_t x = (t->X - ScrollX - 1) * kCellSize;
    const int32_t y = (t->Y - ScrollY - 1) * kCellSize;
    if (paralysed) screen->DrawArchivePicture(x, y + 24, FindArchive("TagGotPara"), "TagGotPara", kMarkOpacity);
    if (poisoned) screen->DrawArchivePicture(x, y + 24, FindArchive("TagGotPoison"), "TagGotPoison", kMarkOpacity);
    if (damaged && Num911Alpha) {
      DrawFontNumber(*screen, *Num911Alpha, x + 6, y - 14, 3, View->LastDamage, false, false, 6, false, 0, 0,
                     kPanelGlyphs);
      RepaintWindow();
    }
  }
  if (paralysed || poisoned || damaged) Wait(kNoticeMs, true);
}

void TKirobanto::ExplodeVictim(int32_t victim, int32_t attacker) {
  const TBattleUnit* a = Unit(attacker);
  ExplodeUnit(victim, a ? a->X : 0, a ? a->Y : 0);
}

void TKirobanto::RunEnemyTurn(int32_t unit) {
  TBattleUnit* u = Unit(unit);
  if (!u) return;
  if (u->Paralysed) {
    u->Paralysed = 0;
    return;
  }
  const bool boss = unit == Boss;
  bool healed = false;
  bool acted = false;

  // Self-heal. A class without a heal item carries 9999 uses, so it heals without limit.
  const int32_t chance = EasyBattles ? kEasyHealChance : boss ? kBossHealChance : kHealChance;
  if (u->HealUses > 0 && u->HP < u->MaxHP / (boss ? 2 : 3) && Chance(chance)) {
    healed = acted = true;
    TBitmapX* screen = Screen();
    if (screen && OriginInRange()) {
      const int32_t x = (u->X - ScrollX - 1) * kCellSize;
      const int32_t y = (u->Y - ScrollY - 1) * kCellSize;
      screen->DrawArchivePicture(x, y + 24, FindArchive("TagHealDisp"), "TagHealDisp", kMarkOpacity);
      if (Num911Alpha)
        DrawFontNumber(*screen, *Num911Alpha, x + 18, y - 14, 2, kHealShown, false, false, 6, false, 0, 0,
                       kPanelGlyphs);
      RepaintWindow();
    }
    std::string archive;
    ResolveDataFile("DATA\\SE.QDA", archive);
    PlayUISound(SoundCtrl, archive, "STATUS1", false, true);
    u->HP = static_cast<int32_t>(std::min<int64_t>(u->MaxHP, int64_t{u->HP} + (boss ? kBossHeal : kHeal)));
    u->HealUses = std::max(0, u->HealUses - 1);
    Wait(kNoticeMs, true);
  }

  const TCharaTable* chara = CharaOf(u->ClassId);
  const auto weaponIn = [&](int32_t slot) -> int32_t {
    if (!chara || BattleNo < 1 || BattleNo > kBattles) return kNoWeapon;
    return chara->Weapons[static_cast<size_t>(BattleNo - 1)][static_cast<size_t>(slot)];
  };

  // An attack before moving; a kill ends the turn there.
  if (!acted && FindAttackTargets(u->X, u->Y)) {
    int32_t t = kNoUnit;
    const int32_t slot = PickRandomAttack(t);
    if (slot >= 0) {
      Attack(unit, t, weaponIn(slot));
      ShowHitMarks(t);
      const TBattleUnit* victim = Unit(t);
      if (victim && victim->HP < 1) {
        ExplodeVictim(t, unit);
        return;
      }
      u->Uses[static_cast<size_t>(slot)] = std::max(0, u->Uses[static_cast<size_t>(slot)] - 1);
      acted = true;
    }
  }

  ComputeMoveRange(u->X, u->Y);
  const bool holds = BossExposed == 0 && (HoldsWhileBarrier(u->AIType) || (boss && BossHoldsWhileBarrier(u->AIType)));
  if (!holds) {
    DrawMapMoveRange(u->X, u->Y, -1, -1, 0, 2, true);
    int32_t dx = u->X;
    int32_t dy = u->Y;
    PickAIDestination(unit, dx, dy);
    // The MP left there shows while the view scrolls; a cell the search did not reach keeps
    // the unit where it is, MP and all.
    const int16_t left = MoveGrid.Get(dx, dy, -1);
    if (left >= 0 && left <= kMaxMoveMP) {
      u->MP = left;
      ScrollToPointMoveView({dx, dy}, 30);
      WalkPath(unit, {dx, dy});
    }
  }

  // An attack after moving, only for a unit that has neither healed nor attacked.
  if (u->MP > 0 && !healed && !acted && FindAttackTargets(u->X, u->Y)) {
    int32_t t = kNoUnit;
    const int32_t slot = PickRandomAttack(t);
    if (slot >= 0) {
      Attack(unit, t, weaponIn(slot));
      u->Uses[static_cast<size_t>(slot)] = std::max(0, u->Uses[static_cast<size_t>(slot)] - 1);
      ShowHitMarks(t);
      const TBattleUnit* victim = Unit(t);
      if (victim && victim->HP < 1) ExplodeVictim(t, unit);
    }
  }
}

}  // namespace kiro
