// The battle's own data, behind battle/Kirobanto.h: the heroes' rows in PartyStatus and the
// unit record's save layout, the stage files, the battle block of a save slot and the constant
// tables (battles, terrain, hero levels, unit classes, weapons). The battle's files include it,
// and so do the tests, benchmarks, demo data and tools that build or read that data; the shell
// needs none of it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "battle/Kirobanto.h"
#include "core/Cp932.h"
#include "core/SaveFile.h"

namespace kiro {

// ---------------------------------------------------------------------------------------------
// The party block and the unit record's save layout

// Byte offsets of the two groups of hero rows in PartyStatus.
constexpr int32_t kPartyStartRows = 0;
constexpr int32_t kPartyEndRows = 256;

// The heroes' rows in PartyStatus: group kPartyStartRows (the rows the current battle began
// with) or kPartyEndRows (the rows the last battle ended with), hero 0..4 at group + 32 hero.
// A hero or group outside the block reads as a zero row and is not written.
TStatRow ReadPartyRow(int32_t group, int32_t hero);
void WritePartyRow(int32_t group, int32_t hero, const TStatRow& row);

// The record's bytes in the save layout (little-endian, no padding). The portrait is a picture
// reference in the layout, written as 0 and ignored when read; the reader leaves Portrait as
// it was.
void PackUnit(const TBattleUnit& unit, uint8_t* out /* kPackedSize bytes */);
void UnpackUnit(const uint8_t* in /* kPackedSize bytes */, TBattleUnit& unit);

// ---------------------------------------------------------------------------------------------
// Stage files

// The attribute file: a 16-byte header the battle does not read, then W x H little-endian words
// column by column (X outer, Y inner).
constexpr int32_t kAttributeHeaderSize = 16;

// One line of a composition file, split as comma text into at most three fields.
struct TStageLine {
  std::array<std::string, 3> f;
};

// The bytes of a composition file, read line by line.
class TStageText {
 public:
  TStageText(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return pos_ >= size_; }

