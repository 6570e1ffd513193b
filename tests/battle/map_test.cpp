// The battle's map view, drawn from test pictures whose cells carry distinct colours: every map
// cell its own colour, object k a strip of its own colour along the foot of its cell, each
// sheet row (facing) of a sprite its own colour. Pixels of the back buffer are sampled where the
// view puts each thing.
#include <climits>
#include <functional>
#include <vector>

#include "battle_fixture.h"
#include "core/CommonEx.h"
#include "presentation/N2rGraphicUtil.h"
#include "testkit/ZqcWriter.h"

namespace kiro::battletest {
namespace {

constexpr int32_t kW = 20;
constexpr int32_t kH = 15;
constexpr TColor kKey = 0xFF00FF;
constexpr TColor kScreen = 0x102030;
constexpr TColor kGuestColour = 0x0A0C0E;
constexpr TColor kBarColour = 0x3070A0;
constexpr TColor kBossBarColour = 0x5080B0;
constexpr TColor kPanelColour = 0x446688;
// Even channels, so that halving is exact and easy to state.
TColor Ground(int32_t x, int32_t y) { return 0x400000 + static_cast<TColor>(x * 4) * 0x100 + static_cast<TColor>(y * 4); }
TColor ObjColour(int32_t k) { return 0x00C000 + static_cast<TColor>(k * 2); }
TColor SpriteColour(int32_t facing) { return 0xA0A0A0 + static_cast<TColor>(facing * 0x020000); }
// Rows of an object's cell that carry its colour; the rest is the key.
constexpr int32_t kObjTop = 40;

TColor Half(TColor c) { return (c >> 1) & 0x7F7F7F; }
TColor PerChannel(TColor a, TColor b, const std::function<uint32_t(uint32_t, uint32_t)>& f) {
  TColor r = 0;
  for (int sh = 0; sh < 24; sh += 8) r |= (f((a >> sh) & 0xFF, (b >> sh) & 0xFF) & 0xFF) << sh;
  return r;
}
TColor Blend50(TColor s, TColor d) { return PerChannel(s, d, [](uint32_t a, uint32_t b) { return a / 2 + b / 2; }); }

std::unique_ptr<TBitmapX> Paint(int32_t w, int32_t h, const std::function<TColor(int32_t, int32_t)>& colour) {
  auto b = TBitmapX::CreateSize(w, h, 0);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) b->FillRect(RectLTWH(x, y, 1, 1), colour(x, y));
  }
  return b;
}

class MapTest : public BattleTest {
 protected:
  class PaintLog : public testkit::InputHandler {
   public:
    void paint() override {
      if (battle) origins.push_back({battle->ScrollX, battle->ScrollY});
    }
    TKirobanto* battle = nullptr;
    std::vector<TPoint> origins;
  };

  void SetUp() override {
    BattleTest::SetUp();
    back = TBitmapX::CreateSize(640, 480, kScreen);
    host.screen = back.get();
    log.battle = battle.get();
    h.setHandler(&log);
    TKirobanto& b = *battle;
    b.MapWidth = kW;
    b.MapHeight = kH;
    b.AttrGrid.Resize(kW + 2, kH + 2);
    b.UnitGrid.Resize(kW + 2, kH + 2, kNoUnit);
    b.ObjectGrid.Resize(kW + 2, kH + 2, kNoObject);
    b.MoveGrid.Resize(kW + 2, kH + 2, -1);
    b.MapPicture = Paint(kW * 48, kH * 48, [](int32_t x, int32_t y) { return Ground(x / 48 + 1, y / 48 + 1); });
    b.MiniMap = TBitmapX::CreateSize(2 * kW + 3, 2 * kH + 3, 0);
    b.MapParts = Paint(100 * 48, 48, [](int32_t x, int32_t y) { return y >= kObjTop ? ObjColour(x / 48) : kKey; });
    auto sheet = Paint(4 * 48, 4 * 64, [](int32_t x, int32_t y) {
      if (x >= 144) return SpriteColour(y / 64);
      if (x >= 48 && x < 96 && y < 64) return kGuestColour;
      return kKey;
    });
    b.SpriteCache[0].Class = 0;
    b.SpriteCache[0].Sheet = std::move(sheet);
    b.CLifeBar = TBitmapX::CreateSize(8, 40, kBarColour);
    b.CLifeBar2 = TBitmapX::CreateSize(8, 40, 0);
    b.CLifeBoss = TBitmapX::CreateSize(8, 40, kBossBarColour);
    b.CLifeBoss2 = TBitmapX::CreateSize(8, 40, 0);
    b.Boss = 20;
  }
  void TearDown() override {
    h.setHandler(nullptr);
    host.screen = nullptr;
    BattleTest::TearDown();
  }

