// The demo data set: every file and archive entry it provides, with the reason the game needs
// it, and the generators of what is data rather than pictures (scripts, music, effects).
// Pictures, the font and the movies are made by `kirotool demo` from this table.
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
  Strip,     // the 95-cell ASCII strip with an alpha map
  Roll,      // the credits column with an alpha map
  SlotPage,  // the load or save menu page
  GalleryPage,
  BattleMap,  // a stage's map picture, cell by cell from the stage's attributes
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
  uint32_t seed = 0;  // varies colours and shapes from picture to picture
  std::string why;    // what reads it
};

// Every item, archives before their entries, in the order they are written.
const std::vector<Item>& Manifest();

// The script of a Script item, by entry name; empty for a name the set has no script for.
std::vector<uint8_t> BuildScript(const std::string& name);
// The bytes of an Effect item (a WAVE file), by entry name.
std::vector<uint8_t> BuildEffect(const std::string& name);
// The bytes of music number 1..24 (a canonical WAVE file).
std::vector<uint8_t> BuildMusic(int32_t number);
// The sound track of a movie (44.1 kHz 16-bit stereo WAVE), and its picture frame `index` of
// `count` (BGR, width * height * 3 bytes).
std::vector<uint8_t> BuildMovieSound(bool ending, double seconds);
std::vector<uint8_t> BuildMovieFrame(bool ending, int32_t index, int32_t count, int32_t width, int32_t height);
// The stage of battle 1: its size in cells and the attribute word of cell (X, Y), 1-based.
constexpr int32_t kStageWidth = 16, kStageHeight = 12, kCellSize = 48;
uint16_t StageAttribute(int32_t x, int32_t y);
// The bytes of a Stage item ("aMap1": attribute words; "cMap1": composition text).
std::vector<uint8_t> BuildStage(const std::string& name);
// The manual page (UTF-8 HTML).
std::string BuildManual();

}  // namespace kiro::demo