 private:
  friend bool ReadStageLine(TStageText& text, TStageLine& line);
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Clears the fields and reads the next line: the bytes before a CR (13), the byte after the CR
// dropped; the end of the data also ends a line. The line is split at commas (a field may be
// double-quoted, "" standing for one quote; blanks around a field are dropped); fields past the
// third are not kept. False, the fields empty, when no byte was left.
bool ReadStageLine(TStageText& text, TStageLine& line);

// A unit or object line: the cell (written 0-based, stored here 1-based) and the value.
struct TStageEntry {
  int32_t X = 0;
  int32_t Y = 0;
  uint32_t Value = 0;
};

// The three sections of a composition file, in file order.
struct TComposition {
  std::vector<TStageEntry> Objects;
  std::vector<TStageEntry> Players;
  std::vector<TStageEntry> Enemies;
};

// Reads a composition file. False when a line of a section does not hold three decimal numbers
// (a cell of 32 bits, a value of 32 bits signed or unsigned), or when the data ends before the
// third "END".
bool ParseComposition(const uint8_t* data, size_t size, TComposition& out);

// A battle's map entries, read and checked but not yet given to a battle: the map picture, its
// size in cells and the attribute words column by column.
struct TStageMap {
  std::unique_ptr<TBitmapX> Picture;
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint16_t> Words;
};
// The map entries of battle 1..10 from the archives. False for another battle number, a missing
// or unreadable map picture, a map smaller than the 13 x 8 view (the view would show cells that
// are not there), or a missing or short attribute entry.
bool ReadStageMap(int32_t battleNo, TStageMap& out);
// The composition entry of battle 1..10 from the archives, parsed; false when it is missing or
// ParseComposition refuses it.
bool ReadStageComposition(int32_t battleNo, TComposition& out);

// The bits of a stage value.
namespace stagevalue {
constexpr uint32_t kAbsent = 1u << 29;   // joins later through a stage event
constexpr uint32_t kElite = 1u << 30;  // enemy: boss from class 40 on, else elite enemy
constexpr uint32_t Low(uint32_t v) { return v & 0xFF; }  // slot of a player-side line, class of an enemy
constexpr int32_t UnitId(uint32_t v) { return static_cast<int32_t>((v >> 8) & 0xFF); }
constexpr int32_t Tag2(uint32_t v) { return static_cast<int32_t>((v >> 16) & 0xFF); }
constexpr int32_t AIType(uint32_t v) { return static_cast<int32_t>((v >> 24) & 0x0F); }
}  // namespace stagevalue

// ---------------------------------------------------------------------------------------------
// The battle block of a save slot (little-endian, offsets from the slot's start). The slot's
// common header in front of it (kind, date, story step, ScriptVars, StoryVars, PartyStatus) is
// the save file's own (core/SaveFile.h); the battle reads and writes only its block.

namespace battleslot {
constexpr int32_t kSlotCount = kSaveSlotCount;
constexpr int32_t kBattleNo = kSlotHeaderSize;
constexpr int32_t kPlayerTimeLine = 21032;
constexpr int32_t kEnemyTimeLine = 91176;
constexpr int32_t kTick = 161320;
constexpr int32_t kLastUnit = 161324;
constexpr int32_t kUnits = 161328;
constexpr int32_t kScrollX = 180400;
constexpr int32_t kBossExposed = 180404;
constexpr int32_t kEnemyCount = 180408;
constexpr int32_t kMusicNo = 180412;
constexpr int32_t kEnd = 180416;  // the rest of the slot is not written
}  // namespace battleslot

// ---------------------------------------------------------------------------------------------
// Constant tables

struct TBattleMap {
  const char* Map;
  const char* Attributes;
  const char* Composition;
  int32_t Unused1;
  int32_t Unused2;
  uint8_t HeroFacing;
  uint8_t EnemyFacing;
};
// By battle number 1..10 (entry n - 1).
extern const std::array<TBattleMap, kBattles> BattleMaps;
// A unit acts every BattleTimeBase div Speed ticks (entry n - 1 for battle n).
extern const std::array<int32_t, kBattles> BattleTimeBase;
// The entry of a battle number, or null outside 1..10.
const TBattleMap* BattleMapOf(int32_t battleNo);
// The time base of a battle number, 0 outside 1..10.
int32_t TimeBaseOf(int32_t battleNo);

// Terrain tables by terrain class 0..8.
constexpr int32_t kTerrainClasses = 9;
extern const std::array<int32_t, kTerrainClasses> TerrainFarAttack;
extern const std::array<int32_t, kTerrainClasses> TerrainNearAttack;
extern const std::array<int32_t, kTerrainClasses> TerrainDefence;
extern const std::array<int32_t, kTerrainClasses> TerrainDisplayBonus;
extern const std::array<int32_t, kTerrainClasses> TerrainMoveCost;

// The seven pictures of FocusPictures, in order.
extern const std::array<const char*, 7> FocusPictureNames;

// The heroes' stat rows by hero 0..4 and level 0..31.
constexpr int32_t kLevelCap = 31;
constexpr int32_t kLevels = kLevelCap + 1;
extern const std::array<std::array<TStatRow, kLevels>, kHeroCount> HeroLevelTable;
// Battle 1 starts the heroes at these levels.
extern const std::array<int32_t, kHeroCount> HeroStartLevels;

// Unit classes by class number. Classes 0..7 carry no stat row of their own; 8..31 are ordinary
// enemies, 32..39 strong enemies, 40 and above bosses.
constexpr int32_t kClassCount = 52;
struct TCharaTable {
  int32_t Id;
  const JpText* Name;
  const char* SpriteSheet;    // "" : no sprite
  const char* StatusPicture;  // "" : none
  TStatRow Stats;
  // Per battle 1..10 (entry n - 1) and slot the weapon number; 255 an empty slot.
  std::array<std::array<uint8_t, kWeaponSlots>, kBattles> Weapons;
  uint8_t HealItem;   // 255 none
  uint8_t DetoxItem;  // 255 none
  uint8_t Unused;
};
extern const std::array<TCharaTable, kClassCount> CharaTable;
// The row of a class, or null outside 0..51 (classes come from stage and save data).
const TCharaTable* CharaOf(int32_t classId);

// One entry of a status window's weapon list: the top row of its name cell in the class's
// status picture and its two text lines.
struct TWeaponLine {
  int32_t CellTop = 0;
  std::string Text1;
  std::string Text2;
};
// The weapon list of unit number `unit` of class `chara` in battle `battleNo`: the weapons of
// the battle's row up to the first empty slot, then the heal and the detox item; name cells of
// the items counted from the foot of a strip stripHeight high.
std::vector<TWeaponLine> WeaponLines(const TBattleUnit& u, int32_t unit, const TCharaTable& chara,
                                     int32_t battleNo, bool longForm, int32_t stripHeight);

// What the skill panel sets for DrawMapAreaRange, its hover callback: the battle, the acting
// unit's view cell (1-based), the (minimum, maximum) distance of each entry, and the panel
// picture with its position (none: the window is repainted instead).
struct TAreaRangeState {
  TKirobanto* Battle = nullptr;
  TPoint Centre{};
  std::vector<std::pair<int32_t, int32_t>> Ranges;
  const TBitmapX* Panel = nullptr;
  TPoint PanelPos{};
};
extern TAreaRangeState AreaRange;
// The map with the cells at entry Index's distance from the centre lit; -1 (or an index outside
// the entries) lights none.
void DrawMapAreaRange(int32_t index);

// Weapons, skills and items by weapon number.
constexpr int32_t kWeaponCount = 227;
// Weapon 57 is the boss-finishing cut-in.
constexpr int32_t kBossFinisher = 57;
struct TWeapon {
  int32_t Id;          // the index; 0 in empty rows
  const JpText* Name;  // "DIDIT" and "" are fillers
  const char* TitleTag;  // stem of the cut-in title pictures: "Btltag" and three digits
  int32_t AP;
  int32_t RangeMin;
  int32_t RangeMax;
  int32_t UsesPerBattle;
  int32_t MPCost;
  int32_t HitPercent;
  int32_t PoisonPercent;
  int32_t ParalysePercent;
  uint8_t ItemKind;  // 1 heal item, 2 detox item, 0 else (not read by the battle)
};
extern const std::array<TWeapon, kWeaponCount> WeaponTable;
// The row of a weapon number, or null outside 0..226.
const TWeapon* WeaponOf(int32_t weapon);

}  // namespace kiro