  TBattleUnit& stand(int32_t slot, int32_t x, int32_t y, uint8_t facing = 0) {
    TBattleUnit& u = place(slot, slot < kFirstEnemy ? slot : 8, x, y, TStatRow{1, 100, 1, 1, 1, 9, 9, 0});
    u.SpriteSlot = 0;
    u.Facing = facing;
    battle->UnitGrid.Set(x, y, slot);
    return u;
  }
  // The back buffer's pixel at (dx, dy) inside map cell (X, Y) as the view shows it.
  TColor at(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    return back->GetPixelColor((x - battle->ScrollX - 1) * 48 + dx, (y - battle->ScrollY - 1) * 48 + dy);
  }

  std::unique_ptr<TBitmapX> back;
  PaintLog log;
};

TEST_F(MapTest, CentringAndClampingKeepTheViewInsideTheMap) {
  struct Case {
    TPoint cell;
    TPoint origin;
  };
  const Case cases[] = {{{1, 1}, {0, 0}}, {{20, 15}, {7, 7}}, {{10, 8}, {3, 3}}, {{8, 6}, {1, 1}},
                        {{-50, 99}, {0, 7}}, {{INT32_MIN, INT32_MAX}, {0, 7}}};
  for (const Case& c : cases) {
    battle->CenterViewOn(c.cell);
    EXPECT_EQ(battle->ScrollX, c.origin.X) << c.cell.X << "," << c.cell.Y;
    EXPECT_EQ(battle->ScrollY, c.origin.Y) << c.cell.X << "," << c.cell.Y;
  }
  battle->ScrollX = 8;
  battle->ScrollY = -1;
  battle->ClampScrollX();
  battle->ClampScrollY();
  EXPECT_EQ(battle->ScrollX, 7);
  EXPECT_EQ(battle->ScrollY, 0);
  // A map narrower than the view: the upper bound wins.
  battle->MapWidth = 10;
  battle->CenterViewOn({1, 1});
  EXPECT_EQ(battle->ScrollX, -3);
}

TEST_F(MapTest, ScrollingDrawsEveryOriginOnTheWay) {
  using Scroll = std::function<void(TPoint)>;
  const std::vector<std::pair<const char*, Scroll>> ways = {
      {"plain", [&](TPoint c) { battle->ScrollToPoint(c, 0); }},
      {"movement", [&](TPoint c) { battle->ScrollToPointMoveView(c, 0); }},
      {"focus", [&](TPoint c) { battle->ScrollToPointFocusView(c); }},
  };
  for (const auto& [name, scroll] : ways) {
    SCOPED_TRACE(name);
    battle->ScrollX = 1;
    battle->ScrollY = 5;
    log.origins.clear();
    scroll({20, 1});  // to (7, 0): X first, both ends drawn, then Y the same way
    EXPECT_EQ(log.origins, (std::vector<TPoint>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {7, 5},
                                                {7, 4}, {7, 3}, {7, 2}, {7, 1}, {7, 0}}));
    log.origins.clear();
    scroll({14, 9});  // only Y changes: still one redraw at the current X first
    EXPECT_EQ(log.origins, (std::vector<TPoint>{{7, 0}, {7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}}));
    log.origins.clear();
    scroll({14, 9});
    EXPECT_TRUE(log.origins.empty());
  }
  // A frame time paces each redraw on the (virtual) clock.
  const uint64_t t0 = h.now();
  battle->ScrollToPoint({1, 1}, 30);
  EXPECT_GE(h.now() - t0, 30u * 12);
}

