// TKirobanto: one tactical battle, as the shell starts, steps, saves and ends it. It owns the
// unit table, the cell grids of the map, the two time lines, the pictures of the map view and
// the attack engine TBattleView. The battle's own data (the constant tables of unit classes,
// weapons, hero levels, terrain, time bases and stage file names; the stage files; the battle
// block of a save slot) is declared behind this header in battle/Kirobanto/internal.h.
//
// Conventions of the whole battle:
//   - The map is W x H cells of 48 x 48 pixels, addressed 1-based by column X and row Y. Every
//     grid holds (W + 2) x (H + 2) entries indexed [X][Y]; index 0 and W + 1 (H + 1) are a border
//     ring that is never entered.
//   - The map view shows 13 x 8 cells at the window's top left; map cell (X, Y) is view column
//     X - ScrollX and view row Y - ScrollY (both 1-based).
//   - Unit slots 0..4 are the heroes (0 leads), 5..7 allies (5 is a guest never scheduled),
//     8..127 enemies; 255 means no unit. Hero and ally slots take the class of the same number.
//   - Facing: 0 down, 1 left, 2 right, 3 up.
//
// The unit is split by topic into battle/Kirobanto/:
//   internal.h            the battle's data: constant tables, stage files, the save block
//   tables.cpp            the constant tables
//   units.cpp             the unit record: stat rows, the heroes' rows in PartyStatus, the
//                         149-byte save layout
//   state.cpp             creation, destruction, the end of a battle, the unit reset, terrain
//                         and distance
//   panels.cpp            the bottom panel: its boxes, the unit box, the terrain box, the face
//   panels_status.cpp     the status window and its weapon list
//   panels_turnstrip.cpp  the strip of the units acting at the coming ticks
//   panels_briefing.cpp   the briefing screen that opens a new battle
//   stage.cpp             the stage files: map, attribute words, composition; the unit set-up
//   save.cpp              the battle block of a save slot: writing it, and reading it for a resume
//   map_scroll.cpp        the view origin: centring, clamping, scrolling a cell per redraw
//   map_views.cpp         the four map views: plain, movement range, focus, skill range
//   map_cells.cpp         what a cell draws: objects, unit sprites, the enemy gauges
//   reach.cpp             reach maps and target lists
//   reach_display.cpp     the hover display and the mini-map
//   start.cpp             the start of a battle: a new one from its stage, or a resume
//   timeline.cpp          the scheduler, units leaving the map, the explosion, the focus ring
//   timeline_tick.cpp     one tick: poison, defeat, barrier, music, the turns, the boss's fall
//   host.cpp              the window, its back buffer and the stage scripts, through the host
//   movement.cpp          the movement search, its AI scores, and the path traced back
//   walk.cpp              the walking animation along a path
//   enemy_turn.cpp        the enemy AI: self-heal, attacks before or after a move, destination
//   facing.cpp            where units look: toward a target, after a placement or a move
//   attack_entry.cpp      one attack: both sides turned, the stage events, the attack engine
//   stage_events.cpp      the ten battles' stage events, units joining and leaving
//   player_turn.cpp       the player's turn: the command and system menus and their actions
//   skill_panel.cpp       the skill panel: its entries, its three pictures, its place
//   cursor_loops.cpp      the map cursor loops: destination, target, look-around
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleHost.h"
#include "platform/Types.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro {

class Application;
class TBattleView;
class TDDSDCtrl;
struct TComposition;
struct TStageMap;
class SlotImage;

// ---------------------------------------------------------------------------------------------
// Sizes and marks shared by the battle

constexpr int32_t kCellSize = 48;
constexpr int32_t kViewColumns = 13;
constexpr int32_t kViewRows = 8;
// The map view on the back buffer, in pixels from its top left corner.
constexpr int32_t kViewW = kViewColumns * kCellSize;
constexpr int32_t kViewH = kViewRows * kCellSize;
constexpr int32_t kUnitSlots = 128;
constexpr int32_t kFirstAlly = 5;
constexpr int32_t kFirstEnemy = 8;
constexpr int32_t kHeroCount = 5;
constexpr uint8_t kNoUnit = 255;
constexpr int32_t kTimeLineSize = 70144;
constexpr int32_t kPathSize = 201;
constexpr int32_t kSpriteCacheSize = 32;
constexpr int32_t kWeaponSlots = 10;
constexpr int32_t kReachTargets = 100;
constexpr int32_t kBattles = 10;
// Cost and move marks of blocked cells; 255 in the object and unit grids means none.
constexpr int16_t kBlocked = 9999;
constexpr int32_t kNoObject = 255;
// An empty weapon slot in the class tables, and "no item" for heal and detox.
constexpr uint8_t kNoWeapon = 255;
// Uses of an empty weapon slot, or of a heal or detox item the unit does not carry.
constexpr int32_t kNoUses = 9999;

// Unit kinds (TBattleUnit::Kind).
constexpr uint8_t kKindHero = 0x02;
constexpr uint8_t kKindAlly = 0x04;
constexpr uint8_t kKindEnemy = 0x08;
constexpr uint8_t kKindTaggedEnemy = 0x10;
constexpr uint8_t kKindEliteEnemy = 0x20;  // bit 30 of the stage value below class 40
constexpr uint8_t kKindBoss = 0x40;

// Distance between cells: |dx| + |dy|.
int32_t CellDistance(const TPoint& a, const TPoint& b);

