// The battle's panels, status windows, turn strip and briefing, drawn into a back buffer of the
// test's own from pictures whose regions carry distinct colours. Numbers and texts are compared
// with the same strips drawn by the strip routines at the places the panel gives them.
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "battle_fixture.h"
#include "core/CommonEx.h"
#include "platform/Keys.h"
#include "presentation/FontEx.h"
#include "presentation/N2rGraphicUtil.h"
#include "testkit/FontWriter.h"
#include "testkit/NafWriter.h"
#include "testkit/ZqcWriter.h"

namespace kiro::battletest {
namespace {

using testkit::ZqcImage;

constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kScreenColour = 0x102030;

// Colours of the pictures (none white, black or the key).
constexpr TColor kFocusColours[7] = {0x0000A0, 0x0000B0, 0x0000C0, 0x0000D0, 0x0000E0, 0x0000F0, 0x000090};
enum : size_t { kIn, kOut, kTitle, kPlace, kBlind, kParaIn, kParaOut };
TColor PanelColour(int32_t t) { return 0x00A000 + static_cast<TColor>(t) * 0x000100 * 4; }
constexpr TColor kLifeBarColour = 0x3070A0;
constexpr TColor kTrigBarColour = 0x607080;
constexpr TColor kPrestageColour = 0x405060;
constexpr TColor kFaceColours[3] = {0x11AA11, 0x22AA22, 0x33AA33};  // (0,0), (240,64), (240,128)
TColor PortraitColour(int32_t unit) { return 0x500011 + static_cast<TColor>(unit) * 0x0101; }
// Column c of TrigMark and cell p of PoisonMark carry their number in the red byte.
TColor MarkColumnColour(int32_t c) { return 0xC80700 + static_cast<TColor>(c); }
TColor PoisonColour(int32_t p) { return 0x960900 + static_cast<TColor>(p); }
TColor MapCellColour(int32_t x, int32_t y) { return 0x200000 + static_cast<TColor>(x * 16 + y); }
TColor NameCellColour(int32_t n) { return 0x000040 + static_cast<TColor>(n) * 0x0800; }

std::vector<uint8_t> Picture(int32_t w, int32_t h, const std::function<TColor(int32_t, int32_t)>& colour,
                             const std::function<uint8_t(int32_t, int32_t)>& alpha = {}) {
  ZqcImage im;
  im.width = w;
  im.height = h;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const TColor c = colour(x, y);
      im.bgr.push_back(static_cast<uint8_t>(c >> 16));
      im.bgr.push_back(static_cast<uint8_t>(c >> 8));
      im.bgr.push_back(static_cast<uint8_t>(c));
      if (alpha) im.alpha.push_back(alpha(x, y));
    }
  }
  return testkit::WriteZqc(im);
}
std::vector<uint8_t> Solid(int32_t w, int32_t h, TColor c) {
  return Picture(w, h, [c](int32_t, int32_t) { return c; });
}
// A strip of `cells` alpha glyphs cw x ch: glyph k is one opaque pixel at place k of its cell
// (row by row), so every glyph leaves a pixel of its own.
std::vector<uint8_t> GlyphStrip(int32_t cells, int32_t cw, int32_t ch) {
  return Picture(cells * cw, ch, [](int32_t, int32_t) { return 0x808080; },
                 [cw](int32_t x, int32_t y) {
                   const int32_t k = x / cw, px = x % cw;
                   return static_cast<uint8_t>(px == k % cw && y == k / cw ? 255 : 0);
                 });
}
constexpr int32_t kNumCell = 4;   // Num911Alpha: 14 cells of 4 x 4
constexpr int32_t kTextCell = 10; // AN911Alpha: 95 cells of 10 x 10

std::unique_ptr<TBitmapX> Decode(const std::vector<uint8_t>& zqc) {
  auto b = TBitmapX::Create();
  b->LoadZqcFromMemory(zqc.data(), zqc.size());
  return b;
}

// The white pixels of a rectangle, relative to its corner.
std::vector<TPoint> WhiteIn(const TBitmapX& b, TRect r) {
  std::vector<TPoint> out;
  for (int32_t y = r.Top; y < r.Bottom; ++y)
    for (int32_t x = r.Left; x < r.Right; ++x)
      if (b.GetPixelColor(x, y) == kWhite) out.push_back({x - r.Left, y - r.Top});
  return out;
}