TEST_F(MapTest, PlainMapShowsTheCellsOfTheOriginAtEveryEdge) {
  for (const TPoint o : {TPoint{0, 0}, TPoint{7, 7}, TPoint{3, 2}, TPoint{7, 0}}) {
    battle->ScrollX = o.X;
    battle->ScrollY = o.Y;
    back->Clear(kScreen);
    battle->DrawMap(0, false, 0, 0, false, true);
    for (int32_t r = 0; r < 8; ++r) {
      for (int32_t c = 0; c < 13; ++c) {
        // Below the mini-map's rows.
        EXPECT_EQ(back->GetPixelColor(c * 48 + 5, r * 48 + 40), Ground(o.X + 1 + c, o.Y + 1 + r))
            << "origin " << o.X << "," << o.Y << " view cell " << c << "," << r;
      }
    }
  }
  // SkipMap leaves the view alone.
  back->Clear(kScreen);
  battle->DrawMap(0, false, 0, 0, true, false);
  EXPECT_EQ(back->GetPixelColor(100, 100), kScreen);
}

TEST_F(MapTest, UnitsAndObjectsStandOnTheirCells) {
  battle->ScrollX = 3;
  battle->ScrollY = 2;
  stand(0, 5, 5, 2);
  stand(1, 7, 5, 1);
  stand(kFirstAlly, 9, 5, 3);                  // the guest: one cell whatever its facing
  stand(2, 11, 6, 0).Present = 0;              // not on the map
  stand(3, 12, 7, 3);
  battle->AttrGrid.Set(12, 7, 0x0800);         // hides its feet
  battle->ObjectGrid.Set(5, 4, 5);             // above unit 0: in front of its head
  battle->ObjectGrid.Set(7, 4, 32);            // above unit 1: behind its head
  battle->ObjectGrid.Set(9, 5, 33);            // on the guest's own cell: in front of it
  battle->ObjectGrid.Set(13, 9, 7);            // a plain object on open ground
  battle->DrawMap(0, false, 0, 0, false, false);

  EXPECT_EQ(at(5, 5, 20, 20), SpriteColour(2));
  EXPECT_EQ(at(5, 4, 20, 34), SpriteColour(2));  // the head covers the cell above
  EXPECT_EQ(at(5, 4, 20, 30), Ground(5, 4));
  EXPECT_EQ(at(5, 4, 20, 44), ObjColour(5));
  EXPECT_EQ(at(7, 5, 20, 20), SpriteColour(1));
  EXPECT_EQ(at(7, 4, 20, 44), SpriteColour(1));
  EXPECT_EQ(at(9, 5, 20, 20), kGuestColour);
  EXPECT_EQ(at(9, 5, 20, 44), ObjColour(33));
  EXPECT_EQ(at(11, 6, 20, 20), Ground(11, 6));
  EXPECT_EQ(at(13, 9, 20, 44), ObjColour(7));
  EXPECT_EQ(at(13, 9, 20, 20), Ground(13, 9));
  // Hidden feet: the sprite sits 7 rows lower, its rows 40..56 half blended over the ground.
  EXPECT_EQ(at(12, 6, 20, 38), Ground(12, 6));
  EXPECT_EQ(at(12, 6, 20, 42), SpriteColour(3));
  EXPECT_EQ(at(12, 7, 20, 20), SpriteColour(3));
  EXPECT_EQ(at(12, 7, 20, 35), Blend50(SpriteColour(3), Ground(12, 7)));
  EXPECT_EQ(at(12, 7, 20, 47), Blend50(SpriteColour(3), Ground(12, 7)));

  // DimOthers: all but the given cell at half brightness.
  battle->DrawMap(0, true, 5, 5, false, false);
  EXPECT_EQ(at(5, 5, 20, 20), SpriteColour(2));
  EXPECT_EQ(at(7, 5, 20, 20), Half(SpriteColour(1)));
}