// ---------------------------------------------------------------------------------------------
// Grids [X][Y] of (W + 2) x (H + 2) entries. Cells come from stage and save data, so reads
// outside the grid give the caller's fallback and writes there store nothing.

template <typename T>
class TGrid {
 public:
  // Sizes the grid to width x height entries (the border ring included), all set to value.
  // A negative size gives an empty grid.
  void Resize(int32_t width, int32_t height, T value = T{}) {
    width_ = width > 0 && height > 0 ? width : 0;
    height_ = width_ > 0 ? height : 0;
    cells_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), value);
  }
  void Free() { Resize(0, 0); }
  void Fill(T value) { cells_.assign(cells_.size(), value); }

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool Empty() const { return cells_.empty(); }
  bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  T Get(int32_t x, int32_t y, T outside = T{}) const { return Contains(x, y) ? cells_[index(x, y)] : outside; }
  void Set(int32_t x, int32_t y, T value) {
    if (Contains(x, y)) cells_[index(x, y)] = value;
  }
  // The entry itself, or null outside the grid.
  T* At(int32_t x, int32_t y) { return Contains(x, y) ? &cells_[index(x, y)] : nullptr; }
  const T* At(int32_t x, int32_t y) const { return Contains(x, y) ? &cells_[index(x, y)] : nullptr; }

 private:
  size_t index(int32_t x, int32_t y) const {
    return static_cast<size_t>(x) * static_cast<size_t>(height_) + static_cast<size_t>(y);
  }
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<T> cells_;
};

// The target search's map type: 16-bit values [X][Y].
using TTempMap = TGrid<int16_t>;

// ---------------------------------------------------------------------------------------------
// The unit record

// A stat row: as in the unit record, the class table and the hero level table, and as the
// party block stores it (8 little-endian int32).
struct TStatRow {
  int32_t Lv = 0;
  int32_t MaxHP = 0;
  int32_t Ranged = 0;
  int32_t Close = 0;
  int32_t Defence = 0;
  int32_t MaxMP = 0;
  int32_t Speed = 0;
  int32_t EXP = 0;
  friend constexpr bool operator==(const TStatRow&, const TStatRow&) = default;
};

// One slot of the unit table. The battle save stores the table byte for byte, 149 bytes a
// record (PackUnit / UnpackUnit); a new record is all zero, as the table is before a stage loads.
struct TBattleUnit {
  static constexpr size_t kPackedSize = 149;

  int32_t UnitId = 0;      // -1 marks a free slot
  int32_t Tag2 = 0;
  int32_t ClassId = 0;     // row of CharaTable; -1 in a free slot
  int32_t SpriteSlot = 0;  // entry of SpriteCache; -1 none
  int32_t X = 0;
  int32_t Y = 0;
  int32_t HP = 0;
  int32_t Barrier = 0;     // the boss's barrier, taken first by damage
  int32_t BarrierMax = 0;
  int32_t Reserved36 = 0;
  int32_t MP = 0;          // 0..99
  uint8_t Facing = 0;
  uint8_t Present = 0;
  uint8_t Reserved46 = 0;
  int32_t Poison = 0;      // 0..49
  uint8_t Paralysed = 0;   // skips its next turn
  int32_t Reserved52 = 0;  // 3 for class 36, else 0
  int32_t Lv = 0;
  int32_t MaxHP = 0;
  int32_t Ranged = 0;
  int32_t Close = 0;
  int32_t Defence = 0;
  int32_t MaxMP = 0;
  int32_t Speed = 0;
  int32_t EXP = 0;
  std::array<int32_t, kWeaponSlots> Uses{};  // 9999: empty slot
  int32_t HealUses = 0;
  int32_t DetoxUses = 0;
  int32_t AIType = 0;      // 0..15
  uint8_t Kind = 0;        // one of the kinds above
  int32_t Reserved141 = 0;
  std::unique_ptr<TBitmapX> Portrait;  // "NT" + class in two digits

  TStatRow Stats() const { return {Lv, MaxHP, Ranged, Close, Defence, MaxMP, Speed, EXP}; }
  void SetStats(const TStatRow& row);
  TPoint Cell() const { return {X, Y}; }
};

// ---------------------------------------------------------------------------------------------
// Target search results, one block per kind of action.

struct TReachBlock {
  // For each cell a unit may stand on: (distance from the acting unit shl 8) or (low byte of
  // the unit number on it, 255 empty); -1 elsewhere.
  TTempMap Map;
  // Attack block: weapon slot s has a target; heal and detox blocks use entry 0 only.
  std::array<uint8_t, kWeaponSlots> SlotUsable{};
  // Per weapon slot (entry 0 for heal and detox) the target units in scan order, 255 after.
  std::array<std::array<uint8_t, kReachTargets>, kWeaponSlots> Targets{};
};

// A sprite sheet of a unit class on the map; Class -1 marks a free entry.
struct TSpriteCacheEntry {
  int32_t Class = -1;
  std::unique_ptr<TBitmapX> Sheet;
};

// ---------------------------------------------------------------------------------------------
// The player's decisions in a turn

class TKirobanto;

