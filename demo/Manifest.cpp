// The table of the demo data set: the eight archives the game opens at start and what is looked
// up in them by name, the effect archive, the music files, the movies and the manual.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/Cp932.h"
#include "core/PrjUtils.h"
#include "demo/DemoData.h"

namespace kiro::demo {
namespace {

// Captions and button labels for the generated pictures. Item::caption holds CP932 text, so these
// go through JpText instead of being put into an Item as plain literals.
const JpText kLogo("キロバント デモ工房");
const JpText kTitleVisual("鋼の騎士たち デモ版");
const JpText kEpisode("第一話 はじまりの空");
const JpText kSponsor("この番組はデモ工房の提供でお送りします");
const JpText kStaff("スタッフ");
const JpText kPreview("次回予告");
const JpText kGameOver("ゲームオーバー");
const JpText kLoad("ロード");
const JpText kSave("セーブ");
const JpText kGallery("ギャラリー");
const JpText kScenes("シーン回想");
const JpText kStart("はじめから");
const JpText kContinue("つづきから");
const JpText kSettings("設定");
const JpText kExit("終了");
const JpText kToTitle("タイトルへ");
const JpText kClose("閉じる");
const JpText kEnding("おわり");
const JpText kTagParalysed("麻痺中");
const JpText kTagGotPara("麻痺！");
const JpText kTagGotPoison("毒！");
const JpText kTagHeal("回復");
const JpText kTagDetox("解毒");

// An entry is tied to its archive only by carrying the same path in Item::file, so the Archive
// item and its entries must use the same constant.
const char* const kAux = "DATA/AUXFile.NAF";
const char* const kBasic = "DATA/BasicCG.NAF";
const char* const kCG = "DATA/CG.NAF";
const char* const kStand = "DATA/StandCG.NAF";
const char* const kScenario = "DATA/Scenario.NAF";
const char* const kDot = "DATA/DOT.NAF";
const char* const kMap = "DATA/MAP.NAF";
const char* const kParts = "DATA/BattleParts.NAF";

Item Archive(const char* file, const char* why) {
  Item i;
  i.kind = Kind::Archive;
  i.file = file;
  i.why = why;
  return i;
}

Item Picture(const char* file, const std::string& name, const char* type, int32_t w, int32_t h, Look look,
             const std::string& caption, const char* why) {
  Item i;
  i.kind = Kind::Picture;
  i.file = file;
  i.entry = name;
  i.type = type;
  i.width = w;
  i.height = h;
  i.look = look;
  i.caption = caption;
  i.why = why;
  // The seed is the 32-bit FNV-1a hash of the entry name, so a picture keeps its seed when the
  // table is reordered and gets another when it is renamed. The cast to uint8_t matters for names
  // with bytes of 0x80 and above: a signed char would be sign-extended and hash differently.
  uint32_t seed = 2166136261u;
  for (char c : name) seed = (seed ^ static_cast<uint8_t>(c)) * 16777619u;
  i.seed = seed;
  return i;
}

// The picture size is derived from the cells: four looks across of the widest cell, and the cell
// heights added up. Three cells of 120 x 24 give 480 x 72. Labels match cells by position, so both
// lists need the same order.
Item Sheet(const char* file, const std::string& name, std::vector<std::pair<int32_t, int32_t>> cells,
           std::vector<std::string> labels, const char* why) {
  int32_t w = 0, h = 0;
  for (const auto& c : cells) {
    w = std::max(w, 4 * c.first);
    h += c.second;
  }
  Item i = Picture(file, name, "ZQC", w, h, Look::Sheet, "", why);
  // Moved only now because the loop above still had to read the sizes from cells.
  i.cells = std::move(cells);
  i.labels = std::move(labels);
  return i;
}

Item Script(const std::string& name, const char* why) {
  Item i;
  i.kind = Kind::Script;
  i.file = kScenario;
  i.entry = name;
  i.type = "EVS";
  i.why = why;
  return i;
}

// An effect has no type tag or size. The order in which these items are pushed is their index in
// the effect archive, as EffectIndex counts it.
Item Effect(const char* name, const char* why) {
  Item i;
  i.kind = Kind::Effect;
  i.file = "DATA/SE.QDA";
  i.entry = name;
  i.why = why;
  return i;
}

// A music path of the table ("Data\BGM\EM01.dat") as it lies in the one data folder.
std::string MusicFile(const std::string& tablePath) {
  std::string s = tablePath;
  for (char& c : s)
    if (c == '\\') c = '/';
  // Runs after the slashes are turned, since it looks for "Data/". The example path becomes
  // "DATA/BGM/EM01.dat", in the same folder as the other items; left as "Data" it would name a
  // second folder on a case-sensitive file system.
  if (s.compare(0, 5, "Data/") == 0) s.replace(0, 4, "DATA");
  return s;
}

// The format must take exactly one int. The result is cut at 31 characters, which the short entry
// names used here stay well below.
std::string Numbered(const char* format, int32_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, n);
  return buf;
}

Item BattlePicture(const char* file, const std::string& name, const char* type, int32_t w, int32_t h, Look look,
                   int32_t number, const char* why) {
  Item i = Picture(file, name, type, w, h, look, "", why);
  i.number = number;
  return i;
}

// The characters of CP932 text, a double-byte character counting one.
int32_t Chars(const std::string& text) {
  int32_t n = 0;
  // The header counts one per character and the body steps over the trail byte, so two double-byte
  // characters in four bytes give 2. A lead byte at the very end has no trail byte to skip and
  // still counts as one.
  for (size_t i = 0; i < text.size(); ++i, ++n)
    if (IsLeadByte(text[i]) && i + 1 < text.size()) ++i;
  return n;
}

// Everything the battle loads: the stages, the units' sheets and portraits, the panels, the
// menus around a unit, the cursor, the skill panels, the notices, the briefings, the effects and
// the attack cut-ins with their title glyphs.
void Battle(std::vector<Item>& m) {
  for (int32_t b = 1; b <= kBattles; ++b) {
    // Battles are numbered from 1 while the table starts at 0.
    const TBattleMap& names = BattleMaps[static_cast<size_t>(b - 1)];
    const StageShape size = StageSize(b);
    // The picture must measure whole cells, because the map's cell count is taken from its size.
    // Battle 1 with 16 x 12 cells of 48 pixels gives 768 x 576.
    Item map = BattlePicture(kMap, names.Map, "ZQC", size.width * kCellSize, size.height * kCellSize, Look::BattleMap, b,
                             "a stage's map picture: its size gives the map's cells");
    m.push_back(map);
    for (const char* name : {names.Attributes, names.Composition}) {
      Item st;
      st.kind = Kind::Stage;
      st.file = kMap;
      st.entry = name;
      // This compares pointers, not text: name is a copy of one of the two table fields, so
      // identity tells which of them this pass handles.
      st.type = name == names.Attributes ? "DAT" : "TXT";
      st.number = b;
      st.why = name == names.Attributes ? "a stage's attribute words" : "a stage's objects and units";
      m.push_back(st);
    }
  }
  m.push_back(BattlePicture(kMap, "MapParts", "ZQC", kMapPartCells * kCellSize, kCellSize, Look::MapParts, 0,
                            "map objects: trees, boulders, tall grass and reeds"));

  // The units: a sprite sheet per class (classes sharing a sheet share it), a portrait, and
  // the weapon names of the status window.
  // A name strip two classes share holds the rows of the one with more weapons: the other
  // reads its weapons from the top and its heal item from the foot.
  std::map<std::string, int32_t> stripClass;
  // This pass has to finish before any strip is pushed. The class with the longer list may come
  // later in StageClasses, when a strip sized for the earlier class would already be in the table.
  for (int32_t cls : StageClasses()) {
    const TCharaTable& row = CharaTable[static_cast<size_t>(cls)];
    if (!row.StatusPicture[0]) continue;
    // The key is upper-cased so that two spellings of one entry name count as the same strip. When
    // the key exists, emplace changes nothing and returns the class recorded so far.
    auto [it, fresh] = stripClass.emplace(AsciiUpperCase(row.StatusPicture), cls);
    // The comparison is strict, so of two classes with equally many rows the earlier one stays the
    // owner. With 6 rows recorded and 8 in the new class, the new class takes over.
    if (!fresh && NameRows(cls).size() > NameRows(it->second).size()) it->second = cls;
  }
  std::set<std::string> sheets, strips;
  for (int32_t cls : StageClasses()) {
    const TCharaTable& row = CharaTable[static_cast<size_t>(cls)];
    // An empty name is tested first and so never enters the set. insert reports true only for a
    // new name, which means that the first class using a sheet gives the picture its number. The
    // sheet is six columns by four rows of 48 x 64, or 288 x 256.
    if (row.SpriteSheet[0] && sheets.insert(AsciiUpperCase(row.SpriteSheet)).second)
      m.push_back(BattlePicture(kDot, row.SpriteSheet, "ZQC", 6 * 48, 4 * 64, Look::Sprites, cls,
                                "a class's map sprites: faces, four walking rows, cut-in poses"));
    // Portraits are not shared: each class gets its own, named by its two-digit number, so class 7
    // reads "NT07".
    m.push_back(BattlePicture(kBasic, Numbered("NT%2.2d", cls), "ZQC", 64, 80, Look::Portrait, cls,
                              "a unit box's portrait"));
    if (row.StatusPicture[0] && strips.insert(AsciiUpperCase(row.StatusPicture)).second) {
      // The owner can be another class than cls. The key is sure to be present, since the first
      // pass recorded each class that has a status picture under the same upper-cased name.
      const int32_t owner = stripClass[AsciiUpperCase(row.StatusPicture)];
      m.push_back(BattlePicture(kParts, row.StatusPicture, "ZQC", 56, 16 * static_cast<int32_t>(NameRows(owner).size()),
                                Look::StatusNames, owner, "a status window's weapon names"));
    }
  }
  m.push_back(BattlePicture(kDot, "SHADOW", "ZQA", 48, 16, Look::Shadow, 0, "the shadow under a unit"));
  m.push_back(BattlePicture(kDot, "BOMB", "ZQA", 320, 320, Look::Bomb, 0, "a fallen unit's explosion: 25 frames"));
  // 576 x 96 is twelve columns by two rows of 48-pixel cells. The cut-in scripts address these
  // cells by fixed coordinates, the last one being the smoke puff at (528, 48), so the size and
  // layout cannot change without changing the scripts too.
  m.push_back(BattlePicture(kDot, "MiniBomb", "ZQA", 576, 96, Look::MiniBomb, 0, "the cut-ins' bursts and bolts"));

  // The bottom panel and the turn strip.
  for (size_t i = 0; i < FocusPictureNames.size(); ++i)
    m.push_back(BattlePicture(kParts, FocusPictureNames[i], "ZQC", 104, 96, Look::PanelBox, static_cast<int32_t>(i),
                              "a bottom-panel box"));
  for (int32_t t = 0; t <= 8; ++t)
    m.push_back(BattlePicture(kParts, "PT" + std::to_string(t), "ZQC", 104, 96, Look::TerrainBox, t,
                              "the terrain box of a terrain index"));
  m.push_back(BattlePicture(kParts, "PLifeBar", "ZQC", 78, 3, Look::LifeBar, 0, "a hero box's HP bar"));
  m.push_back(BattlePicture(kParts, "TrigBar", "ZQC", 16, 480, Look::TurnBar, 0, "the turn strip at x 624"));
  m.push_back(BattlePicture(kParts, "TrigMark", "ZQC", 99, 11, Look::TurnMarks, 0, "the turn strip's marks"));
  m.push_back(BattlePicture(kParts, "Num911Alpha", "ZQA", 14 * 9, 11, Look::Digits, 0, "damage, heal and panel numbers"));
  {
    Item letters = Picture(kParts, "AN12x16", "ZQA", 95 * 12, 16, Look::Strip, "", "the skill panel's use counts");
    m.push_back(letters);
  }
  m.push_back(BattlePicture(kParts, "CLifeBar", "ZQC", 6, 40, Look::Gauge, 0, "an enemy's life gauge"));
  m.push_back(BattlePicture(kParts, "CLifeBoss", "ZQC", 9, 40, Look::Gauge, 1, "the boss's life and barrier gauge"));
  // Level p lies in cell p, so 50 cells of 13 pixels (650) are needed for levels up to 49, and
  // cell 0 is there to keep the index equal to the level.
  m.push_back(BattlePicture(kParts, "PoisonMark", "ZQC", 13 * 50, 14, Look::PoisonMarks, 0, "poison levels 1..49"));
  m.push_back(BattlePicture(kParts, "ParalyseMark", "ZQC", 13, 14, Look::ParalyseMark, 0, "the paralysis mark"));

  // The player's turn: the cursor, the two menus around a unit, the skill panels.
  m.push_back(BattlePicture(kParts, "SLGCursor", "ZQC", 480, 576, Look::Cursor, 0,
                            "map cursor: MP digits, own cell, blocked cell, target marker"));
  // k chooses the name stem and is also stored as the item's number, which tells the drawing code
  // which menu it is: 0 for command, 1 for system. Each stem yields four entries, the bare name
  // and the suffixes BTN, ANIM and SPOT.
  for (int32_t k = 0; k < 2; ++k) {
    const std::string stem = k == 0 ? "SLGMENU" : "SLGSYSMENU";
    const char* which = k == 0 ? "the command menu" : "the system menu";
    m.push_back(BattlePicture(kParts, stem, "ZQA", 144, 144, Look::RingPanel, k, which));
    m.push_back(BattlePicture(kParts, stem + "BTN", "ZQA", 4 * 48, 4 * 48, Look::RingButtons, k, which));
    m.push_back(BattlePicture(kParts, stem + "ANIM", "ZQA", 8 * 48, 4 * 48, Look::RingAnim, k, which));
    m.push_back(BattlePicture(kParts, stem + "SPOT", "ZQC", 144, 144, Look::RingMask, k, which));
  }
  // Indexed by hero class, so the order must follow classes 0 to 4 and a further hero needs a
  // further stem.
  static const char* const kStems[kHeroCount] = {"00REDMenu", "01BLUEMenu", "02YELLOWMenu", "03PINKMenu", "04HARENMenu"};
  for (int32_t hero = 0; hero < kHeroCount; ++hero) {
    // Each name row is 16 pixels high, so 9 rows make 144. The panel and its seven animation
    // frames share this height, which keeps their rows aligned.
    const int32_t h = 16 * static_cast<int32_t>(NameRows(hero).size());
    m.push_back(BattlePicture(kParts, kStems[hero], "ZQC", 4 * 196, h, Look::SkillStem, hero,
                              "a hero's skill panel rows in four looks"));
    for (int32_t f = 0; f < 7; ++f) {
      // The frame number is appended to the stem with two digits: "00REDMenu00" to "00REDMenu06"
      // for hero 0.
      Item frame = BattlePicture(kParts, std::string(kStems[hero]) + Numbered("%2.2d", f), "ZQC", 112, h, Look::SkillFrame,
                                 hero, "a frame of a hero's skill panel animation");
      frame.frame = f;
      m.push_back(frame);
    }
  }

  // Notices over a unit, the level-up, the character window and the briefings.
  const std::pair<const char*, const JpText*> tags[] = {{"TagInParaDisp", &kTagParalysed}, {"TagGotPara", &kTagGotPara},
                                                        {"TagGotPoison", &kTagGotPoison}, {"TagHealDisp", &kTagHeal},
                                                        {"TagDetoxDisp", &kTagDetox}};
  for (size_t i = 0; i < std::size(tags); ++i) {
    Item tag = Picture(kParts, tags[i].first, "ZQA", 48, 24, Look::Tag, tags[i].second->str(), "a notice over a unit");
    // A tag's number is its place in the array above, so reordering the array renumbers the
    // pictures.
    tag.number = static_cast<int32_t>(i);
    m.push_back(tag);
  }
  m.push_back(BattlePicture(kParts, "LvUp", "ZQC", 200, 32, Look::LevelUp, 0, "a hero went up a level"));
  m.push_back(BattlePicture(kParts, "CharaInfo", "ZQC", 400, 216, Look::CharaInfo, 0, "the character window"));
  // The digit at index 8 of the name becomes the item's number, so "Prestage2" gives 2. This
  // relies on the eight-letter prefix and a single digit after it.
  for (const char* name : {"Prestage2", "Prestage3", "Prestage4"})
    m.push_back(BattlePicture(kParts, name, "ZQC", 640, 480, Look::Briefing, name[8] - '0', "a stage briefing"));

  // The attack cut-ins: ground overlays, the weapons' scripts and their title glyphs.
  m.push_back(BattlePicture(kParts, "NearBase", "ZQA", 624, 140, Look::Base, 0, "the large cut-in's ground, close"));
  m.push_back(BattlePicture(kParts, "FarBase", "ZQA", 624, 140, Look::Base, 1, "the large cut-in's ground, ranged"));
  {
    Item near = BattlePicture(kParts, "NearBase2", "ZQA", 312, 70, Look::Base, 0, "the small cut-in's ground, close");
    Item far = BattlePicture(kParts, "FarBase2", "ZQA", 312, 70, Look::Base, 1, "the small cut-in's ground, ranged");
    // Frame 1 marks the small overlays, half the large size each way (312 x 70 against 624 x 140).
    // The large ones keep the default frame 0, and number still separates near from far.
    near.frame = far.frame = 1;
    m.push_back(near);
    m.push_back(far);
  }
  for (int32_t w : StageWeapons()) {
    const TWeapon& weapon = WeaponTable[static_cast<size_t>(w)];
    // Taking the names from CutInNames keeps the table in step with BuildCutIn, which rejects a
    // name that is not in that list. Number 7 would give BBB007-0, BBB007-1, BBB007x-0 and
    // BBB007x-1, and also BBB007xa-2 if a hero holds the weapon. The boss finisher has three
    // entries and no miss.
    for (const std::string& name : CutInNames(w)) {
      Item c;
      c.kind = Kind::CutIn;
      c.file = kParts;
      c.entry = name;
      c.type = "BBB";
      c.number = w;
      c.why = "an attack cut-in";
      m.push_back(c);
    }
    // At least one cell, so that a weapon with an empty name does not get a picture of zero width.
    const int32_t n = std::max(1, Chars(weapon.Name->str()));
    // Each suffix goes with one cell size, and the title is a single row of square cells. A name
    // of four characters gives 240 x 60, 360 x 90, 480 x 120 and 960 x 240.
    const std::pair<const char*, int32_t> titles[] = {{"", 60}, {"a", 90}, {"b", 120}, {"c", 240}};
    for (const auto& [suffix, cell] : titles) {
      Item t = Picture(kParts, std::string(weapon.TitleTag) + suffix, "ZQC", n * cell, cell, Look::Title,
                       weapon.Name->str(), "a weapon's title glyphs");
      t.number = w;
      t.frame = cell;
      m.push_back(t);
    }
  }
}

// Builds the whole table in writing order. Archive items are pushed before their entries, which is
// the order Manifest promises its callers, so a new entry must come after its archive.
std::vector<Item> Make() {
  std::vector<Item> m;
  const auto scene = [&m](const char* file, const std::string& name, const std::string& caption, const char* why) {
    m.push_back(Picture(file, name, "ZQC", 640, 480, Look::Scene, caption, why));
  };

  // The archives, all opened at start: a missing one ends the game with the missing-file message.
  m.push_back(Archive(kAux, "opened at start; the title menu's pictures and the story sequences"));
  m.push_back(Archive(kBasic, "opened at start; the font, the menus, the message window"));
  m.push_back(Archive(kCG, "opened at start; gallery pictures, thumbnails, story backgrounds"));
  m.push_back(Archive(kScenario, "opened at start; the story and scene scripts"));
  m.push_back(Archive(kStand, "opened at start; the stand pictures"));
  m.push_back(Archive(kDot, "opened at start; the units' sprite sheets and the battle's effects"));
  m.push_back(Archive(kMap, "opened at start; the ten stages"));
  m.push_back(Archive(kParts, "opened at start; the battle's panels, menus, cursor and cut-ins"));

  // AUXFile: the title menu record's archive, and the pictures the story sequences find by name.
  scene(kAux, "RAVTTL", kLogo, "the maker's logo before the first title");
  m.push_back(Picture(kAux, "MVMenu2", "ZQC", 640, 360, Look::Panel, "", "title menu panel, drawn at (0, 60)"));
  {
    // Six rows of 60 pixels make 360, the height of the panel above, and the four looks make the
    // sheet 2560 wide. The labels below follow the order of the menu items.
    std::vector<std::pair<int32_t, int32_t>> cells(6, {640, 60});
    m.push_back(Sheet(kAux, "MVButton2", cells,
                      {kStart.str(), kContinue.str(), kSettings.str(), kGallery.str(), kScenes.str(), kExit.str()},
                      "title menu buttons: six items of 640 x 60"));
  }
  scene(kAux, "StartTTL", kEpisode, "episode title card (looked up as STARTTTL)");
  scene(kAux, "Zorida", kSponsor, "sponsor card after the opening movie");
  scene(kAux, "StaffRoll", kStaff, "staff roll background");
  // The height follows from the scroll range. At y 480 the column starts just below a 480-pixel
  // screen, and at y -2000 its foot is at 2480 - 2000 = 480, level with the bottom edge.
  m.push_back(Picture(kAux, "Staff2", "ZQA", 320, 2480, Look::Roll, "", "staff roll credits, scrolled from y 480 to -2000"));
  scene(kAux, "YokokuTTL", kPreview, "next-episode preview title (looked up as YOKOKUTTL)");
  for (int32_t n = 2; n <= 8; ++n)
    scene(kAux, Numbered("YOKOKU%d", n), kPreview.str() + " " + std::to_string(n), "next-episode preview picture");
  scene(kAux, "GameOver", kGameOver, "shown when a battle is lost");

  // BasicCG: the font, the menus of the shell and the message window's pictures.
  {
    Item f;
    f.kind = Kind::Font;
    f.file = kBasic;
    f.entry = "FONT";
    f.type = "FNT";
    f.why = "the game's one text font, rendered from IPA Gothic";
    m.push_back(f);
  }
  scene(kBasic, "MainVisual", kTitleVisual, "title screen picture");
  m.push_back(Picture(kBasic, "AN911Alpha", "ZQA", 95 * 9, 12, Look::Strip, "", "version label strip of the title"));
  m.push_back(Picture(kBasic, "ConfigMenu", "ZQC", 612, 224, Look::Panel, kSettings, "settings menu panel at (10, 124)"));
  {
    std::vector<std::pair<int32_t, int32_t>> cells(10, {50, 66});
    std::vector<std::string> labels;
    // Pairs: music on/off, effects on/off, window/full screen, short animations off/on, easy off/on.
    const std::string pairs[5][2] = {{"ON", "OFF"}, {"ON", "OFF"}, {"WIN", "FULL"}, {"OFF", "ON"}, {"OFF", "ON"}};
    // Flattens the pairs in order, so setting i has its two labels at 2 * i and 2 * i + 1,
    // matching the ten cells: the window/full screen pair lands at 4 and 5.
    for (const auto& p : pairs) labels.insert(labels.end(), {p[0], p[1]});
    m.push_back(Sheet(kBasic, "CFButton", cells, labels, "settings buttons: ten items of 50 x 66"));
  }
  m.push_back(Picture(kBasic, "TextSysMenu", "ZQC", 128, 80, Look::Panel, "", "in-scene system menu panel at (480, 380)"));
  m.push_back(Sheet(kBasic, "TextSysButton", {{120, 24}, {120, 24}, {120, 24}},
                    {kToTitle.str(), kSettings.str(), kClose.str()}, "in-scene system menu buttons"));
  m.push_back(Picture(kBasic, "TextFrame", "ZQC", 640, 136, Look::Frame, "", "message window frame (key layer of the band)"));
  // The heights differ from row to row and add up to 93, which makes the sheet 128 x 93. The two
  // empty labels hold the places of unlabelled buttons; without them LOAD, SAVE and SYS would move
  // up to the wrong rows.
  m.push_back(Sheet(kBasic, "FrameBtn", {{32, 16}, {32, 10}, {32, 10}, {32, 19}, {32, 19}, {32, 19}},
                    {"HIDE", "", "", "LOAD", "SAVE", "SYS"}, "message window buttons"));
  m.push_back(Picture(kBasic, "SELECTOR", "ZQC", 400, 60, Look::Selector, "", "choice window: top, item line, bottom"));
  m.push_back(Picture(kBasic, "LOADMENU", "ZQC", 640, 480, Look::SlotPage, kLoad, "load menu page"));
  m.push_back(Picture(kBasic, "SAVEMENU", "ZQC", 640, 480, Look::SlotPage, kSave, "save menu page"));

  // CG: every gallery picture and its thumbnail, the gallery and scene pages, the endings.
  for (int32_t p = 1; p <= 9; ++p)
    m.push_back(Picture(kCG, Numbered("CGMODE%2.2d", p), "ZQC", 640, 480, Look::GalleryPage,
                        kGallery.str() + " " + std::to_string(p), "gallery page"));
  m.push_back(Picture(kCG, "SCENEMODE", "ZQC", 640, 480, Look::GalleryPage, kScenes, "scene replay page"));
  for (const TCGMode& e : CGTable) {
    // The gallery shows only the lower half of this one.
    const int32_t h = e.Picture == "V-1s00" ? 960 : 480;
    m.push_back(Picture(kCG, e.Picture, "ZQC", 640, h, Look::Scene, e.Picture, "gallery picture"));
  }
  for (int32_t k = 0; k <= 4; ++k)
    scene(kCG, Numbered("V-ed%2.2dx", k), kEnding, "second ending picture");
  // Gallery pictures come first, then the scene pictures that are not among them.
  std::vector<std::string> thumbs;
  for (const TCGMode& e : CGTable) thumbs.push_back(e.Picture);
  for (int32_t k = 0; k < 14; ++k) {
    bool known = false;
    // Names are compared without regard to ASCII case, and against the scene pictures already
    // added too, as thumbs grows during the loop. Two scenes with the same picture therefore share
    // one thumbnail entry instead of adding the same name twice.
    for (const std::string& t : thumbs) known = known || AsciiUpperCase(t) == AsciiUpperCase(SceneTable[k].Picture);
    if (!known) thumbs.push_back(SceneTable[k].Picture);
  }
  for (const std::string& t : thumbs) {
    // The entry name is the picture's name after "mini", while source keeps the plain name so that
    // the generator can find what to shrink. 100 x 75 has the same 4:3 shape as 640 x 480.
    Item i = Picture(kCG, "mini" + t, "ZQC", 100, 75, Look::Thumb, "", "gallery or scene thumbnail");
    i.source = t;
    m.push_back(i);
  }

  // StandCG: the one stand of the demo story.
  m.push_back(Picture(kStand, "ST_Demo", "ZQA", 320, 480, Look::Stand, "", "stand picture of the demo story"));

  Battle(m);

  // Scenario: the story steps' scripts, the stage events and the scene replays.
  for (const std::string& name : StoryScripts()) m.push_back(Script(name, "a story step's script"));
  for (const std::string& name : BattleLabels()) m.push_back(Script(name, "a stage event of a battle"));
  for (int32_t k = 0; k < 14; ++k) m.push_back(Script(SceneTable[k].Script, "scene replay"));

  // The effect archive, read at every sound request.
  {
    Item q;
    q.kind = Kind::Effects;
    q.file = "DATA/SE.QDA";
    q.why = "every effect and interface sound";
    m.push_back(q);
  }
  // From here on the order of the Effect items matters: Click.wav has index 0, Cancel.wav 1, and
  // so on to BtlSwing at 7 and BtlFinish at 12. Cut-in scripts store index plus one, so BtlSwing
  // is written as 8. An effect inserted earlier shifts the later ones, and scripts built before
  // the change would then play the wrong sounds.
  m.push_back(Effect("Click.wav", "menu choice sound"));
  m.push_back(Effect("Cancel.wav", "menu cancel sound"));
  m.push_back(Effect("zorida", "sponsor card jingle"));
  m.push_back(Effect("Chime", "effect of the demo story"));
  m.push_back(Effect("Bom05", "a fallen unit's explosion"));
  m.push_back(Effect("Decide1", "a hero's level-up"));
  m.push_back(Effect("STATUS1", "a heal or detox"));
  for (const char* fx : {"BtlSwing", "BtlHit", "BtlShot", "BtlBlast", "BtlMiss", "BtlFinish"})
    m.push_back(Effect(fx, "attack cut-ins (by index)"));

  // The music files, by number.
  for (int32_t n = 1; n <= kBGMCount; ++n) {
    Item b;
    b.kind = Kind::Music;
    b.file = MusicFile(BGMTable[static_cast<size_t>(n - 1)]);
    // For music, width carries the track number and is not a size. The table starts at 0, so track
    // 1 is read from element 0.
    b.width = n;
    b.why = "music " + std::to_string(n);
    m.push_back(b);
  }

  for (const char* movie : {"DATA/Opening.mpg", "DATA/Ending.mpg"}) {
    Item v;
    v.kind = Kind::Movie;
    v.file = movie;
    // The picture size of the generated frames: 320 x 240 in BGR is 230400 bytes for each call of
    // BuildMovieFrame.
    v.width = 320;
    v.height = 240;
    v.why = "story movie (a missing one ends the game when the story reaches it)";
    m.push_back(v);
  }

  Item doc;
  doc.kind = Kind::Document;
  // File paths are UTF-8, unlike entry names and captions, so this is a plain literal and not a
  // JpText. The entry stays empty because the manual is a whole file.
  doc.file = "マニュアル/Index.htm";
  doc.why = "opened by F1";
  m.push_back(doc);
  return m;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references into it
// stay valid. Nothing that Make calls may come back here: entering the function again while the
// static is being initialised is undefined behaviour. BuildCutIn does come back, through
// EffectIndex, so Make may list cut-in names but must not build the scripts.
const std::vector<Item>& Manifest() {
  static const std::vector<Item> m = Make();
  return m;
}

// Counts only Effect items, so other kinds can be added to the table without moving an index. The
// match is exact, including case: "Click.wav" gives 0 and "click.wav" gives -1.
int32_t EffectIndex(const std::string& name) {
  int32_t i = 0;
  for (const Item& item : Manifest()) {
    if (item.kind != Kind::Effect) continue;
    if (item.entry == name) return i;
    ++i;
  }
  return -1;
}

// The page is fixed text, not derived from the tables. The 29 steps, ten battles and five endings
// it mentions, like the keys it describes, have to be edited by hand when the story or the
// controls change. The text starts right after the opening parenthesis so that the doctype is on
// the first line, and it must not contain a closing parenthesis followed by a double quote, which
// would end the literal early.
std::string BuildManual() {
  return R"(<!DOCTYPE html>
<html lang="ja"><head><meta charset="utf-8"><title>キロバント デモ版 マニュアル</title>
<style>body{font-family:sans-serif;max-width:46em;margin:1em auto;line-height:1.5}
th,td{border:1px solid #999;padding:.2em .5em;vertical-align:top}table{border-collapse:collapse}</style></head>
<body>
<h1>キロバント デモ版 マニュアル</h1>
<p>このフォルダのデータはすべて自動生成されたデモ用のものです（絵は図形、音は合成音、ムービーは短い生成映像）。
物語は 29 のステップを通り、10 回の戦闘を経て、選んだ道によって 5 つのエンディングのどれかにたどり着きます。</p>
<p>All data in this folder is generated for the demo: shapes, synthesised tones and two short movies. The story runs
through its 29 steps and ten battles to one of five endings, chosen by the route picked in episode 7 and the last
choice after the final battle.</p>

<h2>メニュー（タイトル・設定・ロード・セーブ・選択肢）</h2>
<ul>
<li>項目を左クリックで決定。右クリックは取り消し（取り消せるメニューのみ）。</li>
<li>キー操作：矢印キー（または F / V / G / T、テンキーの 4 / 2 / 6 / 8）を押すとキー操作に切り替わり、
最初の押下では選択枠が出るだけで、次から項目を移動します（押し続けると 0.18 秒ごとに移動）。
Return で決定、Escape で取り消し。マウスを動かすとマウス操作に戻ります。</li>
<li>物語の選択肢は必ずどれかを選びます。右上の小さな印はその場でセーブします。</li>
</ul>

<h2>物語（メッセージウィンドウ）</h2>
<ul>
<li>文字の表示中：左クリック、Return または Z で全文をすぐ表示します。</li>
<li>全文表示後の待ち：<b>右端のボタン以外の場所を左クリック</b>すると次へ進みます。
この待ちはキーだけでは進みません（Return や Z も効きません）。</li>
<li>右クリック：ウィンドウを隠します。クリックかキーで元に戻ります。</li>
<li>右端のボタン（上から 隠す / ロード / セーブ / システム）はクリックで使えます。
矢印キーを押すとボタンの選択に切り替わり、Return で選んだボタンを押し、Escape でウィンドウを隠します。</li>
<li>文章が一画面に収まらないときのページ送りは、クリックまたはキー（Return、Z、Space、Escape、矢印）で進みます。</li>
<li>Ctrl を押している間はスキップ（文章を即表示し、待ちを飛ばします）。</li>
</ul>

<h2>ムービーと幕間</h2>
<ul>
<li>ムービー：左クリックで止まります（キーでは止まりません）。</li>
<li>スポンサー表示、話数タイトル、次回予告：クリックかキーで先へ進みます。</li>
<li>スタッフロール：左クリック、Return または Z で終わります。</li>
</ul>

<h2>戦闘</h2>
<ul>
<li>作戦画面（勝利・敗北条件）：クリックかキーで戦闘開始。</li>
<li>味方の番：ユニットの周りのメニュー（スキル / 移動 / 終了 / システム）をクリック。
メニューでのキー操作はほかのメニューと同じです。右クリックで閉じると、マップを見回すカーソルになり、左クリックで戻ります。</li>
<li>スキル：一覧から技か回復・解毒を選び、光るマスの相手を左クリック。自分のマスを左クリックすると一覧へ戻ります（回復・解毒では右クリックでも戻ります）。一覧は右クリックで閉じます。</li>
<li>移動：数字（移動後に残る MP）のマスを左クリック。自分のマスを選ぶと取り消し。</li>
<li>カーソル中、マップの端で右ボタンを押し続けるとスクロール。下のパネルの味方の枠をクリックするとその味方へ移ります。
相手選びと見回しの最中は、ユニットの上で右クリックすると詳しい情報が出ます（クリックで閉じる）。</li>
<li>移動と行動は 1 回ずつ、どちらが先でも構いません。セーブはその番でまだ何もしていないときだけできます。</li>
<li>システム：セーブ / ロード / 設定 / 終了。設定の「短いアニメ」で攻撃の演出が小さく速くなります。</li>
</ul>

<h2>いつでも</h2>
<table>
<tr><th>F1</th><td>このマニュアルを開く</td></tr>
<tr><th>Alt+Enter</th><td>全画面とウィンドウの切り替え</td></tr>
<tr><th>Alt+F4</th><td>終了（1 秒後）</td></tr>
<tr><th>ウィンドウを閉じる / タイトルの「終了」</th><td>設定を保存して終了</td></tr>
</table>
</body></html>
)";
}

}  // namespace kiro::demo