class PanelTest : public BattleTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.file("DATA"));
    testkit::NafWriter w;
    for (size_t i = 0; i < FocusPictureNames.size(); ++i)
      w.add(FocusPictureNames[i], "ZQC", Solid(104, 96, kFocusColours[i]));
    for (int32_t t = 0; t < 9; ++t) w.add("PT" + std::to_string(t), "ZQC", Solid(20, 10, PanelColour(t)));
    w.add("PLifeBar", "ZQC", Solid(78, 3, kLifeBarColour));
    w.add("TrigBar", "ZQC", Solid(16, 480, kTrigBarColour));
    w.add("TrigMark", "ZQC", Picture(99, 11, [](int32_t x, int32_t) { return MarkColumnColour(x); }));
    w.add("Num911Alpha", "ZQA", numStrip);
    w.add("AN911Alpha", "ZQA", GlyphStrip(95, kTextCell, kTextCell));
    w.add("PoisonMark", "ZQC", Picture(13 * 50, 14, [](int32_t x, int32_t) { return PoisonColour(x / 13); }));
    // Class 0's status picture: eight name cells of 56 x 16.
    w.add("00RedMenuS", "ZQC", Picture(56, 16 * 8, [](int32_t, int32_t y) { return NameCellColour(y / 16); }));
    w.add("Prestage3", "ZQC", Solid(640, 480, kPrestageColour));
    w.add("Prestage4", "ZQC", Solid(640, 480, kPrestageColour + 1));
    archive = std::make_unique<TNAF>(dir.write("DATA/AUX.NAF", w.bytes()));
    ASSERT_TRUE(archive->Opened());
    AuxArchive = archive.get();
    BattleTest::SetUp();

    screen = TBitmapX::CreateSize(640, 480, kScreenColour);
    host.screen = screen.get();
    h.setHandler(&paints);

    battle->MapPicture = TBitmapX::CreateSize(kMapW * 48, kMapH * 48, 0x010101);
    for (int32_t x = 1; x <= kMapW; ++x)
      for (int32_t y = 1; y <= kMapH; ++y)
        battle->MapPicture->FillRect(RectLTWH((x - 1) * 48, (y - 1) * 48, 48, 48), MapCellColour(x, y));
    battle->SpriteCache[0].Class = 0;
    battle->SpriteCache[0].Sheet = TBitmapX::CreateSize(288, 192, 0x445566);
    battle->SpriteCache[0].Sheet->FillRect(RectLTWH(0, 0, 48, 64), kFaceColours[0]);
    battle->SpriteCache[0].Sheet->FillRect(RectLTWH(240, 64, 48, 64), kFaceColours[1]);
    battle->SpriteCache[0].Sheet->FillRect(RectLTWH(240, 128, 48, 64), kFaceColours[2]);
    battle->PlayerTimeLine.fill(kNoUnit);
    battle->EnemyTimeLine.fill(kNoUnit);

    whiteNum = Decode(numStrip);
    whiteNum->FillRect(whiteNum->BoundsRect(), kWhite);
  }
  void TearDown() override {
    BattleTest::TearDown();
    h.setHandler(nullptr);  // the counter goes before the application
    AuxArchive = nullptr;
    archive.reset();
  }

  // A unit on the map with its sprite sheet and portrait.
  TBattleUnit& unitAt(int32_t slot, int32_t x, int32_t y) {
    TBattleUnit& u = place(slot, slot < kFirstAlly ? slot : 8, x, y, {5, 100, 12, 34, 56, 20, 7, 321});
    u.SpriteSlot = 0;
    u.Portrait = TBitmapX::CreateSize(8, 8, PortraitColour(slot));
    battle->UnitGrid.Set(x, y, slot);
    return u;
  }

  // As every unit box leaves it.
  void whitenNumbers() { battle->Num911Alpha->FillRect(battle->Num911Alpha->BoundsRect(), kWhite); }

  TColor at(int32_t x, int32_t y) const { return screen->GetPixelColor(x, y); }

  // The number drawn white at (X, Y) is the one the strip routine draws for these arguments.
  void expectNumber(int32_t x, int32_t y, int32_t digits, int32_t value, bool percent = false, bool dashes = false,
                    int32_t spacing = 0) {
    auto ref = TBitmapX::CreateSize(640, 480, kScreenColour);
    const bool drawn = DrawFontNumber(*ref, *whiteNum, x, y, digits, value, false, percent, 6, dashes, spacing, 0, 14);
    const int32_t chars = digits + (percent ? 1 : 0);
    const TRect r{x, y, x + chars * (kNumCell + spacing) + (spacing < 0 ? -spacing : 0), y + kNumCell};
    const std::vector<TPoint> want = WhiteIn(*ref, r);
    EXPECT_EQ(drawn, !want.empty());
    EXPECT_EQ(WhiteIn(*screen, r), want) << "number " << value << " at (" << x << ", " << y << ")";
  }
  // A text of MANW78 drawn keyed at (X, Y) is the one DrawFontText draws.
  void expectText(int32_t x, int32_t y, const std::string& text) {
    auto font = TBitmapX::CreateFromResource("MANW78", "ZQBMP");
    auto ref = TBitmapX::CreateSize(640, 480, 0xFFFFFF);
    DrawFontText(*ref, *font, x, y, text, 0, 0, 0);
    const int32_t cw = font->W() / 95;
    const TRect r = RectLTWH(x, y, std::min<int32_t>(640 - x, cw * static_cast<int32_t>(text.size())), font->H());
    size_t differ = 0;
    for (int32_t py = r.Top; py < r.Bottom; ++py)
      for (int32_t px = r.Left; px < r.Right; ++px) differ += ref->GetPixelColor(px, py) != at(px, py);
    EXPECT_EQ(differ, 0u) << text;
  }
  // Pixels of row Y from X on that show colour C, counted until the first that does not.
  int32_t runOf(int32_t x, int32_t y, TColor c) const {
    int32_t n = 0;
    while (x + n < 640 && at(x + n, y) == c) ++n;
    return n;
  }

  class PaintCounter : public testkit::InputHandler {
   public:
    void paint() override { ++count; }
    int count = 0;
  };

  const std::vector<uint8_t> numStrip = GlyphStrip(14, kNumCell, kNumCell);
  std::unique_ptr<TNAF> archive;
  std::unique_ptr<TBitmapX> screen;
  std::unique_ptr<TBitmapX> whiteNum;
  PaintCounter paints;

 private:
};