// What the player decides in a turn: the command and system menus' results, the skill chosen
// and the cells picked in the cursor loops. Each default asks the real menu or loop of the
// battle (TKirobanto's own routines); tests override them to play a turn's logic without
// pixels. The menus' enabled items are in CommandMenu and BattleSystemMenu when asked.
class TTurnDecisions {
 public:
  virtual ~TTurnDecisions() = default;
  // The command menu around the unit at view cell (vx, vy): 0 skill, 1 move, 16 end, 32 system,
  // -1 cancelled.
  virtual int32_t Command(TKirobanto& battle, int32_t vx, int32_t vy);
  // The system menu at the same place: 0 save, 1 load, 2 settings, 32 quit, -1 cancelled.
  virtual int32_t System(TKirobanto& battle, int32_t vx, int32_t vy);
  // TKirobanto::ChooseSkill.
  virtual int32_t Skill(TKirobanto& battle, int32_t unit, int32_t& kind, int32_t& entry);
  // TKirobanto::ChooseMoveTarget and ChooseActionTarget: the map cell, or (-1, -1).
  virtual void MoveTarget(TKirobanto& battle, int32_t x, int32_t y, TPoint& target);
  virtual void ActionTarget(TKirobanto& battle, int32_t x, int32_t y, TReachBlock& reach, int32_t slot,
                            int32_t entry, int32_t mode, TPoint& target);
  // TKirobanto::LookAround, after a cancelled command menu.
  virtual void Look(TKirobanto& battle, int32_t x, int32_t y);
};

// One entry of the skill panel: a weapon slot (kind 0) or the heal (1) or detox (2) item.
struct TSkillEntry {
  int32_t Code = 0;  // the weapon slot; 1000 + the heal item, 2000 + the detox item
  int32_t Kind = 0;
  int32_t Row = 0;   // the 16-pixel row of the unit's skill pictures
  int32_t Uses = 0;
  int32_t UsesPerBattle = 0;
  int32_t RangeMin = 0;
  int32_t RangeMax = 0;
};

// The skill panel as the menu shows it: panel, button sheet (four 196-pixel states) and
// animation strip (seven 196-pixel frames), each 16 pixels an entry, and its place.
struct TSkillPanel {
  std::shared_ptr<TBitmapX> Panel;
  std::shared_ptr<TBitmapX> Sheet;
  std::shared_ptr<TBitmapX> Anim;
  TPoint Pos{};
};

// ---------------------------------------------------------------------------------------------
// The battle

class TKirobanto {
 public:
  static constexpr int32_t kMapViewWidth = 720;
  static constexpr int32_t kMapViewHeight = 480;
  // The resume of save slot s is created with 32 + s.
  static constexpr int32_t kResumeBase = 32;

  // Loads the named pictures (each from the first archive holding its name; a missing one is
  // an empty picture), creates the map view and the two work pictures, and stores BattleNo:
  // 1..10 for a new battle, 32 + slot for the resume of save slot 0..33.
  explicit TKirobanto(int32_t battleNo);
  // Ends the battle (EndBattle), then frees the pictures.
  ~TKirobanto();
  TKirobanto(const TKirobanto&) = delete;
  TKirobanto& operator=(const TKirobanto&) = delete;

  // Stores the heroes' stat rows in PartyStatus at byte 256, frees the mini-map, the sprite
  // cache, the attack engine, the grids, the reach maps and the map picture, and resets the
  // unit table as ClearUnits does. The rows are stored only while the attack engine exists
  // (from the start of the battle to its end), so a battle that never started leaves the
  // party's rows alone.
  void EndBattle();
  // Resets the records 0..LastUnit (free slot, no sprite, no class, no uses, no portrait) and
  // empties the sprite cache.
  void ClearUnits();

  // The stage of a new battle: ClearUnits, BuildMap, every slot freed, then the composition
  // file's objects and units. False when the stage cannot be used (a missing or damaged stage
  // entry, a map smaller than the view, a unit outside the map, an enemy class outside the
  // class table, more enemies than slots 8..127, no boss); the battle must then not start.
  bool LoadStage();
  // The resume twin of LoadStage over a unit table read from a save: the saved units keep
  // their records; the composition gives back their classes, sprites, portraits and the cells
  // of the units on the map in UnitGrid. False as LoadStage, and when a unit on the map stands
  // outside it.
  bool ReloadStage();
  // ReloadStage over stage entries already read.
  bool ReloadStageFrom(TStageMap&& map, const TComposition& c);
  // The map picture, the mini-map surface, the grids, the attribute words and the move costs,
  // from ReadStageMap; false, with nothing changed, when that refuses the map.
  bool BuildMap();
  bool RebuildMap() { return BuildMap(); }
  // A map that ReadStageMap accepted, given to the battle (what BuildMap does after the read).
  void ApplyStageMap(TStageMap&& map);
  // Whether the composition can be placed on a map of W x H cells: for a new stage (saved
  // null) every player-side unit of slots 0..7 and every enemy on the map, every enemy class in
  // the class table, at most 120 enemies and a boss line (bit 30 with a class from 40 on); for
  // a resume the same of the enemies' classes and number, every unit of the saved table that
  // is on the map standing inside it, and a boss among the slots the composition gives
  // (0..7 + its enemy lines).
  static bool CompositionFits(const TComposition& c, int32_t w, int32_t h,
                              const std::array<TBattleUnit, kUnitSlots>* saved);
  // The highest slot 0..lastUnit of a kind-$40 unit in use; -1 when there is none.
  static int32_t FindBoss(const std::array<TBattleUnit, kUnitSlots>& units, int32_t lastUnit);
  // The SpriteCache entry of a class: the one holding it, or the first free one, which takes
  // the class and its sheet from the dot archive. -1 when all 32 entries hold other classes
  // (the unit then has no sprite).
  int32_t CacheUnitSprite(int32_t classId);
  // The composition's objects and units applied to the map and the unit table (LoadStage and
  // ReloadStage after their preparation). False, with nothing set, when CompositionFits
  // refuses it.
  bool PlaceComposition(const TComposition& c, bool resume);
  // Stats, HP, MP, barriers, uses and the empty time lines of a new battle (Tick 0,
  // BossExposed 0). Facings and the time line entries are the caller's next steps
  // (ChooseFacing and ScheduleUnit).
  void InitUnits();

