// The demo data set: every file and archive entry it provides, with the reason the game needs
// it, and the generators of what is data rather than pictures (scripts, stages, cut-ins, music,
// effects). Pictures, the font and the movies are made by `kirotool demo` from this table.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kiro::demo {

enum class Kind : uint8_t {
  Archive,   // a NAF archive (its entries follow as their own items)
  Picture,   // a ZQC or ZQA picture entry
  Font,      // the FONT entry
  Script,    // a compiled script entry
  Effects,   // the QDA effect archive
  Effect,    // a WAVE entry of the effect archive
  Music,     // a music file (canonical WAVE, 44.1 kHz 16-bit stereo)
  Movie,     // an MPEG movie (made only when ffmpeg is there)
  Document,  // the manual page
  Stage,     // a stage's attribute or composition entry
  CutIn,     // an attack cut-in script entry
};

// How a picture is drawn.
enum class Look : uint8_t {
  None,
  Scene,     // a full picture: sky, ground, shapes and a caption
  Thumb,     // a gallery thumbnail of the picture named in `source`
  Panel,     // a menu panel: key colour with a framed plate
  Sheet,     // a button sheet: one row per item, four looks across
  Frame,     // the message band's frame layer
  Selector,  // the choice window's three parts
  Stand,     // a figure with an alpha map
  Strip,     // the 95-cell ASCII strip with an alpha map (cell width: width / 95)
  Roll,      // the credits column with an alpha map
  SlotPage,  // the load or save menu page
  GalleryPage,
  BattleMap,  // a stage's map picture, cell by cell from the stage's attributes (number: battle)

  // The battle's pictures. `number` says which one where a look has several.
  Sprites,       // a unit class's sheet: faces, walking rows, cut-in poses (number: class)
  Portrait,      // the unit box's portrait frame (number: class)
  MapParts,      // the map objects, 48 x 48 each
  Shadow,        // the shadow under a unit
  PanelBox,      // a bottom-panel box background (number: its index among the seven)
  TerrainBox,    // the terrain box of one terrain index (number: 0..8)
  LifeBar,       // the hero box's HP bar
  TurnBar,       // the turn strip's background
  TurnMarks,     // the turn strip's marks
  Digits,        // a 14-cell number strip with an alpha map
  Gauge,         // an enemy's life gauge (number: 0 ordinary, 1 boss)
  PoisonMarks,   // 50 cells of 13 x 14: poison level p in cell p
  ParalyseMark,
  Cursor,        // the map cursor sheet
  RingPanel,     // the 144 x 144 menus around a unit (number: 0 command, 1 system)
  RingButtons,
  RingAnim,
  RingMask,
  SkillStem,     // a hero's skill panel rows in four looks (number: hero)
  SkillFrame,    // one frame of a hero's skill panel animation (number: hero, frame: 0..6)
  StatusNames,   // a class's weapon name cells of the status window (number: class)
  Tag,           // a notice over a unit's cell
  LevelUp,
  CharaInfo,     // the character window's background
  Briefing,      // a stage briefing background
  Bomb,          // the explosion of a fallen unit: 25 frames of 64 x 64
  MiniBomb,      // the cut-ins' effect sheet
  Base,          // a cut-in's ground overlay (number: 0 near, 1 far; frame 1: the small one)
  Title,         // a weapon's title glyphs (number: weapon, frame: cell size)
};

struct Item {
  Kind kind = Kind::Archive;
  std::string file;   // path inside the data folder, '/' separated (UTF-8 on disk)
  std::string entry;  // archive entry name (CP932), empty for a whole file
  std::string type;   // NAF type tag
  int32_t width = 0, height = 0;
  Look look = Look::None;
  std::string caption;  // CP932 text drawn on the picture
  std::string source;   // the picture a thumbnail shows
  // Sheets: the size of each item's cell (a row of the sheet) and its label.
  std::vector<std::pair<int32_t, int32_t>> cells;
  std::vector<std::string> labels;
  int32_t number = 0;  // which class, weapon, battle, hero or box a battle picture shows
  int32_t frame = 0;   // the animation frame or cell size of a picture of a series
  uint32_t seed = 0;   // varies colours and shapes from picture to picture
  std::string why;     // what reads it
};