// ---------------------------------------------------------------------------------------------
// The unit box

struct BoxCase {
  const char* name;
  int32_t hp, maxHP, mp, lv, poison;
  size_t face;    // kFaceColours index
  int32_t bar;    // pixels of the HP bar
};
constexpr BoxCase kBoxCases[] = {
    {"full HP", 100, 100, 9, 5, 0, 0, 78},
    {"61 %", 61, 100, 9, 5, 0, 0, 47},
    {"60 %", 60, 100, 9, 5, 1, 1, 46},
    {"21 %", 21, 100, 9, 5, 2, 1, 16},
    {"20 %", 20, 100, 9, 5, 48, 2, 15},
    {"HP 0, MP 0", 0, 100, 0, 1, 49, 2, 0},
    {"poison above the strip's cells", 50, 100, 9, 5, 500, 1, 39},
    {"maximum values", 999, 999, 99, 99, 0, 0, 78},
    {"HP over 999 shows no digits", 1500, 3000, 9, 31, 0, 1, 39},
    {"negative HP from bad data", -5, 100, -3, -1, -2, 2, 0},
    {"HP above its maximum", 150, 100, 9, 5, 0, 0, 78},
    {"no maximum HP counts as unhurt", 5, 0, 9, 5, 0, 0, 78},
    {"products beyond 32 bits", 30000000, 60000000, 9, 5, 0, 1, 39},
};

TEST_F(PanelTest, UnitBoxShowsTheUnitsValues) {
  for (const BoxCase& c : kBoxCases) {
    SCOPED_TRACE(c.name);
    screen->Clear(kScreenColour);
    for (int32_t slot : {0, 9}) {
      TBattleUnit& u = unitAt(slot, slot == 0 ? 2 : 5, 3);
      u.HP = c.hp;
      u.MaxHP = c.maxHP;
      u.MP = c.mp;
      u.Lv = c.lv;
      u.Poison = c.poison;
      u.Close = 12;
      u.Ranged = 34;
      u.Defence = 56;
      u.Speed = 7;
    }
    battle->DrawPanelSlot(0, false, true, true, 0, 0);
    battle->DrawPanelSlot(5, false, false, true, 5, 3);
    for (auto [slot, x, background] : {std::tuple{0, 0, kIn}, std::tuple{9, 520, kOut}}) {
      const int32_t y = 384;
      EXPECT_EQ(at(x + 100, y + 5), kFocusColours[background]);
      EXPECT_EQ(at(x + 1, y + 1), PortraitColour(slot));
      EXPECT_EQ(at(x + 8 + 30, y + 14 + 30), kFaceColours[c.face]);
      EXPECT_EQ(runOf(x + 21, y + 89, kLifeBarColour), c.bar);
      EXPECT_EQ(at(x + 21 + 78, y + 89), kFocusColours[background]);
      const int32_t p = std::min(c.poison, 49);
      EXPECT_EQ(at(x + 6, y + 10), p >= 1 ? PoisonColour(p) : kFocusColours[background]);

      expectNumber(x + 85, y + 21, 2, 12);
      expectNumber(x + 85, y + 32, 2, 34);
      expectNumber(x + 85, y + 43, 2, 56);
      expectNumber(x + 85, y + 54, 2, c.mp);
      expectNumber(x + 85, y + 65, 2, 7);
      expectNumber(x + 76, y + 76, 3, c.maxHP);
      expectNumber(x + 18, y + 85, 3, c.hp);
      expectNumber(x + 34, y + 70, 2, c.lv);
      // "Lv": white twice from x + 14, its shadow at x + 16. 'L' is glyph 44 (4, 4) of its
      // 10 x 10 cell, 'v' glyph 86 (6, 8).
      EXPECT_EQ(at(x + 14 + 4, y + 74), kWhite);
      EXPECT_EQ(at(x + 15 + 4, y + 74), kWhite);
      EXPECT_EQ(at(x + 16 + 4, y + 74), 0u);
      EXPECT_EQ(at(x + 24 + 6, y + 78), kWhite);
      EXPECT_EQ(at(x + 26 + 6, y + 78), 0u);
    }
  }
  // Both alpha fonts stay white for whoever draws next.
  EXPECT_EQ(battle->Num911Alpha->GetPixelColor(0, 0), kWhite);
  EXPECT_EQ(battle->AN911Alpha->GetPixelColor(5, 5), kWhite);
}