TEST_F(MapTest, EnemyGaugesEmptyFromTheTop) {
  struct Case {
    const char* name;
    int32_t unit, hp, maxHP, barrier, barrierMax;
    int32_t hpRows, barrierRows;
  };
  const Case cases[] = {
      {"half HP", 8, 50, 100, 0, 0, 18, 0},
      {"full HP", 8, 100, 100, 0, 0, 0, 0},
      {"MaxHP 0 shows a full bar", 8, 0, 0, 0, 0, 0, 0},
      {"HP from a bad save", 8, -500, 100, 0, 0, 40, 0},
      {"the boss shows two bars", 20, 75, 100, 10, 40, 9, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBattleUnit& e = stand(c.unit, 8, 8);
    e.HP = c.hp;
    e.MaxHP = c.maxHP;
    e.Barrier = c.barrier;
    e.BarrierMax = c.barrierMax;
    battle->DrawMap(0, false, 0, 0, false, false);
    const TBitmapX& bar = c.unit == battle->Boss ? *battle->CLifeBoss2 : *battle->CLifeBar2;
    const TColor full = c.unit == battle->Boss ? kBossBarColour : kBarColour;
    for (int32_t y = 0; y < 40; ++y) {
      EXPECT_EQ(bar.GetPixelColor(2, y), y >= 2 && y < 2 + c.hpRows ? 0 : full) << "row " << y;
      EXPECT_EQ(bar.GetPixelColor(3, y), y >= 2 && y < 2 + c.hpRows ? 0 : full) << "row " << y;
      EXPECT_EQ(bar.GetPixelColor(5, y), y >= 2 && y < 2 + c.barrierRows ? 0 : full) << "row " << y;
      EXPECT_EQ(bar.GetPixelColor(1, y), full);
    }
    battle->UnitGrid.Set(8, 8, kNoUnit);
  }
  // The label carries MP and HP in the digit strip.
  TBattleUnit& e = stand(9, 8, 8);
  e.MP = 7;
  e.HP = 42;
  battle->DrawMap(0, false, 0, 0, false, false);
  auto want = TBitmapX::CreateSize(13, 13, 0);
  DrawFontNumber(*want, *battle->Num35, 1, 0, 3, 7, false, false, 0, false, 0, 0, 14);
  DrawFontNumber(*want, *battle->Num35, 1, 6, 3, 42, false, false, 0, false, 0, 0, 14);
  for (int32_t y = 0; y < 13; ++y) {
    for (int32_t x = 0; x < 13; ++x) EXPECT_EQ(battle->Work13->GetPixelColor(x, y), want->GetPixelColor(x, y));
  }
}

TEST_F(MapTest, MovementViewLightsTheReachableCells) {
  // Num911Alpha: glyph k is one opaque white pixel at column k of its 4 x 4 cell's first row.
  testkit::ZqcImage strip;
  strip.width = 14 * 4;
  strip.height = 4;
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < strip.width; ++x) {
      strip.bgr.insert(strip.bgr.end(), {0xFF, 0xFF, 0xFF});
      strip.alpha.push_back(y == 0 && x % 4 == (x / 4) % 4 ? 255 : 0);
    }
  }
  const std::vector<uint8_t> zqc = testkit::WriteZqc(strip);
  battle->Num911Alpha = TBitmapX::Create();
  battle->Num911Alpha->LoadZqcFromMemory(zqc.data(), zqc.size());
  ASSERT_TRUE(battle->Num911Alpha->HasAlpha());
  battle->ScrollX = 7;
  battle->ScrollY = 7;
  for (int32_t x = 9; x <= 12; ++x) {
    for (int32_t y = 9; y <= 12; ++y) battle->MoveGrid.Set(x, y, static_cast<int16_t>(x + y));
  }
  battle->MoveGrid.Set(13, 13, kBlocked);
  stand(0, 10, 10);
  stand(1, 12, 13);         // unreachable, under a reachable cell
  battle->ObjectGrid.Set(12, 12, 6);
  battle->ObjectGrid.Set(14, 12, 8);  // on an unreachable cell: drawn dim by the row below
  battle->ObjectGrid.Set(16, 15, 9);  // last visible row: drawn by the row below the view
  battle->DrawMapMoveRange(10, 10, 11, 9, 0, 0, false);

  EXPECT_EQ(at(12, 11, 20, 20), Ground(12, 11));
  EXPECT_EQ(at(13, 13, 20, 20), Half(Ground(13, 13)));   // 9999: blocked
  EXPECT_EQ(at(8, 8, 20, 20), Half(Ground(8, 8)));
  // The marked cell, multiplied ($FCF894 scales blue by $94, green by $F8, red by $FC).
  const TColor g = Ground(11, 9);
  const TColor want = (((g & 0xFF) * 0xFC >> 8)) | ((((g >> 8) & 0xFF) * 0xF8 >> 8) << 8) |
                      ((((g >> 16) & 0xFF) * 0x94 >> 8) << 16);
  EXPECT_EQ(at(11, 9, 20, 20), want);
  // The cursor cell, tinted toward $FFFF00 (no red), and in mode 0 without its unit.
  const TColor c = Ground(10, 10);
  const TColor tint = PerChannel(c, 0xFFFF00, [](uint32_t ch, uint32_t comp) { return (ch * 191 >> 8) + (64 * comp >> 8); });
  EXPECT_EQ(at(10, 10, 20, 20), tint);
  // MP left: 21 on (10, 11) in white over a black shadow; none on the cursor cell.
  EXPECT_EQ(at(10, 11, 2, 0), 0xFFFFFFu);  // '2': column 2 of the first cell
  EXPECT_EQ(at(10, 11, 3, 1), 0x000000u);  // its shadow
  EXPECT_EQ(at(10, 11, 5, 0), 0xFFFFFFu);  // '1': column 1 of the second cell
  EXPECT_EQ(at(11, 12, 4 + 3, 0), 0xFFFFFFu);  // 23
  // The unit below a reachable cell: dim, its head dim over the lit cell above.
  EXPECT_EQ(at(12, 13, 20, 20), Half(SpriteColour(0)));
  EXPECT_EQ(at(12, 12, 20, 40), ObjColour(6));  // the object of the lit cell stays lit
  EXPECT_EQ(at(12, 12, 20, 34), Half(SpriteColour(0)));
  EXPECT_EQ(at(14, 12, 20, 44), Half(ObjColour(8)));
  EXPECT_EQ(at(16, 15, 20, 44), Half(ObjColour(9)));

  // Mode 1 draws the unit under the cursor selected (half blended), mode 2 plainly.
  battle->DrawMapMoveRange(10, 10, -1, -1, 0, 1, false);
  EXPECT_EQ(at(10, 10, 20, 20), Blend50(SpriteColour(0), tint));
  battle->DrawMapMoveRange(10, 10, -1, -1, 0, 2, false);
  EXPECT_EQ(at(10, 10, 20, 20), SpriteColour(0));
}