  // The battle block put into a slot's image (its bytes from the slot's start, grown to the
  // block's end), from offset 21028 to 180415: BattleNo, the time lines, Tick, LastUnit, the
  // 128 unit records, ScrollX, BossExposed, EnemyCount, MusicNo. The shell puts the header in
  // front of it and writes the slot.
  void PutSaveBlock(std::vector<uint8_t>& image) const;
  // The resume's read of slot 0..33 of "SEQUENCE.DAR" in AppDir: the common header (the story
  // step into step, ScriptVars, StoryVars, PartyStatus) and the battle block. Nothing changes
  // and the result is False when the slot is outside 0..33, cannot be read whole, is not a
  // battle slot, or holds a battle number outside 1..10, a tick outside 0..65535 or a LastUnit
  // outside -1..127.
  bool ReadBattleSlot(int32_t slot, int32_t& step);
  // The battle block of a slot that ReadBattleSlot's checks accepted, taken over.
  void TakeSaveBlock(const SlotImage& b);
  // A resumed battle's loading (BattleNo 32 + slot): the slot read as ReadBattleSlot reads it,
  // the stage as ReloadStage places it, and Boss found again. The slot and the stage entries
  // are both read and checked before anything is taken over, so a slot or a stage that cannot
  // be used (a missing stage, one that does not fit the saved units, no boss) returns False
  // with the game state (ScriptVars, StoryVars, PartyStatus), the step and the battle as they
  // were.
  bool ResumeFromSlot(int32_t& step);

  // Terrain class 0..8 of the move cost: a terrain byte (bits 8..15) with exactly one set bit k
  // gives k + 1, any other gives 0.
  static uint8_t TerrainClass(uint16_t attr);

  // The unit of a slot, or null outside 0..127 (slots come from stage, save and script data).
  TBattleUnit* Unit(int32_t slot);
  const TBattleUnit* Unit(int32_t slot) const;

  // -------------------------------------------------------------------------------------------
  // Panels, status windows and the briefing (panels*.cpp). All but the briefing draw into the
  // back buffer and leave the repaint to the caller. A unit number outside the table, a cell
  // outside the grids or a missing picture draws nothing of its own.

  // The bottom panel: six boxes of 104 x 96 at y 384.
  static constexpr std::array<int32_t, 6> PanelX = {0, 104, 208, 312, 416, 520};
  static constexpr int32_t kPanelY = 384;
  // Numbers of the panels: Num911Alpha cells 0-9, '.', '-', blank, '%'.
  static constexpr int32_t kPanelGlyphs = 14;

  // The five heroes and slot 5 (the enemy acting at this tick, else blank).
  void DrawPanel();
  // Slots 0..3 a hero (BlindPanel when absent), 4 the fifth hero (PTTL when empty), 5 the unit
  // on cell (X, Y) or, without ShowUnit, the terrain box of the cell (X - 1, Y - 1).
  void DrawPanelSlot(int32_t slot, bool empty, bool active, bool showUnit, int32_t x, int32_t y);
  void DrawUnitBox(int32_t unit, int32_t x, int32_t y);
  // The terrain box of the cell (X - 1, Y - 1) at (boxX, boxY).
  void DrawTerrainBox(int32_t x, int32_t y, int32_t boxX, int32_t boxY);
  // The unit's face from its sprite sheet by the share of HP left.
  void DrawFaceByHP(int32_t x, int32_t y, int32_t unit);
  // The short form (the briefing) or the long form (the character window) of a unit's values
  // and weapon list, with the terrain of its cell when asked.
  void DrawStatusWindow(int32_t x, int32_t y, int32_t unit, bool terrainPart, bool longForm);
  // TrigBar at (624, 0) and 35 rows of 11 pixels from y 95 for the ticks from Tick on.
  void DrawTurnStrip();
  void DrawTurnRow(int32_t tick, int32_t y);
  // The briefing of a new battle: picture, party, conditions; waits for a click.
  void ShowBriefing();

  // Index 0..8 of PanelPictures for a cell's attribute word: terrain byte 0 gives 0, one of
  // 1, 2, 4 .. 64 gives 1..7, any other 8 (7 and 8 have no terrain values).
  static uint8_t PanelTerrainIndex(uint16_t attr);
  // The terrain of the cell (cellX, cellY) laid out from (X, Y): PanelPictures at (X, Y), the
  // cell's map square at (X + 3, Y + 44), its coordinates from 0, the four percentages and the
  // move cost; for indexes 7 and 8 dashes when asked, else nothing in their places.
  void DrawTerrainPart(int32_t cellX, int32_t cellY, int32_t x, int32_t y, bool dashes);
  // A number of the panels with Num911Alpha in its present colour.
  bool DrawPanelNumber(int32_t x, int32_t y, int32_t digits, int32_t value, bool percent = false,
                       bool dashes = false, int32_t spacing = 0);
  // Portrait, face, HP bar, the seven values and the poison mark of a unit at (X, Y): what the
  // unit box and the status window share; the unit box adds the level with its label, which
  // leaves both alpha fonts white.
  void DrawUnitValues(int32_t unit, int32_t x, int32_t y, bool levelLabel);