TEST_F(PanelTest, PanelPicksEachBoxsBackground) {
  for (int32_t i = 0; i < 5; ++i) unitAt(i, i + 1, 1);
  unitAt(9, 6, 6);
  battle->Units[1].Paralysed = 1;
  battle->Units[3].Paralysed = 1;
  battle->Tick = 40;
  battle->PlayerTimeLine[40] = 1;
  battle->EnemyTimeLine[40] = 9;

  struct Case {
    const char* name;
    std::function<void()> setup;
    std::array<size_t, 6> backgrounds;
  };
  const Case cases[] = {
      {"hero 1 acts, paralysed; enemy 9 acts", [] {}, {kOut, kParaIn, kOut, kParaOut, kOut, kIn}},
      {"hero 0 acts; the player's turn blanks slot 5",
       [&] {
         battle->PlayerTimeLine[40] = 0;
         battle->PlayerActing = 1;
       },
       {kIn, kParaOut, kOut, kParaOut, kOut, kBlind}},
      {"heroes 0..3 absent show the blind panel, hero 4 the title",
       [&] {
         for (int32_t i = 0; i < 5; ++i) battle->Units[static_cast<size_t>(i)].Present = 0;
       },
       {kBlind, kBlind, kBlind, kBlind, kTitle, kBlind}},
      {"nobody at a tick outside the time lines",
       [&] {
         for (int32_t i = 0; i < 5; ++i) battle->Units[static_cast<size_t>(i)].Present = 1;
         battle->PlayerActing = 0;
         battle->Tick = 100000;
       },
       {kOut, kParaOut, kOut, kParaOut, kOut, kBlind}},
      {"an enemy number outside the unit table",
       [&] {
         battle->Tick = 41;
         battle->EnemyTimeLine[41] = 200;
       },
       {kOut, kParaOut, kOut, kParaOut, kOut, kBlind}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setup();
    screen->Clear(kScreenColour);
    battle->DrawPanel();
    for (size_t s = 0; s < 6; ++s)
      EXPECT_EQ(at(TKirobanto::PanelX[s] + 100, 385), kFocusColours[c.backgrounds[s]]) << s;
  }
}

TEST_F(PanelTest, SlotFiveShowsTheUnitOnTheCellOrItsTerrain) {
  unitAt(9, 4, 4);
  // A unit number in the grid that is no unit, and a cell off the grid: the blank box.
  battle->UnitGrid.Set(6, 6, 200);
  for (auto [x, y] : {std::pair{6, 6}, std::pair{-3, 99}}) {
    screen->Clear(kScreenColour);
    battle->DrawPanelSlot(5, false, true, true, x, y);
    EXPECT_EQ(at(600, 400), kFocusColours[kBlind]);
  }
  battle->DrawPanelSlot(5, false, true, true, 4, 4);
  EXPECT_EQ(at(520 + 1, 385), PortraitColour(9));
  // The terrain box of cell (4, 4) takes the cell plus 1.
  battle->DrawPanelSlot(5, false, false, false, 5, 5);
  EXPECT_EQ(at(600, 400), kFocusColours[kPlace]);
  EXPECT_EQ(at(520 + 3 + 24, 384 + 44 + 24), MapCellColour(4, 4));
  // Slots outside 0..5 draw nothing.
  screen->Clear(kScreenColour);
  for (int32_t s : {-1, 6, INT_MIN}) battle->DrawPanelSlot(s, false, true, true, 4, 4);
  EXPECT_TRUE(WhiteIn(*screen, screen->BoundsRect()).empty());
  EXPECT_EQ(at(1, 385), kScreenColour);
}

// ---------------------------------------------------------------------------------------------
// The terrain box

TEST_F(PanelTest, TerrainBoxShowsTheCellsTerrain) {
  struct Case {
    uint8_t terrainByte;
    int32_t index;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {8, 4}, {16, 5}, {32, 6}, {64, 7}, {128, 8}, {3, 8}, {0xFF, 8}};
  const int32_t bx = 520, by = 384;
  whitenNumbers();
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.terrainByte});
    EXPECT_EQ(TKirobanto::PanelTerrainIndex(static_cast<uint16_t>(c.terrainByte << 8 | 0x5A)), c.index);
    setTerrain(7, 3, c.terrainByte);
    screen->Clear(kScreenColour);
    battle->DrawTerrainBox(8, 4, bx, by);
    EXPECT_EQ(at(bx + 100, by + 90), kFocusColours[kPlace]);
    EXPECT_EQ(at(bx + 1, by + 1), PanelColour(c.index));
    EXPECT_EQ(at(bx + 3, by + 44), MapCellColour(7, 3));
    EXPECT_EQ(at(bx + 50, by + 91), MapCellColour(7, 3));
    EXPECT_EQ(at(bx + 51, by + 91), kFocusColours[kPlace]);
    expectNumber(bx + 26, by + 19, 2, 6);
    expectNumber(bx + 26, by + 30, 2, 2);
    const size_t t = static_cast<size_t>(c.index);
    const bool known = c.index <= 6;
    expectNumber(bx + 59, by + 19, 4, known ? TerrainFarAttack[t] : 0, true, !known);
    expectNumber(bx + 59, by + 32, 4, known ? TerrainNearAttack[t] : 0, true, !known);
    expectNumber(bx + 59, by + 45, 4, known ? TerrainDefence[t] : 0, true, !known);
    expectNumber(bx + 59, by + 58, 4, known ? TerrainDisplayBonus[t] : 0, true, !known);
    expectNumber(bx + 68, by + 71, 3, known ? TerrainMoveCost[t] : 0, false, !known);
  }
}

TEST_F(PanelTest, TerrainBoxOfTheBorderAndBeyond) {
  // The border cell counts -1; cells beyond the grid read as open ground, their square of the
  // map picture outside it is not drawn.
  whitenNumbers();
  battle->DrawTerrainBox(1, 1, 0, 384);
  expectNumber(26, 384 + 19, 2, -1);
  EXPECT_EQ(at(1, 385), PanelColour(0));
  EXPECT_EQ(at(3 + 10, 384 + 44 + 10), kFocusColours[kPlace]);
  for (auto [x, y] : {std::pair{INT_MIN, INT_MIN}, std::pair{INT_MAX, INT_MAX}, std::pair{500, -500}}) {
    battle->DrawTerrainBox(x, y, 0, 384);
    EXPECT_EQ(at(3 + 10, 384 + 44 + 10), kFocusColours[kPlace]);
  }
}

