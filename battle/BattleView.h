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
//   view.cpp          creation, destruction and the frame of a cut-in
//   attack.cpp        the hit roll and the outcome of an attack
//   cutin_script.cpp  the frame tables and the attack scripts that fill them
//   cutin_frame.cpp   composing one frame of a cut-in, its sounds, showing it
//   cutin_play.cpp    the large and the small playback, the weapon's title, the ground strips
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "battle/Kirobanto.h"

namespace kiro {

class Application;
class TBitmapX;
class TDDSDCtrl;
struct TWeapon;

// Sizes of the cut-in frame tables.
constexpr int32_t kCutInFrames = 128;
constexpr int32_t kCutInLayers = 16;   // sprite layers; 15 is the farthest back, 0 the front
constexpr int32_t kCutInEffects = 4;   // effect layers from "MiniBomb"
constexpr int32_t kCutInSounds = 3;    // sound slots of a frame
constexpr int32_t kCutInUnitCells = 32;  // cells of a unit's map sprite sheet
// The mark of an empty layer, an ended script and a stopped sound slot.
constexpr int32_t kCutInNone = 0x7FFFFFFF;

// The map view on the back buffer, which the cut-ins cover.
inline constexpr TRect kCutInMapView{0, 0, 624, 384};

// The frame tables, indexed [layer][frame] and [frame].
template <typename T, size_t Layers>
using TCutInLayerTable = std::array<std::array<T, kCutInFrames>, Layers>;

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

  // Cut-ins (cutin_*.cpp).
  //
  // Sets the frame tables to their reset values: nothing in any layer, source rectangles
  // (0, 0, 1, 1), no defender sprite (at layer 10), 100 ms a frame, no sounds.
  void ResetFrames();
  // Picks the script for Weapon, Hit, Critical and Defender from the battle-parts archive and
  // reads it into the frame tables, and its sprite sheet from the dot archive into Sheet. False
  // when the chosen entry is missing (the tables are then reset). A frame record cut off by the
  // end of the entry ends the script at that frame.
  bool LoadAttackScript();
  void FreeSheet();
  // A new 48 x 16 copy of the bottom 16 rows of a cell of the battle's map picture.
  std::unique_ptr<TBitmapX> GroundStrip(TPoint cell) const;
  // Play the loaded script into Background and Composite (624 x 384 or 312 x 192), shown on
  // BackBuffer. The large one leaves the sounds of its last frames playing, the small one stops
  // every effect channel.
  void PlayLarge();
  void PlaySmall();
  // Compose one frame, play its sounds and show it. The frame's delay, or kCutInNone when it
  // drew nothing (an ended script: not even shown). A frame outside 0..127 draws nothing.
  int32_t DrawFrameLarge(int32_t frame);
  int32_t DrawFrameSmall(int32_t frame);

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
  // The short battle animations option (the word at offset 4 of the options block): the
  // battle's ordinary attacks pass it to RunAttack as Small. Set by whoever creates the view,
  // as EasyBattles is.
  bool ShortAnimations = false;
  // Where the cut-ins are shown and heard: the main window's 640 x 480 back buffer (the map
  // view is its 624 x 384 top left), the window repainted after each frame, and its sound
  // control. Without a back buffer a cut-in shows nothing (and the large one has only a black
  // scene); without a sound control it is silent. Set by whoever creates the view.
  TBitmapX* BackBuffer = nullptr;
  Application* Form = nullptr;
  TDDSDCtrl* SoundCtrl = nullptr;

  // The frame tables of the loaded cut-in script (see ResetFrames).
  TCutInLayerTable<TPoint, kCutInLayers> LayerPos{};
  TCutInLayerTable<TRect, kCutInLayers> LayerSrc{};
  TCutInLayerTable<TPoint, kCutInEffects> EffectPos{};
  TCutInLayerTable<TRect, kCutInEffects> EffectSrc{};
  std::array<TPoint, kCutInFrames> UnitPos{};
  std::array<int32_t, kCutInFrames> UnitFrame{};
  std::array<int32_t, kCutInFrames> UnitLayer{};
  std::array<int32_t, kCutInFrames> FrameDelay{};
  TCutInLayerTable<int32_t, kCutInSounds> FrameSound{};

 private:
  // Creates the work pictures at the cut-in's size, plays the cut-in and frees them.
  void PlayCutIn(bool small);
  // Steps after the cut-in: the outcome of a hit or a miss, and the MP costs.
  int32_t ApplyOutcome();
  int32_t HeroSideDamage(TBattleUnit& a, TBattleUnit& d, const TWeapon& w, int64_t attackPercent,
                         int64_t defencePercent, int32_t& mask);
  void EnemySideDamage(TBattleUnit& a, TBattleUnit& d, const TWeapon& w, int64_t attackPercent,
                       int64_t defencePercent, int32_t& damage);
  // Cut-in helpers: the frame drawn into Composite (true when any element was drawn), the
  // frame's sounds, the way it is shown, the weapon's title, and one sound request.
  bool ComposeFrame(int32_t frame, bool large);
  void FrameSounds(int32_t frame, bool large);
  void FirstFrameSound();
  int32_t DrawFrame(int32_t frame, bool large);
  void ShowFrame(bool large);
  void PlayTitle();
  bool PlayCutInSound(int32_t channel, int32_t value);
  void StopCutInSound(int32_t channel);
  // The scene of a cut-in: the two ground strips, enemy side first.
  void GroundStrips(std::unique_ptr<TBitmapX>& enemySide, std::unique_ptr<TBitmapX>& heroSide) const;

  TKirobanto& battle_;
  // Levels of heroes 0..4 at the start of the hero side's damage step.
  std::array<int32_t, kHeroCount> heroLevels_{};
};

}  // namespace kiro