TEST_F(MapTest, FocusViewLightsTheActingUnit) {
  battle->ScrollX = 0;
  battle->ScrollY = 0;
  TBattleUnit& hero = stand(0, 4, 4);
  hero.Uses.fill(kNoUses);
  stand(8, 5, 4);
  battle->AttrGrid.Set(2, 2, 0x4000);  // no cell to stand on: -1 in the reach map
  battle->FindAttackTargets(4, 4);
  battle->DrawMapFocus(6, 4);
  EXPECT_EQ(at(4, 4, 20, 20), SpriteColour(0));
  EXPECT_EQ(at(5, 4, 20, 20), Half(SpriteColour(0)));
  EXPECT_EQ(at(7, 4, 20, 20), Half(Ground(7, 4)));
  EXPECT_EQ(at(2, 2, 20, 20), Half(Ground(2, 2)));
  // The marked cell: $70F000 scales red by $70, green by $F0 and blue by 0.
  const TColor d = Half(Ground(6, 4));
  const TColor want = ((d & 0xFF) * 0x70 >> 8) | ((((d >> 8) & 0xFF) * 0xF0 >> 8) << 8);
  EXPECT_EQ(at(6, 4, 20, 20), want);
}

TEST_F(MapTest, SkillRangePreviewLightsTheEntrysDistances) {
  battle->ScrollX = 2;
  battle->ScrollY = 1;
  stand(0, 7, 5);  // view cell (5, 4)
  stand(1, 8, 5);
  auto panel = TBitmapX::CreateSize(20, 10, kPanelColour);
  AreaRange.Battle = battle.get();
  AreaRange.Centre = {5, 4};
  AreaRange.Ranges = {{1, 1}, {2, 3}};
  AreaRange.Panel = panel.get();
  AreaRange.PanelPos = {300, 200};
  struct Case {
    int32_t index;
    TPoint litCell;
    TPoint darkCell;
  };
  for (const Case& c : {Case{0, {7, 6}, {9, 5}}, Case{1, {9, 5}, {7, 6}}}) {
    DrawMapAreaRange(c.index);
    EXPECT_EQ(at(c.litCell.X + 0, c.litCell.Y, 5, 47), Ground(c.litCell.X, c.litCell.Y));
    EXPECT_EQ(at(c.darkCell.X, c.darkCell.Y, 5, 47), Half(Ground(c.darkCell.X, c.darkCell.Y)));
    EXPECT_EQ(back->GetPixelColor(305, 205), kPanelColour);
  }
  for (int32_t none : {-1, 2, INT32_MIN}) {
    DrawMapAreaRange(none);
    EXPECT_EQ(at(7, 6, 5, 47), Half(Ground(7, 6)));
    EXPECT_EQ(at(9, 5, 5, 47), Half(Ground(9, 5)));
    EXPECT_EQ(at(7, 5, 20, 20), SpriteColour(0));  // the acting unit is never dimmed
    EXPECT_EQ(at(8, 5, 20, 20), Half(SpriteColour(0)));
  }
  AreaRange = {};
}