// ---------------------------------------------------------------------------------------------
// The status window

TEST_F(PanelTest, StatusWindowLongFormWithTerrain) {
  TBattleUnit& u = unitAt(0, 3, 5);
  u.HP = 40;
  u.EXP = 1234;
  u.Lv = 15;
  u.Poison = 3;
  u.Uses = {4, 3, 2, 1, kNoUses, kNoUses, kNoUses, kNoUses, kNoUses, kNoUses};
  u.HealUses = 2;
  setTerrain(3, 5, 16);
  whitenNumbers();
  screen->Clear(0);
  const int32_t x = 120, y = 100;
  battle->DrawStatusWindow(x, y, 0, true, true);

  EXPECT_EQ(at(x + 1, y + 1), PortraitColour(0));
  EXPECT_EQ(at(x + 8 + 30, y + 14 + 30), kFaceColours[1]);
  EXPECT_EQ(runOf(x + 21, y + 89, kLifeBarColour), 31);
  EXPECT_EQ(at(x + 6, y + 10), PoisonColour(3));
  expectNumber(x + 85, y + 21, 2, u.Close);
  expectNumber(x + 18, y + 85, 3, 40);
  expectNumber(x + 31, y + 97, 2, 15);
  expectNumber(x + 73, y + 97, 4, 1234, false, false, -2);
  // No "Lv" label: nothing white where the unit box has it.
  EXPECT_NE(at(x + 14 + 4, y + 74), kWhite);

  // The terrain part: no "PPlace", the picture of forest (16: index 5) and the cell's values.
  EXPECT_EQ(at(x + 1, y + 115), PanelColour(5));
  EXPECT_EQ(at(x + 3 + 20, y + 158 + 20), MapCellColour(3, 5));
  expectNumber(x + 26, y + 133, 2, 2);
  expectNumber(x + 26, y + 144, 2, 4);
  expectNumber(x + 59, y + 133, 4, TerrainFarAttack[5], true);
  expectNumber(x + 59, y + 172, 4, TerrainDisplayBonus[5], true);
  expectNumber(x + 68, y + 185, 3, TerrainMoveCost[5]);

  // Weapons 0, 1, 3 and 6 of class 0 in battle 1 (cells 0, 1, 3 and 6 of the strip), then the
  // heal item in the second cell from the foot; no detox item in battle 1.
  const std::vector<TWeaponLine> lines = WeaponLines(u, 0, CharaTable[0], 1, true, 128);
  ASSERT_EQ(lines.size(), 5u);
  const int32_t cells[] = {0, 1, 3, 6, 6};
  for (size_t n = 0; n < lines.size(); ++n) {
    const int32_t top = y + 21 + 17 * static_cast<int32_t>(n);
    EXPECT_EQ(lines[n].CellTop, 16 * cells[n]);
    EXPECT_EQ(at(x + 103 + 28, top + 8), NameCellColour(cells[n])) << n;
    expectText(x + 163, top, lines[n].Text1);
    expectText(x + 163, top + 8, lines[n].Text2);
  }
  EXPECT_EQ(at(x + 103 + 28, y + 21 + 17 * 5 + 8), 0u);
}

TEST_F(PanelTest, WeaponListTexts) {
  TBattleUnit u;
  u.Uses = {7, 0, 123, 9999, 1, 1, 1, 1, 1, 1};
  u.HealUses = 3;
  u.DetoxUses = 1;
  const TWeapon& w0 = *WeaponOf(CharaTable[0].Weapons[0][0]);
  char want[160];

  const std::vector<TWeaponLine> longForm = WeaponLines(u, 0, CharaTable[0], 2, true, 200);
  std::snprintf(want, sizeof want, "AP=%3d Range=%d-%d Remain=%3d/%3d", w0.AP, w0.RangeMin, w0.RangeMax, 7,
                w0.UsesPerBattle);
  EXPECT_EQ(longForm[0].Text1, want);
  std::snprintf(want, sizeof want, "MP=%d Poison=%d%% Para=%d%%", w0.MPCost, w0.PoisonPercent, w0.ParalysePercent);
  EXPECT_EQ(longForm[0].Text2, want);
  // Battle 2 brings the detox item: heal above it in the last two cells.
  ASSERT_GE(longForm.size(), 2u);
  const TWeapon& heal = *WeaponOf(CharaTable[0].HealItem);
  const TWeapon& detox = *WeaponOf(CharaTable[0].DetoxItem);
  const TWeaponLine& h = longForm[longForm.size() - 2];
  const TWeaponLine& d = longForm.back();
  EXPECT_EQ(h.CellTop, 200 - 32);
  EXPECT_EQ(d.CellTop, 200 - 16);
  std::snprintf(want, sizeof want, "       Range=%d-%d Remain=%3d/%3d", heal.RangeMin, heal.RangeMax, 3,
                heal.UsesPerBattle);
  EXPECT_EQ(h.Text1, want);
  EXPECT_EQ(h.Text2, "MP=" + std::to_string(heal.MPCost));
  std::snprintf(want, sizeof want, "       Range=%d-%d Remain=%3d/%3d", detox.RangeMin, detox.RangeMax, 1,
                detox.UsesPerBattle);
  EXPECT_EQ(d.Text1, want);

  const std::vector<TWeaponLine> shortForm = WeaponLines(u, 0, CharaTable[0], 2, false, 200);
  std::snprintf(want, sizeof want, "AP=%3d Rang=%d-%d", w0.AP, w0.RangeMin, w0.RangeMax);
  EXPECT_EQ(shortForm[0].Text1, want);
  std::snprintf(want, sizeof want, "Remain=%3d MP=%d", 7, w0.MPCost);
  EXPECT_EQ(shortForm[0].Text2, want);
  std::snprintf(want, sizeof want, "       Rang=%d-%d", heal.RangeMin, heal.RangeMax);
  EXPECT_EQ(shortForm[shortForm.size() - 2].Text1, want);
  std::snprintf(want, sizeof want, "Remain=%3d MP=%d", 3, heal.MPCost);
  EXPECT_EQ(shortForm[shortForm.size() - 2].Text2, want);
}