  // -------------------------------------------------------------------------------------------
  // The map view (map*.cpp). Views compose in MapView, the visible cell (ScrollX + 1 + c,
  // ScrollY + 1 + r) at (48 + 48 c, 48 + 48 r), and end with the mini-map and one copy of the
  // 624 x 384 view to the back buffer at (0, 0). Cells and unit numbers come from stage and save
  // data: a cell outside the grids reads as empty ground, a unit outside the table as none.

  // The origin that centres the view on a cell: cell - (7, 5), clamped to 0..W - 13 and
  // 0..H - 8 (the lower bound first, so a map smaller than the view gives a negative origin).
  void CenterViewOn(TPoint cell);
  void ClampScrollX();
  void ClampScrollY();
  // Scroll to CenterViewOn(cell) one cell per redraw, X first, then Y; the current origin is
  // drawn first and the target last. Nothing when the origin is already there.
  void ScrollToPoint(TPoint cell, int32_t frameMs);
  void ScrollToPointMoveView(TPoint cell, int32_t frameMs);
  void ScrollToPointFocusView(TPoint cell);
  // The same, redrawing each step with the caller's map picture.
  void ScrollToPointWith(TPoint cell, const std::function<void()>& redraw);

  // The plain map: turn strip, panel, then (unless skipMap) every visible cell with its unit,
  // dimmed but for (cx, cy) when dimOthers. A frame time paces the redraw with the frame timer.
  void DrawMap(int32_t frameMs, bool dimOthers, int32_t cx, int32_t cy, bool skipMap, bool repaint);
  // The movement view: cells MoveGrid reaches lit with the MP left, the rest at half
  // brightness; the marked cell multiplied, the cursor cell tinted and its unit drawn by mode
  // (1 selected, 2 plain, else none).
  void DrawMapMoveRange(int32_t cursorX, int32_t cursorY, int32_t markX, int32_t markY, int32_t frameMs,
                        int32_t mode, bool repaint);
  void DrawMoveRangeTiles(int32_t cursorX, int32_t cursorY, int32_t markX, int32_t markY, int32_t mode);
  // The focus view: cells whose AttackReach value is at most 127 lit, the marked cell multiplied.
  void DrawMapFocus(int32_t markX, int32_t markY);

  // Cells. Positions are MapView pixels; Dim draws at half brightness.
  void DrawMapObject(int32_t x, int32_t y, bool dim, bool skip);
  void DrawObjectCell(TBitmapX& target, TPoint pos, int32_t id, bool skipFront, bool dim) const;
  void DrawUnitTile(int32_t x, int32_t y, bool dim, bool aboveDim);
  void DrawUnitTileHighlighted(int32_t x, int32_t y, bool dim, bool aboveDim);
  void DrawUnitSprite(TBitmapX& target, int32_t x, int32_t y, bool dim, int32_t unit, int32_t facing,
                      bool hideLower);
  void DrawUnitSpriteSelected(TBitmapX& target, int32_t x, int32_t y, bool dim, int32_t unit, int32_t facing,
                              bool hideLower);
  // CLifeBar2 (CLifeBoss2 for the boss) emptied from the top by the HP lost, and the MP and HP
  // of the unit in Work13.
  void DrawEnemyGauge(int32_t unit);
  // The mini-map and the copy of the view to the back buffer, the end of every full view draw.
  void FinishMapView();
  // The origin comes from save data: one this far out draws no cells (their pixel positions
  // would not fit 32 bits).
  static constexpr int32_t kScrollLimit = 1 << 20;
  bool OriginInRange() const {
    return ScrollX >= -kScrollLimit && ScrollX <= kScrollLimit && ScrollY >= -kScrollLimit && ScrollY <= kScrollLimit;
  }

  // -------------------------------------------------------------------------------------------
  // Reach maps and target lists (reach*.cpp)

  // Every inner cell a unit may stand on (terrain byte below 64; not the guest's cell in battle
  // 1) gets (distance shl 8) or (low byte of its UnitGrid entry); every other cell -1. Distances
  // from 127 on are stored as 127: no weapon reaches that far, and the value stays positive.
  void BuildRangeGrid(int32_t x, int32_t y, TTempMap& map);
  static void ClearTargetLists(std::array<uint8_t, kWeaponSlots>& slotUsable,
                               std::array<std::array<uint8_t, kReachTargets>, kWeaponSlots>& targets);
  // The reach map and the lists of a block for the unit standing at (X, Y); True when at least
  // one target was found.
  bool FindAttackTargets(int32_t x, int32_t y);
  bool FindHealTargets(int32_t x, int32_t y);
  bool FindDetoxTargets(int32_t x, int32_t y);
  bool FindSlotTargets(int32_t unit, int32_t slot);
  bool FindHealTargetsInRange(int32_t unit);
  bool FindDetoxTargetsInRange(int32_t unit);
  static constexpr int32_t kReachDistanceCap = 127;

  // The enemy or the terrain under the pointer in the bottom panel's sixth box, once per cell.
  // The main window calls it only while its mode is the battle's map input; P is the client
  // position of the pointer.
  void ShowHoverInfo(TPoint p);
  // The mini-map at the top right of the view, over the view at half brightness, with the
  // view's frame brightened.
  void DrawMiniMap();

  // -------------------------------------------------------------------------------------------
  // The time line and the tick (timeline*.cpp), the start of a battle (start.cpp)

