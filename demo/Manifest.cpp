// The table of the demo data set: the eight archives the game opens at start and what is looked
// up in them by name, the effect archive, the music files, the movies and the manual.
#include <cstdio>
#include <string>

#include "core/Cp932.h"
#include "core/PrjUtils.h"
#include "demo/DemoData.h"

namespace kiro::demo {
namespace {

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

const char* const kAux = "DATA/AUXFile.NAF";
const char* const kBasic = "DATA/BasicCG.NAF";
const char* const kCG = "DATA/CG.NAF";
const char* const kStand = "DATA/StandCG.NAF";
const char* const kScenario = "DATA/Scenario.NAF";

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
  uint32_t seed = 2166136261u;
  for (char c : name) seed = (seed ^ static_cast<uint8_t>(c)) * 16777619u;
  i.seed = seed;
  return i;
}

Item Sheet(const char* file, const std::string& name, std::vector<std::pair<int32_t, int32_t>> cells,
           std::vector<std::string> labels, const char* why) {
  int32_t w = 0, h = 0;
  for (const auto& c : cells) {
    w = std::max(w, 4 * c.first);
    h += c.second;
  }
  Item i = Picture(file, name, "ZQC", w, h, Look::Sheet, "", why);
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
  if (s.compare(0, 5, "Data/") == 0) s.replace(0, 4, "DATA");
  return s;
}

std::string Numbered(const char* format, int32_t n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, n);
  return buf;
}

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
  m.push_back(Archive("DATA/DOT.NAF", "opened at start; battle pieces (none in the demo yet)"));
  m.push_back(Archive("DATA/MAP.NAF", "opened at start; the stage of battle 1"));
  m.push_back(Archive("DATA/BattleParts.NAF", "opened at start; battle panels (none in the demo yet)"));

  // AUXFile: the title menu record's archive, and the pictures the story sequences find by name.
  scene(kAux, "RAVTTL", kLogo, "the maker's logo before the first title");
  m.push_back(Picture(kAux, "MVMenu2", "ZQC", 640, 360, Look::Panel, "", "title menu panel, drawn at (0, 60)"));
  {
    std::vector<std::pair<int32_t, int32_t>> cells(6, {640, 60});
    m.push_back(Sheet(kAux, "MVButton2", cells,
                      {kStart.str(), kContinue.str(), kSettings.str(), kGallery.str(), kScenes.str(), kExit.str()},
                      "title menu buttons: six items of 640 x 60"));
  }
  scene(kAux, "StartTTL", kEpisode, "episode title card (looked up as STARTTTL)");
  scene(kAux, "Zorida", kSponsor, "sponsor card after the opening movie");
  scene(kAux, "StaffRoll", kStaff, "staff roll background");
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
    for (const auto& p : pairs) labels.insert(labels.end(), {p[0], p[1]});
    m.push_back(Sheet(kBasic, "CFButton", cells, labels, "settings buttons: ten items of 50 x 66"));
  }
  m.push_back(Picture(kBasic, "TextSysMenu", "ZQC", 128, 80, Look::Panel, "", "in-scene system menu panel at (480, 380)"));
  m.push_back(Sheet(kBasic, "TextSysButton", {{120, 24}, {120, 24}, {120, 24}},
                    {kToTitle.str(), kSettings.str(), kClose.str()}, "in-scene system menu buttons"));
  m.push_back(Picture(kBasic, "TextFrame", "ZQC", 640, 136, Look::Frame, "", "message window frame (key layer of the band)"));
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
  std::vector<std::string> thumbs;
  for (const TCGMode& e : CGTable) thumbs.push_back(e.Picture);
  for (int32_t k = 0; k < 14; ++k) {
    bool known = false;
    for (const std::string& t : thumbs) known = known || AsciiUpperCase(t) == AsciiUpperCase(SceneTable[k].Picture);
    if (!known) thumbs.push_back(SceneTable[k].Picture);
  }
  for (const std::string& t : thumbs) {
    Item i = Picture(kCG, "mini" + t, "ZQC", 100, 75, Look::Thumb, "", "gallery or scene thumbnail");
    i.source = t;
    m.push_back(i);
  }

  // StandCG: the one stand of the demo story.
  m.push_back(Picture(kStand, "ST_Demo", "ZQA", 320, 480, Look::Stand, "", "stand picture of the demo story"));

  // MAP: the stage of battle 1 (map picture, attribute words, composition).
  m.push_back(Picture("DATA/MAP.NAF", "Map1", "ZQC", kStageWidth * kCellSize, kStageHeight * kCellSize, Look::BattleMap,
                      "", "battle 1 map picture: 16 x 12 cells of 48 pixels"));
  for (const char* name : {"aMap1", "cMap1"}) {
    Item st;
    st.kind = Kind::Stage;
    st.file = "DATA/MAP.NAF";
    st.entry = name;
    st.type = name[0] == 'a' ? "DAT" : "TXT";
    st.why = name[0] == 'a' ? "battle 1 attribute words" : "battle 1 units: two heroes, three enemies";
    m.push_back(st);
  }

  // Scenario: the first story step and the scene replays.
  m.push_back(Script("Ev101", "story step 0 after the opening: background, message, stand, choice, end"));
  for (int32_t k = 0; k < 14; ++k) m.push_back(Script(SceneTable[k].Script, "scene replay"));

  // The effect archive, read at every sound request.
  {
    Item q;
    q.kind = Kind::Effects;
    q.file = "DATA/SE.QDA";
    q.why = "every effect and interface sound";
    m.push_back(q);
  }
  m.push_back(Effect("Click.wav", "menu choice sound"));
  m.push_back(Effect("Cancel.wav", "menu cancel sound"));
  m.push_back(Effect("zorida", "sponsor card jingle"));
  m.push_back(Effect("Chime", "effect of the demo story"));

  // The music files, by number.
  for (int32_t n = 1; n <= kBGMCount; ++n) {
    Item b;
    b.kind = Kind::Music;
    b.file = MusicFile(BGMTable[static_cast<size_t>(n - 1)]);
    b.width = n;
    b.why = "music " + std::to_string(n);
    m.push_back(b);
  }

  for (const char* movie : {"DATA/Opening.mpg", "DATA/Ending.mpg"}) {
    Item v;
    v.kind = Kind::Movie;
    v.file = movie;
    v.width = 320;
    v.height = 240;
    v.why = "story movie (a missing one ends the game when the story reaches it)";
    m.push_back(v);
  }

  Item doc;
  doc.kind = Kind::Document;
  doc.file = "マニュアル/Index.htm";
  doc.why = "opened by F1";
  m.push_back(doc);
  return m;
}

}  // namespace

const std::vector<Item>& Manifest() {
  static const std::vector<Item> m = Make();
  return m;
}

std::string BuildManual() {
  return "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>Demo</title></head>\n"
         "<body><h1>デモ版について</h1>\n"
         "<p>このフォルダのデータはすべて自動生成されたデモ用のものです。</p>\n"
         "<p>All data in this folder is generated for the demo: shapes, tones and a short movie.</p>\n"
         "<ul><li>左クリック / Return / Z: 決定</li><li>右クリック / Escape: キャンセル</li>"
         "<li>Ctrl: スキップ</li><li>Alt+Enter: 全画面</li></ul>\n</body></html>\n";
}

}  // namespace kiro::demo