TEST_F(PanelTest, WeaponListStopsAtTheFirstEmptySlot) {
  TCharaTable chara = CharaTable[0];
  chara.Weapons[2] = {20, 22, 25, kNoWeapon, 30, 31, kNoWeapon, kNoWeapon, kNoWeapon, kNoWeapon};
  TBattleUnit u;
  struct Case {
    int32_t unit, classId, battleNo;
    size_t lines;
    int32_t healTop;  // -1: no heal line checked
    bool detox;
  };
  const Case cases[] = {
      {0, 0, 3, 5, 100 - 32, true},    // three weapons, heal on line 3, detox on line 4
      {6, 6, 3, 5, 100 - 32, true},    // units up to 6 keep the heal item one cell up
      {9, 20, 3, 5, 100 - 16, true},   // an enemy's heal item is the last cell
      {9, 49, 3, 5, 100 - 32, true},   // but class 49's is one cell up
      {2, 2, 1, 0, -1, false},         // battle 1: four weapons and the heal item
      {1, 1, 1, 0, -1, true},          // unit 1 has its detox item in battle 1 already
      {0, 0, 0, 0, -1, false},         // no battle number: no weapons
      {0, 0, 65, 0, -1, true},         // a resume's number: no weapons, both items
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit * 1000 + c.battleNo);
    chara.Id = c.classId;
    std::vector<TWeaponLine> lines = WeaponLines(u, c.unit, chara, c.battleNo, false, 100);
    if (c.battleNo == 3) {
      ASSERT_EQ(lines.size(), c.lines);
      EXPECT_EQ(lines[0].CellTop, 0);
      EXPECT_EQ(lines[1].CellTop, 2 * 16);
      EXPECT_EQ(lines[2].CellTop, 5 * 16);
      EXPECT_EQ(lines[3].CellTop, c.healTop);
      EXPECT_EQ(lines[4].CellTop, 100 - 16);
    } else {
      const size_t weapons = c.battleNo == 1 ? 4 : 0;  // class 0's row for battle 1
      EXPECT_EQ(lines.size(), weapons + 1 + (c.detox ? 1 : 0));
    }
  }
}

TEST_F(PanelTest, StatusWindowShortForms) {
  for (int32_t i = 0; i < 5; ++i) unitAt(i, i + 1, 2);
  // The short form keeps the font's colour as the last box left it, and shows no weapon list
  // for unit 4.
  battle->Num911Alpha->FillRect(battle->Num911Alpha->BoundsRect(), 0x00FF00);
  screen->Clear(0);
  battle->DrawStatusWindow(0, 24, 4, false, false);
  EXPECT_EQ(at(85 + 3, 24 + 21), 0x00FF00u);  // the '3' of Close 34: glyph 3 at (3, 0)
  EXPECT_EQ(at(0 + 1, 24 + 1), PortraitColour(4));
  for (int32_t yy = 24; yy < 24 + 114; ++yy)
    for (int32_t xx = 103; xx < 640; ++xx) ASSERT_EQ(at(xx, yy), 0u) << xx << "," << yy;
  // Unit 0: the short texts, no terrain part.
  battle->DrawStatusWindow(0, 138, 0, false, false);
  const std::vector<TWeaponLine> lines = WeaponLines(battle->Units[0], 0, CharaTable[0], 1, false, 128);
  for (size_t n = 0; n < lines.size(); ++n) {
    expectText(163, 138 + 21 + 17 * static_cast<int32_t>(n), lines[n].Text1);
    expectText(163, 138 + 29 + 17 * static_cast<int32_t>(n), lines[n].Text2);
  }
  EXPECT_EQ(at(1, 138 + 115), 0u);
}

// ---------------------------------------------------------------------------------------------
// The turn strip