// Every item, archives before their entries, in the order they are written.
const std::vector<Item>& Manifest();

// The script of a Script item, by entry name; empty for a name the set has no script for.
std::vector<uint8_t> BuildScript(const std::string& name);
// The bytes of an Effect item (a WAVE file), by entry name.
std::vector<uint8_t> BuildEffect(const std::string& name);
// The directory index of an effect in the effect archive, -1 when the set has none of that name.
int32_t EffectIndex(const std::string& name);
// The bytes of music number 1..24 (a canonical WAVE file).
std::vector<uint8_t> BuildMusic(int32_t number);
// The sound track of a movie (44.1 kHz 16-bit stereo WAVE), and its picture frame `index` of
// `count` (BGR, width * height * 3 bytes).
std::vector<uint8_t> BuildMovieSound(bool ending, double seconds);
std::vector<uint8_t> BuildMovieFrame(bool ending, int32_t index, int32_t count, int32_t width, int32_t height);
// The manual page (UTF-8 HTML).
std::string BuildManual();

// ---------------------------------------------------------------------------------------------
// The ten stages

constexpr int32_t kCellSize = 48;
constexpr int32_t kBattles = 10;
// The stage of battle 1: its size in cells.
constexpr int32_t kStageWidth = 16, kStageHeight = 12;
struct StageShape {
  int32_t width = 0, height = 0;
};
// The size in cells of battle 1..10's map; 0 x 0 for another number.
StageShape StageSize(int32_t battle);
// The attribute word of cell (X, Y), 1-based, of a battle's map; 0 outside it.
uint16_t StageAttribute(int32_t battle, int32_t x, int32_t y);
// The same for battle 1.
uint16_t StageAttribute(int32_t x, int32_t y);
// The bytes of a Stage item ("aMap1": attribute words; "cMap1": composition text), by the
// entry names of the battle's map table.
std::vector<uint8_t> BuildStage(const std::string& name);

// The unit classes that stand on the stages, heroes and the guest included, in class order.
std::vector<int32_t> StageClasses();
// The weapons the units of the stages can use in their battles, and the boss finisher, in
// number order.
std::vector<int32_t> StageWeapons();
// The object cells of the map parts picture (the stages place ids 0..2, 31 and 32).
constexpr int32_t kMapPartCells = 34;
// The weapon (or item) number each 16-pixel row of a class's status window name strip and
// skill panel pictures shows, -1 for a row that shows nothing: the weapons from the class's
// first one up to its last in any battle, then the heal and detox items (for the heroes and
// the guests, and class 49, the heal item takes the second-to-last row).
std::vector<int32_t> NameRows(int32_t cls);

// ---------------------------------------------------------------------------------------------
// Attack cut-ins

// The script entries of a weapon that the set holds: hit variants, miss variants and, for
// some, the miss against a flying defender and the critical hit.
std::vector<std::string> CutInNames(int32_t weapon);
// The bytes of a CutIn item; empty for a name the set has no script for.
std::vector<uint8_t> BuildCutIn(const std::string& name);
// The dot archive picture a weapon's cut-ins take their sprites from.
std::string CutInSheet(int32_t weapon);

// ---------------------------------------------------------------------------------------------
// The story

// The labels the ten battles' stage events run, in number order.
const std::vector<std::string>& BattleLabels();
// The scripts the story steps run, in step order.
const std::vector<std::string>& StoryScripts();

// StoryVars entries (32-bit integers) the story and the stage events read, by index.
namespace sv {
constexpr int32_t kRoute = 1;        // 1..4, chosen in episode 7; 2 brings the fifth hero
constexpr int32_t kEnding4 = 13;     // route 4's good ending
constexpr int32_t kHarleneTalk = 14;  // Harlene spoke with the leader in battle 5
constexpr int32_t kEnding3 = 17;     // route 3's good ending
constexpr int32_t kEnding1 = 22;     // route 1's good ending
}  // namespace sv

}  // namespace kiro::demo