  // The scheduler stops once the next window would end at this tick.
  static constexpr int32_t kScheduleEnd = 66000;
  // Writes the unit's entries into its time line (units 0..6 the player line, the rest the
  // enemy line): one per interval BattleTimeBase div Speed, the first free tick at or after
  // each target. A unit outside the table, of a class outside 0..51, or with no interval
  // (speed 0 or below, or a time base below its speed) writes nothing.
  void ScheduleUnit(int32_t unit);
  // The unit leaves the map; units 5 and 7 up also leave their time line.
  void RemoveUnit(int32_t unit);
  // A fallen unit leaves the map with the map kept lit on (focusX, focusY); an enemy's fall
  // takes 50 from the boss's barrier.
  void ExplodeUnit(int32_t unit, int32_t focusX, int32_t focusY);
  // A square shrinking around the view cell (1-based), drawn on the back buffer.
  void FocusRing(int32_t viewX, int32_t viewY, TColor color);
  // The hero whose fall loses the battle: 0 or 2 in battle 4, else the first of 0..3.
  bool CheckDefeat(int32_t& hero) const;
  void UpdateBossBarrier();
  // MusicNo for this tick, played looping (the sound control ignores the playing track).
  bool SelectBattleMusic();
  void TickPoison();
  // Both lines empty at Tick: the panel and the strip only, the next tick posted.
  bool SkipIdleTick();
  // The boss has fallen: it leaves, the finisher plays before battle 6, victory is posted.
  bool BossDefeated();
  // One tick, ending with exactly one message posted to the main window.
  void BattleStep();
  // Tick + 1, 0 after 65535.
  void AdvanceTick();

  // -------------------------------------------------------------------------------------------
  // The player's turn (player_turn.cpp), the skill panel (skill_panel.cpp) and the map cursor
  // loops (cursor_loops.cpp)

  // The player's turn of the player line's unit at Tick: one move and one action in either
  // order, or an early end, through the command menu around the unit. 0 the turn is over, 1 a
  // slot was picked in the load menu, 2 quit (the quit question, or the quit flag).
  int32_t RunPlayerTurn();
  // The masked menus around the unit at view cell (vx, vy), as their records stand; -1 without
  // a window.
  int32_t RunCommandMenu(int32_t vx, int32_t vy);
  int32_t RunBattleSystemMenu(int32_t vx, int32_t vy);
  // Some target for an attack, a heal or a detox from (X, Y); all three blocks are filled.
  bool FindAnyTargets(int32_t x, int32_t y);

  // The skill panel of the unit: -1 cancelled, else the weapon slot (Kind 0) or the item's
  // weapon number (Kind 1 heal, 2 detox); Entry gets the row chosen. With the quit flag set the
  // menu's result comes back and Kind and Entry stay as they were.
  int32_t ChooseSkill(int32_t unit, int32_t& kind, int32_t& entry);
  // The panel's entries for the unit: the usable weapon slots of AttackReach in slot order,
  // then the heal and the detox item when their blocks found a target. StemRows is the height
  // of the unit's skill pictures in rows (the items use the last two).
  std::vector<TSkillEntry> SkillEntries(int32_t unit, int32_t stemRows) const;
  // The three pictures from the unit's skill pictures (the stem and its seven animation
  // frames; a missing one leaves its parts black) with each entry's uses in Font, placed for
  // the unit's view cell (vx, vy).
  static TSkillPanel BuildSkillPanel(const std::vector<TSkillEntry>& entries, const TBitmapX& stem,
                                     const std::array<const TBitmapX*, 7>& anims, const TBitmapX* font, int32_t vx,
                                     int32_t vy);
  // Right of the unit's cell, or left of it where the view ends; at the bottom 384 minus the
  // computed top.
  static TPoint SkillPanelPos(int32_t vx, int32_t vy, int32_t height);
  static constexpr int32_t kSkillPanelW = 196;
  static constexpr int32_t kSkillRowH = 16;

  // The three cursor loops. Each puts the pointer on the unit's cell, sets the window's map
  // input mode and polls the pointer until its exit; Target is a map cell or (-1, -1) (the
  // unit's own cell, a cancel, or the quit flag).
  void ChooseMoveTarget(int32_t x, int32_t y, TPoint& target);
  // Slot selects the target list of Reach (0 for items), Entry the skill panel's range preview,
  // Mode 0 attack, 1 heal or detox (the right button cancels).
  void ChooseActionTarget(int32_t x, int32_t y, TReachBlock& reach, int32_t slot, int32_t entry, int32_t mode,
                          TPoint& target);
  // A free cursor; True when a cell other than the unit's own was clicked.
  bool LookAround(int32_t x, int32_t y, TPoint& target);
  // The loops' erase steps for the pointer's view cell (0-based): False, remembering the cell,
  // when no cursor is drawn or it is drawn there; else the old cursor area is put back from
  // MapView and True.
  bool EraseMoveCursor(TPoint cell);
  bool EraseTargetCursor(TPoint cell);
  bool EraseLookCursor(TPoint cell);
  // The cursor area of a loop (48 wide, the cell and what lies above it) put back from MapView
  // on the back buffer and the window, and CursorCell forgotten.
  void RestoreCursorArea(TPoint cell, int32_t height);
  // The unit is in the slot's target list of the block.
  static bool InTargetList(const TReachBlock& reach, int32_t slot, int32_t unit);
  // The character window: "CharaInfo" with the unit's long status window over the screen until
  // a click.
  void ShowCharacterWindow(int32_t unit);
  // The one place a cursor loop rests between its passes: until input, a message, or the time
  // given (the next frame of the marker, the next edge scroll).
  void RestCursorLoop(uint64_t until);
  // The edge scroll moves at most one cell in this time.
  static constexpr uint64_t kEdgeScrollMs = 80;
  // The target marker's next frame while the pointer stays.
  static constexpr uint64_t kMarkerFrameMs = 200;