// Which TrigMark column each of the 16 pixels of a strip row shows; -1 the bar behind.
std::array<int32_t, 16> RowColumns(const TBitmapX& s, int32_t y) {
  std::array<int32_t, 16> cols{};
  for (int32_t i = 0; i < 16; ++i) {
    const TColor c = s.GetPixelColor(624 + i, y);
    const bool mark = (c & 0xFFFF00) == 0xC80700;
    cols[static_cast<size_t>(i)] = mark ? static_cast<int32_t>(c & 0xFF) : c == kTrigBarColour ? -1 : -2;
  }
  return cols;
}
std::array<int32_t, 16> Mark(int32_t first) {  // an 11-pixel mark at x 626
  std::array<int32_t, 16> cols;
  cols.fill(-1);
  for (int32_t i = 0; i < 11; ++i) cols[static_cast<size_t>(2 + i)] = first + i;
  return cols;
}
std::array<int32_t, 16> Pair(int32_t hero, int32_t enemy) {  // 8 + 8 pixels from x 624
  std::array<int32_t, 16> cols;
  for (int32_t i = 0; i < 8; ++i) {
    cols[static_cast<size_t>(i)] = hero + i;
    cols[static_cast<size_t>(8 + i)] = enemy + 3 + i;
  }
  return cols;
}

TEST_F(PanelTest, TurnStripShowsTheComingTicks) {
  for (int32_t i = 0; i < 5; ++i) unitAt(i, i + 1, 1);
  unitAt(9, 1, 5).Kind = kKindBoss;
  unitAt(10, 2, 5).Kind = kKindEliteEnemy;
  unitAt(11, 3, 5).Kind = kKindTaggedEnemy;
  unitAt(12, 4, 5).Present = 0;
  battle->Units[3].Present = 0;
  battle->Tick = 65520;
  auto& pl = battle->PlayerTimeLine;
  auto& en = battle->EnemyTimeLine;
  pl[65520] = 2;                  // hero only
  en[65521] = 9;                  // boss only
  pl[65522] = 4, en[65522] = 10;  // both: hero 4 and an elite enemy
  pl[65523] = 3, en[65523] = 12;  // absent units count as nobody
  pl[65524] = 200;                // no unit
  en[65535] = 11;                 // the last tick, then 0
  pl[0] = 1, en[0] = 11;
  pl[65536] = 0;                  // beyond the ticks: never shown
  pl[18] = 0;                     // row 34, the last
  screen->Clear(kScreenColour);
  battle->DrawTurnStrip();

  EXPECT_EQ(at(630, 0), kTrigBarColour);
  EXPECT_EQ(at(639, 94), kTrigBarColour);
  auto row = [&](int32_t i) { return RowColumns(*screen, 95 + 11 * i + 5); };
  EXPECT_EQ(row(0), Mark(22));
  EXPECT_EQ(row(1), Mark(55));
  EXPECT_EQ(row(2), Pair(44, 66));
  EXPECT_EQ(row(3), Mark(88));
  EXPECT_EQ(row(4), Mark(88));
  EXPECT_EQ(row(15), Mark(77));
  EXPECT_EQ(row(16), Pair(11, 77));
  EXPECT_EQ(row(17), Mark(88));
  EXPECT_EQ(row(34), Mark(0));
  // Every row is 11 pixels from y 95 on: row 0's top line and row 34's bottom one.
  EXPECT_EQ(RowColumns(*screen, 95)[2], 22);
  EXPECT_EQ(RowColumns(*screen, 94)[2], -1);
  EXPECT_EQ(RowColumns(*screen, 479)[2], 0);
}

TEST_F(PanelTest, TurnRowOutsideTheTimeLines) {
  screen->Clear(kScreenColour);
  for (int32_t tick : {-1, kTimeLineSize, INT_MIN, INT_MAX}) battle->DrawTurnRow(tick, 100);
  EXPECT_EQ(at(630, 105), kScreenColour);
  // A hero of a class past the marks leaves its place empty, the enemy's half still shows.
  unitAt(0, 1, 1).ClassId = 1000;
  unitAt(9, 2, 2);
  battle->PlayerTimeLine[7] = 0;
  battle->EnemyTimeLine[7] = 9;
  battle->DrawTurnRow(7, 100);
  const std::array<int32_t, 16> cols = RowColumns(*screen, 105);
  EXPECT_EQ(cols[0], -2);
  EXPECT_EQ(cols[8], 80);
}

// ---------------------------------------------------------------------------------------------
// The briefing

class BriefingTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    font = std::make_unique<TFONT24>(dir.write("FONT", testkit::DotFont()), nullptr, "", "");
    savedFont_ = MainFont;
    MainFont = font.get();
    for (int32_t i = 0; i < 5; ++i) unitAt(i, i + 1, 1);
  }
  void TearDown() override {
    MainFont = savedFont_;
    PanelTest::TearDown();
  }
  HeadlessBackend& b() { return h.backend(); }
  bool whiteIn(TRect r) { return !WhiteIn(*screen, r).empty(); }

  std::unique_ptr<TFONT24> font;

 private:
  TFONT24* savedFont_ = nullptr;
};

