// TBattleView: the battle's attack engine. RunAttack settles one attack of one unit on another:
// the hit roll, the cut-in, then the outcome (poison, paralysis, damage, barrier, kill
// experience, level-ups, MP costs). The player turn and the enemy turn read LastDamage,
// PoisonedNow and ParalysedNow afterwards to show their notices.
//
// Game-rule arithmetic is integer arithmetic, products before the division that follows them,
// truncating toward zero; it runs in 64 bits and saturates, so values from a save file cannot
// overflow it, and a division by zero gives 0.
//
// The unit is split by topic into battle/BattleView/:
//   view.cpp    creation, destruction and the frame of a cut-in
//   attack.cpp  the hit roll and the outcome of an attack
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "battle/Kirobanto.h"

namespace kiro {

class TBitmapX;

class TBattleView {
 public:
  static constexpr int32_t kCriticalChance = 8;
  static constexpr int32_t kPoisonCap = 49;
  static constexpr int32_t kExpPerLevel = 80;
  static constexpr int32_t kMinDamage = 1;
  static constexpr int32_t kMaxDamage = 999;
  static constexpr int32_t kMaxMP = 99;

  // Loads the ground overlays from the battle-parts archive and "MiniBomb" from the dot
  // archive, and resolves the path of the sound archive. The battle outlives its view.
  explicit TBattleView(TKirobanto& battle);
  ~TBattleView();
  TBattleView(const TBattleView&) = delete;
  TBattleView& operator=(const TBattleView&) = delete;

  // Settles one attack and returns the level-up mask: bit i set when hero i went up (or down) a
  // level. Small selects the small cut-in; Forced makes the hit certain. An attacker or
  // defender outside the unit table, or a weapon outside the weapon table, settles nothing: the
  // result is 0, LastDamage -1, and no unit changes.
  int32_t RunAttack(int32_t attacker, int32_t defender, int32_t weapon, bool small, bool forced);
  // Attacker and defender stand at Manhattan distance below 2.
  bool IsNear() const;
  // The hit roll of the current attack; a forced hit rolls Critical.
  bool RollHit(bool forced);
  // For heroes 0..4: when the level remembered at the start of the damage step is below 31 and
  // EXP div 80 (0..31) differs from it, the hero takes that row's first seven values (EXP, HP
  // and MP stay) and the result is True. Any other unit: False, nothing changes.
  bool CheckLevelUp(int32_t hero);

  std::string SEArchivePath;
  std::unique_ptr<TBitmapX> NearBase;
  std::unique_ptr<TBitmapX> FarBase;
  std::unique_ptr<TBitmapX> NearBase2;
  std::unique_ptr<TBitmapX> FarBase2;
  std::unique_ptr<TBitmapX> Background;   // work pictures of the current cut-in
  std::unique_ptr<TBitmapX> Composite;
  std::unique_ptr<TBitmapX> SavedScreen;
  std::unique_ptr<TBitmapX> Sheet;
  std::unique_ptr<TBitmapX> MiniBomb;
  int32_t Weapon = 0;
  bool Near = false;
  bool Hit = false;
  bool Critical = false;
  int32_t Attacker = 0;
  int32_t Defender = 0;
  // -1 while a cut-in plays and after the boss-finishing cut-in; else the damage dealt (0 for a
  // miss).
  int32_t LastDamage = 0;
  bool PoisonedNow = false;
  bool ParalysedNow = false;
  // The easy battles option, which cuts enemy damage; the options block belongs to the shell,
  // so whoever creates the view sets it.
  bool EasyBattles = false;

 private:
  // Creates the work pictures at the cut-in's size, plays the cut-in and frees them.
  void PlayCutIn(bool small);
  // Steps after the cut-in: the outcome of a hit or a miss, and the MP costs.
  int32_t ApplyOutcome();
  int32_t HeroSideDamage(TBattleUnit& a, TBattleUnit& d, const TWeapon& w, int64_t attackPercent,
                         int64_t defencePercent, int32_t& mask);
  void EnemySideDamage(TBattleUnit& a, TBattleUnit& d, const TWeapon& w, int64_t attackPercent,
                       int64_t defencePercent, int32_t& damage);

  TKirobanto& battle_;
  // Levels of heroes 0..4 at the start of the hero side's damage step.
  std::array<int32_t, kHeroCount> heroLevels_{};
};

}  // namespace kiro