  // The player's decisions; null: the real menus and loops.
  TTurnDecisions* Decisions = nullptr;

  // -------------------------------------------------------------------------------------------
  // Movement (movement.cpp) and walking (walk.cpp). MoveGrid and ScoreGrid hold the last
  // search until the next one; the move cursor, the range drawing and WalkPath read it.

  // Highest MP a search starts with (the unit record's range); MoveGrid values 0..99 are the
  // cells a unit can reach.
  static constexpr int32_t kMaxMoveMP = 99;
  // EffectiveCost and MoveGrid from CostGrid, ScoreGrid 9999; every inner cell unreached (-1),
  // or blocked (9999, score -100) under a present unit or on terrain from $40.
  void InitMoveGrids();
  // The search for the unit standing at (X, Y): MoveGrid gets the MP left on arrival at every
  // cell (MP minus the least sum of the costs of the cells entered, -1 where that is below 0),
  // the start cell the unit's MP; then one draw of Random(3) + 1 per inner cell, and the
  // cells reached with at least that much MP left (up to 99) score the sum over the present
  // heroes 0..3 of 7 minus their distance.
  void ComputeMoveRange(int32_t x, int32_t y);
  // Some cell other than (X, Y) has a MoveGrid value 0..99.
  bool HasOtherFreeTile(int32_t x, int32_t y) const;
  // Path from Current back to Start: Path[Depth] := Current, the neighbours tried in the order
  // left, right, up, down, each one whose MoveGrid is that of Current plus Current's cost.
  // False when no such chain reaches Start (or it would not fit Path).
  bool TracePath(TPoint start, TPoint current, int32_t depth);

  // One step of a walk: its style (1..4), frames and pixels per frame, by whether the cells
  // left and entered hide the walker's feet ($0800 of their attribute words).
  struct TWalkStep {
    int32_t Style = 1;
    int32_t Frames = 4;
    int32_t Pixels = 12;
  };
  TWalkStep WalkStepStyle(TPoint from, TPoint to) const;
  // Walks the unit to Target along the path traced from the last search, drawing the steps
  // that the view shows, then puts it on Target (the unit grid holds its own slot), chooses
  // its facing and gives it the MP left there. False, with nothing moved and MP untouched,
  // when the last search did not reach Target or the path cannot be traced.
  bool WalkPath(int32_t unit, TPoint target);

  // -------------------------------------------------------------------------------------------
  // The enemy AI (enemy_turn.cpp)

  // The enemy's turn: a paralysed one only recovers; otherwise a chance to heal itself, an
  // attack before moving, the move its AI type allows, and an attack after it when it has
  // neither healed nor attacked.
  void RunEnemyTurn(int32_t unit);
  // A usable weapon slot of AttackReach drawn by Random(9), then one of the first six targets
  // of its list by Random(6), each at most 1001 draws. The slot, or -1 (no attack) when a
  // drawing failed.
  int32_t PickRandomAttack(int32_t& target);
  static constexpr int32_t kPickDraws = 1001;
  // The first cell scoring 26, then 25, ... down to 1, rows from the top and each row from
  // the left (a Chance(50)) or from the right; the unit's own cell (False) when none scores.
  bool PickAIDestination(int32_t unit, int32_t& x, int32_t& y);
  // The marks of the attack just made on the target: paralysis, poison, the damage; a second
  // to read them.
  void ShowHitMarks(int32_t target);
  // A fallen victim explodes with the attacker's cell lit.
  void ExplodeVictim(int32_t victim, int32_t attacker);

  // -------------------------------------------------------------------------------------------
  // Facing (facing.cpp), the attack entry (attack_entry.cpp), stage events (stage_events.cpp)

  // Direction offsets by facing, and the opposite facing.
  static constexpr std::array<TPoint, 4> kFacingStep = {TPoint{0, 1}, TPoint{-1, 0}, TPoint{1, 0}, TPoint{0, -1}};
  static constexpr std::array<uint8_t, 4> kOppositeFacing = {3, 2, 1, 0};
  // The battle's default facings (0 outside the battles).
  uint8_t DefaultHeroFacing() const;
  uint8_t DefaultEnemyFacing() const;
  // The direction from A toward B: vertical on a column (and on the same cell), horizontal on
  // a row, else the longer axis, the vertical one on a diagonal.
  static uint8_t FacingToward(const TBattleUnit& a, const TBattleUnit& b);
  // The direction from a unit on Me toward Target: the row test first (the same cell gives
  // 2), then the column, else the first direction of the side's search order that fits.
  uint8_t FaceToward(const TBattleUnit& me, TPoint target) const;
  // The facing of a unit just placed or moved; adjacent opponents may turn toward it. The
  // side is the UnitId's (below 8 the heroes', slot 7 included); a free record faces down.
  uint8_t ChooseFacing(const TBattleUnit& unit);
  // One attack: both sides turned toward each other, the focus view, the stage events, the
  // attack engine; the level-up mask, or 0 when a stage event cancelled it (LastDamage -1
  // and no status change then).
  int32_t Attack(int32_t attacker, int32_t defender, int32_t weapon);
  // The battle's rules at the tick check (-1, -1; True: the battle is won) and before each
  // attack (True: the attack is cancelled).
  bool StageEvent(int32_t attacker, int32_t defender);
  // The first slot 8..99 of that class, present or not; -1 none.
  int32_t FindEnemyByClass(int32_t classId) const;
  // The unit is present and a present hero 0..3 stands within the distance.
  bool IsNearHeroes(int32_t slot, int32_t distance) const;
  // Present units in slots 8..99.
  int32_t CountEnemies() const;
  // A StoryVars integer by its byte offset (the story block's words), 0 outside the block.
  static int32_t StoryValue(int32_t byteOffset);
  // Battle 1: the guest (slot 5) leaves and hero 1 joins on its own cell, or on the guest's
  // when a present unit stands on its own.
  void JoinHeroOne();
  // Battle 7: the class-36 enemy leaves and hero 3 takes its cell.
  void JoinHeroThree(int32_t replaced);