TEST_F(MapTest, MiniMapMarksUnitsAndTheView) {
  battle->ScrollX = 4;
  battle->ScrollY = 3;
  stand(0, 2, 3);
  stand(6, 19, 14);
  stand(5, 20, 15);  // under the frame: the rims are drawn after the dots
  stand(9, 10, 10).Kind = kKindEnemy;
  stand(10, 11, 10).Kind = kKindTaggedEnemy;
  stand(20, 12, 10).Kind = kKindBoss;
  stand(7, 13, 10).Kind = kKindAlly;
  stand(11, 14, 10).Present = 0;
  battle->DrawMap(0, false, 0, 0, false, false);
  const int32_t mw = 2 * kW + 3;
  const int32_t mx = 720 - 48 - mw - 48;  // in the back buffer
  const int32_t my = 50 - 48;
  const auto mini = [&](int32_t x, int32_t y) { return back->GetPixelColor(mx + x, my + y); };
  EXPECT_EQ(mini(4, 6), 0xFFFF00u);
  EXPECT_EQ(mini(5, 7), 0xFFFF00u);
  EXPECT_EQ(mini(6, 8), 0x000000u);  // the black dot shows below right
  EXPECT_EQ(mini(38, 28), 0xFFFF00u);
  EXPECT_EQ(mini(40, 30), 0x000080u);
  EXPECT_EQ(mini(20, 20), 0xFF88EEu);
  EXPECT_EQ(mini(22, 20), 0xFF88EEu);
  EXPECT_EQ(mini(24, 20), 0xFFFFFFu);
  EXPECT_EQ(mini(26, 20), 0xFFFFFFu);
  EXPECT_NE(mini(28, 20), 0xFF88EEu);
  EXPECT_EQ(mini(0, 0), 0x000000u);
  EXPECT_EQ(mini(1, 5), 0x0000FEu);
  EXPECT_EQ(mini(5, 2), 0x000080u);
  // The map shows through at half brightness, brightened (+63) inside the view's frame.
  const auto under = [&](int32_t x, int32_t y) {
    const int32_t vx = mx + x + 48, vy = my + y + 48;  // MapView pixel
    return Ground(battle->ScrollX + vx / 48, battle->ScrollY + vy / 48);
  };
  EXPECT_EQ(mini(30, 4), Half(under(30, 4)));
  const int32_t fx = 2 * battle->ScrollX + 2 + 3, fy = 2 * battle->ScrollY + 2 + 3;
  EXPECT_EQ(mini(fx, fy), PerChannel(Half(under(fx, fy)), 0, [](uint32_t a, uint32_t) { return std::min(255u, a + 63); }));
}