TEST_F(BriefingTest, ShowsThePartyAndWaitsForAClick) {
  struct Case {
    int32_t battleNo;
    std::vector<int32_t> party;
    TColor picture;
  };
  const Case cases[] = {{1, {0, 2, 3}, kPrestageColour},
                        {4, {0, 2}, 0},  // its picture is missing: the screen stays
                        {7, {0, 1, 2}, kPrestageColour},
                        {2, {0, 1, 2, 3}, kPrestageColour + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.battleNo);
    battle->BattleNo = c.battleNo;
    screen->Clear(0);
    paints.count = 0;
    // The button goes down during the first wait and is held past it; only a click after its
    // release goes on.
    const uint64_t t = h.now();
    b().mouseDownAt(t + 100, MouseButton::Left, 10, 10);
    b().mouseUpAt(t + 800, MouseButton::Left, 10, 10);
    b().clickAt(t + 1500, MouseButton::Left, 10, 10);
    battle->ShowBriefing();
    EXPECT_EQ(h.now(), t + 1500);
    EXPECT_GE(paints.count, 1);
    h.app().processMessages();

    EXPECT_EQ(at(639, 479), c.picture);
    const int32_t rows[] = {24, 138, 252, 366};
    for (size_t i = 0; i < 4; ++i) {
      const TColor want = i < c.party.size() ? PortraitColour(c.party[i]) : c.picture;
      EXPECT_EQ(at(1, rows[i] + 1), want) << i;
    }
    // The conditions are typed in white into their two boxes.
    EXPECT_TRUE(whiteIn(RectLTWH(460, 54, 180, 78)));
    EXPECT_TRUE(whiteIn(RectLTWH(460, 164, 180, 78)));
    EXPECT_FALSE(whiteIn(RectLTWH(460, 132, 180, 32)));
  }
}

TEST_F(BriefingTest, KeysGoOnAsWell) {
  battle->BattleNo = 3;
  const uint64_t t = h.now();
  b().keyPressAt(t + 200, vk::Return);    // during the first wait: waited out and released
  b().keyPressAt(t + 900, vk::Return);
  battle->ShowBriefing();
  EXPECT_EQ(h.now(), t + 900);
}

TEST_F(BriefingTest, QuietWithoutItsPartsAndWithoutAScreen) {
  // A resumed battle's number before the resume: no picture, no texts, still the windows.
  battle->BattleNo = 33;
  MainFont = nullptr;
  screen->Clear(0);
  uint64_t t = h.now();
  b().clickAt(t + 700, MouseButton::Left, 0, 0);
  battle->ShowBriefing();
  EXPECT_EQ(h.now(), t + 700);
  EXPECT_EQ(at(639, 479), 0u);
  EXPECT_EQ(at(1, 367), PortraitColour(3));
  // With no back buffer nothing is drawn and nobody is waited for.
  host.screen = nullptr;
  t = h.now();
  battle->ShowBriefing();
  EXPECT_EQ(h.now(), t);
}

// ---------------------------------------------------------------------------------------------
// Bad data and missing pictures

TEST_F(PanelTest, UnitNumbersOutsideTheTableDrawNothing) {
  screen->Clear(kScreenColour);
  for (int32_t bad : {-1, 128, 255, INT_MIN, INT_MAX}) {
    battle->DrawUnitBox(bad, 0, 384);
    battle->DrawFaceByHP(0, 384, bad);
    battle->DrawStatusWindow(0, 0, bad, true, true);
  }
  for (int32_t y = 0; y < 480; y += 7)
    for (int32_t x = 0; x < 640; x += 3) ASSERT_EQ(at(x, y), kScreenColour) << x << "," << y;

  // Bad values inside a unit: a sprite slot, class and cell outside their tables.
  TBattleUnit& u = unitAt(0, 2, 2);
  u.SpriteSlot = 99;
  u.ClassId = 999;
  u.X = INT_MAX;
  u.Y = INT_MIN;
  u.Poison = INT_MAX;
  u.HP = INT_MIN;
  u.MaxHP = -1;
  battle->DrawUnitBox(0, 0, 384);
  battle->DrawStatusWindow(120, 100, 0, true, true);
  u.SpriteSlot = -5;
  u.HP = INT_MAX;
  u.MaxHP = INT_MIN;
  battle->DrawPanel();
  battle->DrawStatusWindow(120, 100, 0, true, false);
  EXPECT_EQ(at(1, 385), PortraitColour(0));
}

TEST_F(PanelTest, MissingPicturesAreQuiet) {
  AuxArchive = nullptr;
  TKirobanto bare(1);
  bare.Host = &host;
  for (int32_t i = 0; i < 5; ++i) {
    TBattleUnit& u = bare.Units[static_cast<size_t>(i)];
    u.Present = 1;
    u.ClassId = i;
    u.HP = u.MaxHP = 50;
    u.Poison = 5;
    u.SpriteSlot = i;  // the sprite cache holds no sheets
  }
  bare.PlayerTimeLine[0] = 0;
  screen->Clear(kScreenColour);
  bare.DrawPanel();
  bare.DrawTurnStrip();
  bare.DrawTerrainBox(2, 2, 520, 384);  // no map picture, no attribute grid
  for (int32_t y = 0; y < 480; y += 3)
    for (int32_t x = 0; x < 640; x += 3) ASSERT_EQ(at(x, y), kScreenColour) << x << "," << y;
  // The weapon texts come from the program's own strip, whatever the archives hold; nothing
  // else of the window shows.
  bare.DrawStatusWindow(120, 100, 0, true, true);
  size_t text = 0;
  for (int32_t y = 0; y < 480; ++y) {
    for (int32_t x = 0; x < 640; ++x) {
      if (at(x, y) == kScreenColour) continue;
      ASSERT_GE(x, 120 + 163) << x << "," << y;
      ++text;
    }
  }
  EXPECT_GT(text, 0u);
}

}  // namespace
}  // namespace kiro::battletest
