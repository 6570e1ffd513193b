/*
 * Pins the state a battle is built from: how attribute words, cells and grids are read, how a unit
 * packs into bytes, and what building and ending a battle leave behind. The plain tests work on
 * objects of their own, while the fixture tests share a ready battle and mostly go through its
 * unit slots. PartyStatus lives outside the battle object, so the tests that use it fill it with
 * 0x5A before acting and then look for bytes that changed.
 */
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "battle_fixture.h"
#include "core/ArciveFileEx.h"
#include "testkit/BmpWriter.h"
#include "testkit/NafWriter.h"

namespace kiro::battletest {
namespace {

// One set bit in the high byte selects a class, counted from 1 at bit 8: 0x0400 is bit 10 and
// gives 3. Two or more high bits, as in 0x0300, give 0, and the low byte has no say: 0x010F is
// still 1.
TEST(BattleState, TerrainClass) {
  struct Case {
    uint16_t attr;
    uint8_t cls;
  };
  for (const Case& c : {Case{0x0000, 0}, Case{0x0100, 1}, Case{0x0200, 2}, Case{0x0400, 3}, Case{0x0800, 4},
                        Case{0x1000, 5}, Case{0x2000, 6}, Case{0x4000, 7}, Case{0x8000, 8}, Case{0x0300, 0},
                        Case{0xFF00, 0}, Case{0xC000, 0}, Case{0x010F, 1}, Case{0x00FF, 0}})
    EXPECT_EQ(TKirobanto::TerrainClass(c.attr), c.cls) << std::hex << c.attr;
}

TEST(BattleState, CellDistance) {
  EXPECT_EQ(CellDistance({3, 4}, {3, 4}), 0);
  // The distance is the sum of both axis differences, here 3 + 4, whichever cell comes first.
  EXPECT_EQ(CellDistance({1, 1}, {4, 5}), 7);
  EXPECT_EQ(CellDistance({4, 5}, {1, 1}), 7);
  // Either axis alone differs by 2^32 - 1, more than an int can hold, so the result has to stop at
  // INT_MAX instead of wrapping.
  EXPECT_EQ(CellDistance({INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}), INT_MAX);
}

TEST(BattleState, GridReadsAndWritesStayInside) {
  TGrid<int16_t> g;
  EXPECT_TRUE(g.Empty());
  EXPECT_EQ(g.Get(0, 0, -7), -7);
  g.Set(0, 0, 5);  // nothing to write into
  g.Resize(12, 10, kBlocked);
  EXPECT_EQ(g.Width(), 12);
  EXPECT_EQ(g.Height(), 10);
  EXPECT_EQ(g.Get(11, 9), kBlocked);
  // Width and height differ and the cell is off the diagonal, so swapped coordinates would land on
  // another cell and fail the checks below.
  g.Set(3, 7, 42);
  EXPECT_EQ(g.Get(3, 7), 42);
  EXPECT_EQ(*g.At(3, 7), 42);
  // [X][Y]: the neighbours in either direction are untouched.
  EXPECT_EQ(g.Get(7, 3), kBlocked);
  EXPECT_EQ(g.Get(3, 8), kBlocked);
  // The first four pairs miss the grid by one cell on each side. With the extremes, an index such
  // as x * 10 + y could overflow, so the bounds test must come before the index is computed.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {12, 0}, {0, 10}, {INT_MIN, INT_MAX}, {INT_MAX, 0}}) {
    EXPECT_EQ(g.Get(x, y, -1), -1);
    EXPECT_EQ(g.At(x, y), nullptr);
    g.Set(x, y, 1);
  }
  g.Fill(-1);
  EXPECT_EQ(g.Get(3, 7), -1);
  // A negative width empties the grid and zeroes both dimensions, so the height reads 0 although 5
  // was asked for.
  g.Resize(-3, 5);
  EXPECT_TRUE(g.Empty());
  EXPECT_EQ(g.Width(), 0);
  EXPECT_EQ(g.Height(), 0);
  g.Resize(4, 0);
  EXPECT_TRUE(g.Empty());
}

TEST(BattleState, UnitRecordLayout) {
  TBattleUnit u;
  u.UnitId = 0x04030201;
  u.Tag2 = 7;
  u.ClassId = 41;
  u.SpriteSlot = 3;
  u.X = 12;
  u.Y = -2;
  u.HP = 180;
  u.Barrier = 350;
  u.BarrierMax = 400;
  u.Reserved36 = 0;
  u.MP = 10;
  u.Facing = 2;
  u.Present = 1;
  u.Reserved46 = 0xAB;
  u.Poison = 0x11223344;
  u.Paralysed = 1;
  u.Reserved52 = 3;
  u.SetStats({3, 180, 20, 25, 60, 10, 14, 100});
  for (size_t i = 0; i < u.Uses.size(); ++i) u.Uses[i] = static_cast<int32_t>(100 + i);
  u.HealUses = 5;
  u.DetoxUses = kNoUses;
  u.AIType = 15;
  u.Kind = kKindBoss;
  u.Reserved141 = -1;
  u.Portrait = TBitmapX::CreateSize(4, 4, 0);

  std::vector<uint8_t> b(TBattleUnit::kPackedSize + 1, 0xEE);
  PackUnit(u, b.data());
  EXPECT_EQ(b[TBattleUnit::kPackedSize], 0xEE);  // not one byte past the record
  // Bytes are joined low byte first. The top one becomes unsigned before its shift, because a
  // value from 128 up would reach the sign bit of an int; the outer cast then restores negatives
  // such as -2.
  auto at32 = [&](size_t o) {
    return static_cast<int32_t>(b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (static_cast<uint32_t>(b[o + 3]) << 24));
  };
  EXPECT_EQ(b[0], 0x01);
  EXPECT_EQ(b[3], 0x04);
  EXPECT_EQ(at32(8), 41);
  EXPECT_EQ(at32(20), -2);
  EXPECT_EQ(at32(28), 350);
  EXPECT_EQ(at32(40), 10);
  EXPECT_EQ(b[44], 2);
  EXPECT_EQ(b[45], 1);
  EXPECT_EQ(b[46], 0xAB);
  // Three one-byte fields at 44 to 46 leave this 32-bit value at an odd offset, so no padding may
  // creep in here.
  EXPECT_EQ(at32(47), 0x11223344);
  EXPECT_EQ(b[51], 1);
  EXPECT_EQ(at32(52), 3);
  EXPECT_EQ(at32(56), 3);
  EXPECT_EQ(at32(60), 180);
  EXPECT_EQ(at32(84), 100);
  EXPECT_EQ(at32(88), 100);
  // Last of the ten use counters: 88 + 4 * 9 = 124, holding 100 + 9.
  EXPECT_EQ(at32(124), 109);
  EXPECT_EQ(at32(128), 5);
  EXPECT_EQ(at32(132), kNoUses);
  EXPECT_EQ(at32(136), 15);
  EXPECT_EQ(b[140], kKindBoss);
  EXPECT_EQ(at32(141), -1);
  EXPECT_EQ(at32(145), 0);  // no picture reference leaves the program

  TBattleUnit back;
  UnpackUnit(b.data(), back);
  // This must hold although u has a picture and back has none, so the picture may not count in the
  // comparison.
  EXPECT_EQ(Bytes(back), Bytes(u));
  EXPECT_EQ(back.Portrait, nullptr);
  EXPECT_EQ(back.Stats(), u.Stats());
}

TEST_F(BattleTest, CreationMakesTheSurfacesAndLoadsNamedPictures) {
  const std::vector<uint8_t> bmp = testkit::WriteBmp(2, 3, std::vector<uint8_t>(18, 0x40), {});
  testkit::NafWriter w;
  w.add("MapParts", "BMP", bmp);
  w.add("PT4", "BMP", bmp);
  w.add("ParaInFocus", "BMP", bmp);
  w.add("CLifeBar", "BMP", bmp);
  w.add("AN12x16", "BMP", bmp);
  const std::string file = dir.write("DATA/AUX.NAF", w.bytes());
  TNAF archive(file);
  ASSERT_TRUE(archive.Opened());
  // The constructor finds its named pictures through AuxArchive, so it must be set first. It is
  // cleared right after, because the archive is a local that dies with this test.
  AuxArchive = &archive;
  TKirobanto b(33);
  AuxArchive = nullptr;

  EXPECT_EQ(b.BattleNo, 33);
  EXPECT_EQ(b.MapView->W(), 720);
  EXPECT_EQ(b.MapView->H(), 480);
  EXPECT_EQ(b.Work13->W(), 13);
  EXPECT_EQ(b.Work13->H(), 13);
  EXPECT_EQ(b.CursorWork->W(), 48);
  EXPECT_EQ(b.CursorWork->H(), 96);
  EXPECT_EQ(b.MapParts->W(), 2);
  EXPECT_EQ(b.PanelPictures[4]->H(), 3);
  EXPECT_TRUE(b.PanelPictures[3]->Empty());
  EXPECT_FALSE(b.FocusPictures[5]->Empty());
  EXPECT_TRUE(b.FocusPictures[0]->Empty());
  EXPECT_FALSE(b.CLifeBar->Empty());
  EXPECT_FALSE(b.CLifeBar2->Empty());
  EXPECT_NE(b.CLifeBar.get(), b.CLifeBar2.get());
  EXPECT_FALSE(b.AN12x16->Empty());
  EXPECT_TRUE(b.Shadow->Empty());  // a missing picture is an empty one
  EXPECT_FALSE(b.Num35->Empty());  // from the program's resources
  EXPECT_EQ(b.View, nullptr);
  EXPECT_EQ(b.MiniMap, nullptr);
  EXPECT_EQ(b.MapPicture, nullptr);
  EXPECT_EQ(b.HoverCell, (TPoint{-1, -1}));
  EXPECT_EQ(b.CursorCell, (TPoint{-1, -1}));
  EXPECT_EQ(b.Units[5].UnitId, 0);  // everything else waits for the stage
  // -1 marks a free cache entry, because 0 is a real class.
  for (const TSpriteCacheEntry& e : b.SpriteCache) EXPECT_EQ(e.Class, -1);
}

TEST_F(BattleTest, UnitLookupStaysInTheTable) {
  EXPECT_EQ(battle->Unit(0), &battle->Units[0]);
  EXPECT_EQ(battle->Unit(127), &battle->Units[127]);
  for (int32_t bad : {-1, 128, 255, INT_MIN, INT_MAX}) EXPECT_EQ(battle->Unit(bad), nullptr);
  const TKirobanto& c = *battle;
  EXPECT_EQ(c.Unit(128), nullptr);
}

TEST_F(BattleTest, EndBattleStoresTheHeroesAndFreesTheStage) {
  for (int32_t i = 0; i < kHeroCount; ++i) {
    // Hero i stands at level 3 + i, from 3 up to 7, so a row stored for the wrong hero cannot
    // match.
    TBattleUnit& u = place(i, i, 1 + i, 1, HeroLevelTable[static_cast<size_t>(i)][static_cast<size_t>(3 + i)]);
    u.EXP = 1000 + i;
    u.Portrait = TBitmapX::CreateSize(2, 2, 0);
  }
  place(9, 8, 6, 6, CharaTable[8].Stats).Uses[0] = 30;
  battle->MiniMap = TBitmapX::CreateSize(23, 19, 0);
  battle->MapPicture = TBitmapX::CreateSize(480, 384, 0);
  battle->SpriteCache[0].Class = 8;
  battle->SpriteCache[0].Sheet = TBitmapX::CreateSize(4, 4, 0);
  battle->CostGrid.Resize(12, 10, 1);
  battle->AttackReach.Map.Resize(12, 10, -1);
  std::memset(PartyStatus, 0x5A, kPartyStatusSize);

  battle->EndBattle();

  auto party32 = [](int32_t o) {
    int32_t v;
    std::memcpy(&v, PartyStatus + o, 4);
    return v;
  };
  for (int32_t i = 0; i < kHeroCount; ++i) {
    const TStatRow& r = HeroLevelTable[static_cast<size_t>(i)][static_cast<size_t>(3 + i)];
    const int32_t at = kPartyEndRows + 32 * i;
    EXPECT_EQ(party32(at), r.Lv);
    EXPECT_EQ(party32(at + 4), r.MaxHP);
    EXPECT_EQ(party32(at + 24), r.Speed);
    EXPECT_EQ(party32(at + 28), 1000 + i);
  }
  // Only the end rows are written.
  EXPECT_EQ(PartyStatus[0], 0x5A);
  // Five rows of 32 bytes fill 256 to 415; bytes 255 and 416 are the nearest ones outside.
  EXPECT_EQ(PartyStatus[255], 0x5A);
  EXPECT_EQ(PartyStatus[256 + 160], 0x5A);
  EXPECT_EQ(PartyStatus[kPartyStatusSize - 1], 0x5A);

  EXPECT_EQ(battle->View, nullptr);
  EXPECT_EQ(battle->MiniMap, nullptr);
  EXPECT_EQ(battle->MapPicture, nullptr);
  EXPECT_TRUE(battle->CostGrid.Empty());
  EXPECT_TRUE(battle->AttrGrid.Empty());
  EXPECT_TRUE(battle->AttackReach.Map.Empty());
  EXPECT_EQ(battle->SpriteCache[0].Class, -1);
  EXPECT_EQ(battle->SpriteCache[0].Sheet, nullptr);
  for (int32_t i : {0, 4, 9}) {
    const TBattleUnit& u = unit(i);
    EXPECT_EQ(u.UnitId, -1);
    EXPECT_EQ(u.ClassId, -1);
    EXPECT_EQ(u.SpriteSlot, -1);
    EXPECT_EQ(u.Uses[0], kNoUses);
    EXPECT_EQ(u.HealUses, kNoUses);
    EXPECT_EQ(u.DetoxUses, kNoUses);
    EXPECT_EQ(u.Portrait, nullptr);
  }
  EXPECT_EQ(unit(0).Lv, 3);  // the stat rows stay

  // Freeing the battle afterwards does not store the rows a second time.
  unit(0).Lv = 77;
  battle.reset();
  EXPECT_EQ(party32(kPartyEndRows), 3);
}

TEST_F(BattleTest, PartyRows) {
  std::memset(PartyStatus, 0x5A, kPartyStatusSize);
  const TStatRow r{7, 123, 30, 31, 32, 15, -20, 560};
  WritePartyRow(kPartyStartRows, 4, r);
  WritePartyRow(kPartyEndRows, 0, HeroLevelTable[1][9]);
  EXPECT_EQ(ReadPartyRow(kPartyStartRows, 4), r);
  EXPECT_EQ(ReadPartyRow(kPartyEndRows, 0), HeroLevelTable[1][9]);
  EXPECT_EQ(PartyStatus[128], 7);
  EXPECT_EQ(PartyStatus[128 + 24], 0xEC);  // -20, little-endian
  EXPECT_EQ(PartyStatus[127], 0x5A);
  EXPECT_EQ(PartyStatus[160], 0x5A);
  // Heroes and groups outside the block touch nothing.
  for (auto [group, hero] : {std::pair{0, 5}, {0, -1}, {256, 5}, {4, 0}, {512, 0}, {INT_MAX, INT_MAX}}) {
    // Group 4 lies inside the block but starts no row group, so checking only that the address
    // fits would let it through. A refused read gives a default row.
    WritePartyRow(group, hero, r);
    EXPECT_EQ(ReadPartyRow(group, hero), TStatRow{});
  }
  // Two rows of 32 bytes were written. The check is an upper bound because a byte written as 0x5A
  // would not be counted.
  int32_t touched = 0;
  for (int32_t i = 0; i < kPartyStatusSize; ++i) touched += PartyStatus[i] != 0x5A;
  EXPECT_LE(touched, 64);
  EXPECT_EQ(PartyStatus[kPartyStatusSize - 1], 0x5A);
}

TEST_F(BattleTest, BattleFreedBeforeItsStartLeavesThePartyAlone) {
  // A battle object that never got its attack engine (never started) holds no hero rows.
  std::memset(PartyStatus, 0x5A, kPartyStatusSize);
  {
    // Destroyed at the closing brace, so the destructor has already run when the bytes are
    // compared.
    TKirobanto never(40);
  }
  for (int32_t i = 0; i < kPartyStatusSize; ++i) ASSERT_EQ(PartyStatus[i], 0x5A) << i;
}

TEST_F(BattleTest, ClearUnitsTakesLastUnitFromData) {
  for (int32_t last : {-5, 0, 127, 128, 1000, INT_MAX}) {
    SCOPED_TRACE(last);
    for (TBattleUnit& u : battle->Units) u.UnitId = 3;
    battle->LastUnit = last;
    battle->ClearUnits();
    // LastUnit is inclusive and capped at the last slot: -5 clears nothing, 0 clears slot 0 alone,
    // and 1000 clears all 128.
    const int32_t cleared = std::min(last, 127);
    for (int32_t i = 0; i < kUnitSlots; ++i) EXPECT_EQ(unit(i).UnitId, i <= cleared ? -1 : 3) << i;
  }
}

}  // namespace
}  // namespace kiro::battletest