TEST_F(MapTest, HoverShowsTheEnemyOrTheTerrainOncePerCell) {
  battle->FocusPictures[1] = TBitmapX::CreateSize(104, 96, 0x2288AA);  // the inactive box
  for (int32_t i = 0; i < 9; ++i) battle->PanelPictures[static_cast<size_t>(i)] = TBitmapX::CreateSize(104, 96, 0x101010 * static_cast<TColor>(i + 1));
  battle->ScrollX = 2;
  battle->ScrollY = 1;
  stand(9, 5, 4);               // view cell (2, 2)
  stand(1, 6, 4);               // a hero shows the terrain
  battle->AttrGrid.Set(6, 4, 0x0200);   // terrain index 2
  battle->AttrGrid.Set(7, 4, 0x0400);   // index 3
  battle->AttrGrid.Set(7, 5, 0x0800);   // index 4: the neighbours differ
  const auto box = [&] { return back->GetPixelColor(520 + 1, 384 + 1); };
  const auto hover = [&](int32_t x, int32_t y) {
    MousePos = {x, y};
    battle->ShowHoverInfo({x, y});
  };
  hover(2 * 48 + 5, 2 * 48 + 5);
  EXPECT_EQ(box(), 0x2288AAu);
  EXPECT_EQ(battle->HoverCell, (TPoint{2, 2}));
  back->FillRect(RectLTWH(520, 384, 104, 96), kScreen);
  hover(2 * 48 + 40, 2 * 48 + 30);  // the same cell: nothing redrawn
  EXPECT_EQ(box(), kScreen);
  hover(3 * 48 + 1, 2 * 48 + 1);    // the hero's cell: its terrain
  EXPECT_EQ(box(), 0x303030u);
  hover(4 * 48, 2 * 48);
  EXPECT_EQ(box(), 0x404040u);
  hover(4 * 48, 3 * 48 + 47);
  EXPECT_EQ(box(), 0x505050u);
  // Outside the view nothing happens.
  back->FillRect(RectLTWH(520, 384, 104, 96), kScreen);
  for (const TPoint p : {TPoint{624, 10}, TPoint{10, 384}, TPoint{-1, 5}, TPoint{INT32_MIN, INT32_MAX}}) {
    hover(p.X, p.Y);
    EXPECT_EQ(box(), kScreen);
  }
  EXPECT_EQ(battle->HoverCell, (TPoint{4, 3}));
}

// Positions, ids and unit numbers from stage and save data draw nothing outside the pictures.
TEST_F(MapTest, DataOutOfRangeDrawsNothingOutside) {
  stand(0, 3, 3).SpriteSlot = 40;
  stand(1, 4, 3).SpriteSlot = -3;
  stand(2, 5, 3, 200);
  battle->UnitGrid.Set(6, 3, 300);
  battle->UnitGrid.Set(7, 3, -7);
  battle->ObjectGrid.Set(3, 4, -5);
  battle->ObjectGrid.Set(4, 4, INT32_MIN);
  battle->ObjectGrid.Set(5, 4, 99);
  battle->MoveGrid.Set(4, 4, 32000);
  battle->SpriteCache[0].Sheet = TBitmapX::CreateSize(10, 10, 0x123456);
  for (const TPoint o : {TPoint{0, 0}, TPoint{-9, -9}, TPoint{100, 100}, TPoint{INT32_MAX, INT32_MIN},
                         TPoint{INT32_MIN, 5}}) {
    battle->ScrollX = o.X;
    battle->ScrollY = o.Y;
    battle->DrawMap(0, true, 3, 3, false, true);
    battle->DrawMapMoveRange(4, 4, 3, 3, 0, 1, true);
    battle->DrawMapFocus(3, 3);
    MousePos = {10, 10};
    battle->ShowHoverInfo({10, 10});
    battle->DrawUnitTile(INT32_MAX, INT32_MIN, false, false);
    battle->DrawMapObject(INT32_MIN, 3, false, false);
    battle->CenterViewOn({INT32_MAX, INT32_MIN});
  }
  battle->MiniMap = TBitmapX::CreateSize(3, 3, 0);  // smaller than the map
  battle->MapWidth = 500;                             // larger than the grids
  battle->DrawMap(0, false, 0, 0, false, false);
  battle->MiniMap.reset();
  battle->MapPicture.reset();
  battle->DrawMap(0, false, 0, 0, false, false);
  host.screen = nullptr;
  battle->DrawMap(0, false, 0, 0, false, true);
  SUCCEED();
}

}  // namespace
}  // namespace kiro::battletest