  // -------------------------------------------------------------------------------------------
  // The window, through the host (host.cpp)

  // The back buffer the battle draws into and the main window, or null without a host.
  TBitmapX* Screen() const;
  Application* Window() const;
  void PostToWindow(uint32_t msg, intptr_t wParam = 0, intptr_t lParam = 0) const;
  void PumpWindow() const;
  void RepaintWindow() const;
  // A stage script by label, through the host; erNotFound (0) without one.
  uint8_t RunStageScript(const std::string& label);

  // A new battle (BattleNo 1..10) or a resume (32 + slot): the stage, the units, the attack
  // engine and the first tick. On a resume Step takes the story step of the slot. False, with
  // no tick posted and nothing of the game state changed, when the stage or the slot cannot be
  // used (LoadStage, ResumeFromSlot) or the number is neither; the window then says so.
  bool StartBattle(int32_t& step);
  // The opening music and the briefing.
  void PlayIntro();

  // What the shell hands the battle before it starts: the host (its window, menus and script
  // engine), its sound control and the options the attacks and the enemy AI read.
  TBattleHost* Host = nullptr;
  TDDSDCtrl* SoundCtrl = nullptr;
  bool EasyBattles = false;
  bool ShortAnimations = false;
  // Who plays the player line's units. Empty: the player, through RunPlayerTurn. Tests put an
  // AI here so that a battle plays itself; the result means what RunPlayerTurn's does.
  std::function<int32_t(TKirobanto& battle, int32_t unit)> PlayerTurn;

  // Fields, in the battle's order.
  std::unique_ptr<TBattleView> View;
  std::unique_ptr<TBitmapX> MapView;  // 720 x 480: the 624 x 384 view lies at (48, 48)
  std::unique_ptr<TBitmapX> MapParts;
  std::unique_ptr<TBitmapX> Shadow;
  std::array<std::unique_ptr<TBitmapX>, 7> FocusPictures;
  std::array<std::unique_ptr<TBitmapX>, 9> PanelPictures;
  std::unique_ptr<TBitmapX> PLifeBar;
  std::unique_ptr<TBitmapX> TrigBar;
  std::unique_ptr<TBitmapX> TrigMark;
  std::unique_ptr<TBitmapX> Num911Alpha;
  std::unique_ptr<TBitmapX> AN911Alpha;
  std::unique_ptr<TBitmapX> MiniMap;
  std::unique_ptr<TBitmapX> CLifeBar;
  std::unique_ptr<TBitmapX> CLifeBar2;
  std::unique_ptr<TBitmapX> CLifeBoss;
  std::unique_ptr<TBitmapX> CLifeBoss2;
  std::unique_ptr<TBitmapX> Num35;
  std::unique_ptr<TBitmapX> Work13;
  std::unique_ptr<TBitmapX> PoisonMark;
  std::unique_ptr<TBitmapX> ParalyseMark;
  std::unique_ptr<TBitmapX> SLGCursor;
  std::unique_ptr<TBitmapX> CursorWork;
  TPoint HoverCell{-1, -1};
  TPoint CursorCell{-1, -1};
  std::array<TPoint, kPathSize> Path{};  // X = -1 ends the path
  uint8_t PlayerActing = 0;
  TGrid<int16_t> CostGrid;       // 9999 impassable
  TGrid<int32_t> ObjectGrid;     // 255 none
  TGrid<int32_t> UnitGrid;       // 255 none
  TGrid<int16_t> EffectiveCost;  // 9999 blocked
  TGrid<int16_t> MoveGrid;       // MP left on arrival; -1 not reached; 9999 blocked
  TGrid<int32_t> ScoreGrid;
  TReachBlock AttackReach;
  TReachBlock HealReach;
  TReachBlock DetoxReach;
  uint8_t Resumed = 0;
  int32_t BattleNo = 0;
  std::array<uint8_t, kTimeLineSize> PlayerTimeLine{};
  std::array<uint8_t, kTimeLineSize> EnemyTimeLine{};
  int32_t Tick = 0;
  int32_t LastUnit = 0;
  std::array<TBattleUnit, kUnitSlots> Units;
  int32_t ScrollX = 0;
  int32_t ScrollY = 0;
  int32_t BossExposed = 0;
  int32_t EnemyCount = 0;
  int32_t MusicNo = 0;
  std::unique_ptr<TBitmapX> MapPicture;
  int32_t MapWidth = 0;
  int32_t MapHeight = 0;
  int32_t Boss = 0;
  std::array<TSpriteCacheEntry, kSpriteCacheSize> SpriteCache;
  TGrid<uint16_t> AttrGrid;
  std::unique_ptr<TBitmapX> AN12x16;
};

}  // namespace kiro
