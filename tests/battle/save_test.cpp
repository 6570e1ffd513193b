#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/CommonEx.h"
#include "stage_fixture.h"

namespace kiro::battletest {
namespace {

using testkit::CompositionWriter;
using testkit::EnemyValue;
using testkit::PlayerValue;

constexpr size_t kSlot = 200000;

void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}
int32_t Get32(const std::string& b, size_t at) {
  uint32_t u = 0;
  for (size_t i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return static_cast<int32_t>(u);
}

// A battle state with a distinct value in every field of the block.
void FillBattle(TKirobanto& b) {
  b.BattleNo = 3;
  for (size_t t = 0; t < b.PlayerTimeLine.size(); ++t) {
    b.PlayerTimeLine[t] = static_cast<uint8_t>(t * 7);
    b.EnemyTimeLine[t] = static_cast<uint8_t>(t * 13 + 1);
  }
  b.Tick = 4321;
  b.LastUnit = 12;
  for (size_t i = 0; i < b.Units.size(); ++i) {
    TBattleUnit& u = b.Units[i];
    u.UnitId = static_cast<int32_t>(i);
    u.X = static_cast<int32_t>(1 + i % 7);
    u.Y = static_cast<int32_t>(1 + i % 5);
    u.HP = static_cast<int32_t>(1000 + i);
    u.Poison = static_cast<int32_t>(i % 50);
    u.Paralysed = static_cast<uint8_t>(i & 1);
    u.Uses[9] = static_cast<int32_t>(i * 3);
    u.Kind = static_cast<uint8_t>(1u << (i % 7));
    u.Present = 1;
  }
  b.ScrollX = 5;
  b.ScrollY = 3;
  b.BossExposed = -1;
  b.EnemyCount = 4;
  b.MusicNo = 4;
}

// The slot image of the battle above, built from the layout table: offsets from the slot's
// start, every value little-endian.
std::vector<uint8_t> BlockImage(const TKirobanto& b, std::vector<uint8_t> slot) {
  Put32(slot, 21028, b.BattleNo);
  std::memcpy(slot.data() + 21032, b.PlayerTimeLine.data(), 70144);
  std::memcpy(slot.data() + 91176, b.EnemyTimeLine.data(), 70144);
  Put32(slot, 161320, b.Tick);
  Put32(slot, 161324, b.LastUnit);
  for (size_t i = 0; i < 128; ++i) PackUnit(b.Units[i], slot.data() + 161328 + 149 * i);
  Put32(slot, 180400, b.ScrollX);
  Put32(slot, 180404, b.BossExposed);
  Put32(slot, 180408, b.EnemyCount);
  Put32(slot, 180412, b.MusicNo);
  return slot;
}

// A common header as the shell writes it: kind, date, step, ScriptVars, StoryVars, PartyStatus.
void PutHeader(std::vector<uint8_t>& slot, int32_t kind, int32_t step) {
  Put32(slot, 0, kind);
  for (size_t i = 0; i < 6; ++i) Put32(slot, 4 + 4 * i, static_cast<int32_t>(2003 + i));
  Put32(slot, 28, step);
  for (size_t i = 0; i < 4096; ++i) Put32(slot, 32 + 4 * i, static_cast<int32_t>(i * 11 - 5));
  for (size_t i = 0; i < 1024; ++i) Put32(slot, 16416 + 4 * i, static_cast<int32_t>(i * 17 + 2));
  for (size_t i = 0; i < 516; ++i) slot[20512 + i] = static_cast<uint8_t>(i * 5 + 1);
}

class BattleSaveTest : public StageTest {
 protected:
  std::string file() const { return dir.file("SEQUENCE.DAR"); }
  // Writes slot n of the save file from an image, the slots before it as the given filler.
  void writeSlot(int32_t n, const std::vector<uint8_t>& image, uint8_t filler = 0) {
    std::vector<uint8_t> all(kSlot * static_cast<size_t>(n), filler);
    all.insert(all.end(), image.begin(), image.end());
    dir.write("SEQUENCE.DAR", all);
  }
};

TEST_F(BattleSaveTest, TheBlockGoesToItsOffsetsAndNothingElse) {
  battle = std::make_unique<TKirobanto>(1);
  FillBattle(*battle);
  battle->Units[40].Portrait = TBitmapX::CreateSize(2, 2, 0);
  // A whole slot of $EE: the header and the tail of the slot stay as they were.
  const std::vector<uint8_t> before(kSlot, 0xEE);
  std::vector<uint8_t> image = before;
  battle->PutSaveBlock(image);
  EXPECT_TRUE(image == BlockImage(*battle, before));
  EXPECT_EQ(image[21027], 0xEE);
  EXPECT_EQ(image[180416], 0xEE);
  EXPECT_EQ(Get32(std::string(image.begin(), image.end()), 161328 + 149 * 40 + 145), 0);  // no picture reference

  // An image that holds only the header grows to the block's end.
  std::vector<uint8_t> header(21028, 0x11);
  battle->PutSaveBlock(header);
  ASSERT_EQ(header.size(), 180416u);
  EXPECT_EQ(header[21027], 0x11);
  EXPECT_EQ(Get32(std::string(header.begin(), header.end()), 21028), 3);
  EXPECT_EQ(Get32(std::string(header.begin(), header.end()), 180412), 4);
}

TEST_F(BattleSaveTest, ASlotReadsBackIntoTheBattleAndWritesTheSameBytes) {
  TKirobanto source(1);
  FillBattle(source);
  std::vector<uint8_t> image(kSlot, 0);
  PutHeader(image, 2, 17);
  image = BlockImage(source, image);
  writeSlot(5, image, 0x55);

  battle = std::make_unique<TKirobanto>(37);
  battle->ScrollY = 6;
  int32_t step = -1;
  ASSERT_TRUE(battle->ReadBattleSlot(5, step));
  EXPECT_EQ(step, 17);
  EXPECT_EQ(ScriptVars[0], -5);
  EXPECT_EQ(ScriptVars[4095], 4095 * 11 - 5);
  EXPECT_EQ(StoryVars[1023], 1023 * 17 + 2);
  EXPECT_EQ(PartyStatus[515], static_cast<uint8_t>(515 * 5 + 1));
  EXPECT_EQ(battle->BattleNo, 3);
  EXPECT_EQ(battle->PlayerTimeLine, source.PlayerTimeLine);
  EXPECT_EQ(battle->EnemyTimeLine, source.EnemyTimeLine);
  EXPECT_EQ(battle->Tick, 4321);
  EXPECT_EQ(battle->LastUnit, 12);
  for (size_t i = 0; i < 128; ++i) EXPECT_EQ(Bytes(battle->Units[i]), Bytes(source.Units[i])) << i;
  EXPECT_EQ(battle->ScrollX, 5);
  EXPECT_EQ(battle->ScrollY, 0);
  EXPECT_EQ(battle->BossExposed, -1);
  EXPECT_EQ(battle->EnemyCount, 4);
  EXPECT_EQ(battle->MusicNo, 4);

  // Put back, the block is the same bytes.
  std::vector<uint8_t> again(kSlot, 0);
  battle->PutSaveBlock(again);
  EXPECT_TRUE(std::equal(image.begin() + 21028, image.begin() + 180416, again.begin() + 21028));
}

TEST_F(BattleSaveTest, AnUnreadableOrDamagedSlotChangesNothing) {
  TKirobanto source(1);
  FillBattle(source);
  std::vector<uint8_t> good(kSlot, 0);
  PutHeader(good, 2, 9);
  good = BlockImage(source, good);
  struct Case {
    const char* why;
    std::function<void(std::vector<uint8_t>&)> damage;
    int32_t slot = 1;
  };
  const Case cases[] = {
      {"story slot", [](std::vector<uint8_t>& s) { Put32(s, 0, 1); }},
      {"empty slot", [](std::vector<uint8_t>& s) { Put32(s, 0, 0); }},
      {"unknown kind", [](std::vector<uint8_t>& s) { Put32(s, 0, 3); }},
      {"battle 0", [](std::vector<uint8_t>& s) { Put32(s, 21028, 0); }},
      {"battle 11", [](std::vector<uint8_t>& s) { Put32(s, 21028, 11); }},
      {"battle 33 (a resume number)", [](std::vector<uint8_t>& s) { Put32(s, 21028, 33); }},
      {"tick -1", [](std::vector<uint8_t>& s) { Put32(s, 161320, -1); }},
      {"tick 65536", [](std::vector<uint8_t>& s) { Put32(s, 161320, 65536); }},
      {"last unit 128", [](std::vector<uint8_t>& s) { Put32(s, 161324, 128); }},
      {"last unit -2", [](std::vector<uint8_t>& s) { Put32(s, 161324, -2); }},
      {"file ends inside the block", [](std::vector<uint8_t>& s) { s.resize(180415); }},
      {"file ends inside the header", [](std::vector<uint8_t>& s) { s.resize(100); }},
      {"slot 34", [](std::vector<uint8_t>&) {}, 34},
      {"slot -1", [](std::vector<uint8_t>&) {}, -1},
      {"slot past the file's end", [](std::vector<uint8_t>&) {}, 2},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = good;
    c.damage(image);
    writeSlot(1, image);
    battle = std::make_unique<TKirobanto>(33);
    ScriptVars[0] = 777;
    battle->Units[3].HP = 5;
    int32_t step = -4;
    EXPECT_FALSE(battle->ReadBattleSlot(c.slot, step)) << c.why;
    EXPECT_EQ(step, -4) << c.why;
    EXPECT_EQ(ScriptVars[0], 777) << c.why;
    EXPECT_EQ(battle->BattleNo, 33) << c.why;
    EXPECT_EQ(battle->Units[3].HP, 5) << c.why;
    EXPECT_EQ(battle->Tick, 0) << c.why;
  }
  // No file at all.
  std::filesystem::remove(file());
  int32_t step = 0;
  battle = std::make_unique<TKirobanto>(33);
  EXPECT_FALSE(battle->ReadBattleSlot(1, step));
  EXPECT_FALSE(battle->ResumeFromSlot(step));
}

// A started battle of the stage below, played a little and saved into slot 4.
class ResumeTest : public BattleSaveTest {
 protected:
  void SetUp() override {
    BattleSaveTest::SetUp();
    CompositionWriter c;
    c.object(4, 4, 9);
    c.player(6, 2, PlayerValue(0, 0)).player(6, 4, PlayerValue(1, 1));
    c.enemy(1, 2, EnemyValue(8, 8)).enemy(1, 4, EnemyValue(8, 9)).enemy(2, 3, EnemyValue(40, 10, 0, 0, true));
    c.enemy(3, 5, EnemyValue(20, 11, 0, 0, false, true));
    install(c);
    ASSERT_TRUE(load());
    battle->InitUnits();
    unit(0).HP = 61;
    unit(0).MP = 3;
    unit(0).Uses[1] = 7;
    unit(0).Poison = 12;
    unit(0).X = 5;  // walked one cell left
    unit(1).Paralysed = 1;
    unit(1).Lv = 9;
    unit(9).Present = 0;  // fallen
    unit(10).Barrier = 30;
    unit(11).Present = 1;  // joined
    unit(11).X = 7;
    unit(11).Y = 1;
    battle->Tick = 300;
    battle->PlayerTimeLine[300] = 0;
    battle->ScrollX = 1;
    battle->ScrollY = 2;
    battle->MusicNo = 3;
    saved_ = battle->Units[0].Stats();
    std::vector<uint8_t> image(21028, 0);
    PutHeader(image, 2, 12);
    battle->PutSaveBlock(image);
    writeSlot(4, image);
    for (TBattleUnit& u : battle->Units) block_.push_back(Bytes(u));
    battle.reset();
  }
  TStatRow saved_;
  std::vector<std::array<uint8_t, TBattleUnit::kPackedSize>> block_;
};

TEST_F(ResumeTest, AResumedBattleKeepsItsUnitsAndRebuildsTheRest) {
  battle = std::make_unique<TKirobanto>(32 + 4);
  int32_t step = 0;
  ASSERT_TRUE(battle->ResumeFromSlot(step));
  EXPECT_EQ(step, 12);
  EXPECT_EQ(battle->BattleNo, 1);
  EXPECT_EQ(battle->Tick, 300);
  EXPECT_EQ(battle->PlayerTimeLine[300], 0);
  EXPECT_EQ(battle->ScrollX, 1);
  EXPECT_EQ(battle->ScrollY, 0);
  EXPECT_EQ(battle->MusicNo, 3);
  EXPECT_EQ(battle->LastUnit, 11);
  EXPECT_EQ(battle->EnemyCount, 3);
  EXPECT_EQ(battle->Boss, 10);
  EXPECT_EQ(unit(0).Stats(), saved_);
  EXPECT_EQ(unit(0).HP, 61);
  EXPECT_EQ(unit(0).MP, 3);
  EXPECT_EQ(unit(0).Uses[1], 7);
  EXPECT_EQ(unit(0).Poison, 12);
  EXPECT_EQ(unit(1).Paralysed, 1);
  EXPECT_EQ(unit(1).Lv, 9);
  EXPECT_EQ(unit(10).Barrier, 30);
  // The records are the saved ones, but for the sprite entries rebuilt in this run.
  for (int32_t i = 0; i <= battle->LastUnit; ++i) {
    std::array<uint8_t, TBattleUnit::kPackedSize> want = block_[static_cast<size_t>(i)];
    const std::array<uint8_t, TBattleUnit::kPackedSize> got = Bytes(unit(i));
    std::copy(got.begin() + 12, got.begin() + 16, want.begin() + 12);
    EXPECT_EQ(got, want) << i;
  }
  EXPECT_EQ(unit(8).SpriteSlot, unit(9).SpriteSlot);
  EXPECT_EQ(battle->SpriteCache[static_cast<size_t>(unit(0).SpriteSlot)].Class, 0);
  EXPECT_FALSE(unit(8).Portrait->Empty());
  // The unit grid from the saved cells: heroes always, enemies while on the map.
  EXPECT_EQ(battle->UnitGrid.Get(5, 2), 0);
  EXPECT_EQ(battle->UnitGrid.Get(6, 2), kNoUnit);
  EXPECT_EQ(battle->UnitGrid.Get(6, 4), 1);
  EXPECT_EQ(battle->UnitGrid.Get(1, 2), 8);
  EXPECT_EQ(battle->UnitGrid.Get(1, 4), kNoUnit);  // fallen
  EXPECT_EQ(battle->UnitGrid.Get(7, 1), 11);
  EXPECT_EQ(battle->UnitGrid.Get(3, 5), kNoUnit);
  EXPECT_EQ(battle->ObjectGrid.Get(4, 4), 9);
  EXPECT_EQ(battle->CostGrid.Get(1, 1), 2);
  EXPECT_EQ(ScriptVars[1], 11 - 5);
}

TEST_F(ResumeTest, ASlotThatDoesNotFitTheStageIsRefused) {
  // A unit on the map saved outside it.
  std::vector<uint8_t> cell(4);
  Put32(cell, 0, StageTest::kW + 1);
  WriteFileAt(file(), cell.data(), 4, 4 * 200000 + 161328 + 149 * 8 + 16);
  battle = std::make_unique<TKirobanto>(36);
  int32_t step = 0;
  EXPECT_FALSE(battle->ResumeFromSlot(step));
  // The same off the map is left alone: the unit is not on it.
  cell[0] = 1;
  cell[1] = cell[2] = cell[3] = 0;
  WriteFileAt(file(), cell.data(), 4, 4 * 200000 + 161328 + 149 * 8 + 16);
  Put32(cell, 0, -40);
  WriteFileAt(file(), cell.data(), 4, 4 * 200000 + 161328 + 149 * 9 + 20);
  battle = std::make_unique<TKirobanto>(36);
  EXPECT_TRUE(battle->ResumeFromSlot(step));
  // A resume number outside 32..65, and a stage that is gone.
  battle = std::make_unique<TKirobanto>(66);
  EXPECT_FALSE(battle->ResumeFromSlot(step));
  install(Stage{});
  battle = std::make_unique<TKirobanto>(36);
  EXPECT_FALSE(battle->ResumeFromSlot(step));
}

// Every cell of the unit grid names a present unit that stands there, and every present unit
// stands in the grid on its cell; one line per break.
std::vector<std::string> GridBreaks(const TKirobanto& b) {
  std::vector<std::string> out;
  for (int32_t x = 0; x < b.UnitGrid.Width(); ++x)
    for (int32_t y = 0; y < b.UnitGrid.Height(); ++y) {
      const int32_t s = b.UnitGrid.Get(x, y);
      if (s == kNoUnit) continue;
      const TBattleUnit* u = b.Unit(s);
      if (!u || !u->Present || u->X != x || u->Y != y)
        out.push_back("(" + std::to_string(x) + ", " + std::to_string(y) + ") holds " + std::to_string(s));
    }
  for (int32_t s = 0; s < kUnitSlots; ++s) {
    const TBattleUnit& u = b.Units[static_cast<size_t>(s)];
    if (u.Present && b.UnitGrid.Get(u.X, u.Y) != s) out.push_back("unit " + std::to_string(s) + " not in the grid");
  }
  return out;
}

// Battle 1 as the story has it: hero 1 waits on the guest's cell until the guest leaves. Saved
// after play, a resume puts only the units on the map into the grid, wherever the waiting ones
// were written.
TEST_F(BattleSaveTest, AResumeGivesTheGridOnlyTheUnitsOnTheMap) {
  struct Case {
    const char* why;
    std::function<void(TKirobanto&)> play;
  };
  const Case cases[] = {
      {"hero 1 waits on the guest's cell", [](TKirobanto&) {}},
      {"hero 0 walked onto a cell where an absent enemy waits",
       [](TKirobanto& b) {
         b.UnitGrid.Set(b.Units[0].X, b.Units[0].Y, kNoUnit);
         b.Units[0].X = 10;
         b.Units[0].Y = 6;
       }},
      {"the guest left: its cell is empty but for waiting hero 1",
       [](TKirobanto& b) { b.RemoveUnit(5); }},
      {"an enemy fell where hero 2 then walked",
       [](TKirobanto& b) {
         b.RemoveUnit(8);
         b.UnitGrid.Set(b.Units[2].X, b.Units[2].Y, kNoUnit);
         b.Units[2].X = b.Units[8].X;
         b.Units[2].Y = b.Units[8].Y;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CompositionWriter w;
    // Hero 1's line comes first: a reader that writes it would hold the cell until the
    // guest's line comes, and keep it once the guest has gone.
    w.player(3, 3, PlayerValue(1, 1, 0, true)).player(3, 3, PlayerValue(5, 5));
    w.player(6, 2, PlayerValue(0, 0)).player(6, 5, PlayerValue(2, 2)).player(7, 5, PlayerValue(3, 3));
    w.enemy(10, 6, EnemyValue(8, 8, 0, 0, false, true)).enemy(11, 2, EnemyValue(9, 9));
    w.enemy(12, 7, EnemyValue(41, 10, 0, 0, true));
    install(w);
    ASSERT_TRUE(load());
    battle->InitUnits();
    c.play(*battle);
    std::vector<uint8_t> image(21028, 0);
    PutHeader(image, 2, 1);
    battle->PutSaveBlock(image);
    writeSlot(0, image);
    battle = std::make_unique<TKirobanto>(32);
    int32_t step = 0;
    ASSERT_TRUE(battle->ResumeFromSlot(step));
    EXPECT_EQ(GridBreaks(*battle), std::vector<std::string>{});
    EXPECT_EQ(unit(1).Present, 0);
    EXPECT_EQ(unit(1).Cell(), (TPoint{3, 3}));
  }
}

// A resume that is refused leaves the story, the party, the step and the battle object as they
// were: the stage is checked before anything of the slot is taken.
TEST_F(ResumeTest, ARefusedResumeChangesNothing) {
  struct Case {
    const char* why;
    std::function<void()> damage;
  };
  const auto saved = [this](int32_t slot, size_t offset, int32_t value) {
    std::vector<uint8_t> v(4);
    Put32(v, 0, value);
    WriteFileAt(file(), v.data(), 4, static_cast<int32_t>(4 * 200000 + 161328 + 149 * slot + offset));
  };
  const Case cases[] = {
      {"the stage's entries are gone", [this] { install(Stage{.map = std::nullopt, .attributes = std::nullopt}); }},
      {"the composition is gone", [this] { install(Stage{}); }},
      {"the map has become smaller than the view",
       [this] {
         CompositionWriter c;
         c.enemy(1, 2, EnemyValue(8, 8)).enemy(1, 4, EnemyValue(8, 9)).enemy(2, 3, EnemyValue(40, 10, 0, 0, true));
         Stage s;
         s.map = MapBmp(12 * kCellSize, 8 * kCellSize);
         s.attributes = testkit::AttributeFile(12, 8, DistinctWord);
         s.composition = c.bytes();
         install(s);
       }},
      {"the saved boss is no boss", [&] { saved(10, 140, kKindEnemy); }},
      {"a saved unit on the map stands outside it", [&] { saved(8, 16, StageTest::kW + 1); }},
  };
  for (const Case& c : cases) {
    SetUp();
    c.damage();
    for (int32_t i = 0; i < kScriptVarCount; ++i) ScriptVars[i] = 3 * i;
    for (int32_t i = 0; i < kStoryVarCount; ++i) StoryVars[i] = 7 * i;
    for (int32_t i = 0; i < kPartyStatusSize; ++i) PartyStatus[i] = static_cast<uint8_t>(i ^ 0x5A);
    battle = std::make_unique<TKirobanto>(32 + 4);
    int32_t step = 21;
    EXPECT_FALSE(battle->ResumeFromSlot(step)) << c.why;
    EXPECT_EQ(step, 21) << c.why;
    EXPECT_EQ(battle->BattleNo, 36) << c.why;
    EXPECT_EQ(battle->Tick, 0) << c.why;
    EXPECT_EQ(battle->LastUnit, 0) << c.why;
    EXPECT_EQ(unit(0).HP, 0) << c.why;
    EXPECT_EQ(battle->MapPicture, nullptr) << c.why;
    bool same = true;
    for (int32_t i = 0; i < kScriptVarCount; ++i) same = same && ScriptVars[i] == 3 * i;
    for (int32_t i = 0; i < kStoryVarCount; ++i) same = same && StoryVars[i] == 7 * i;
    for (int32_t i = 0; i < kPartyStatusSize; ++i) same = same && PartyStatus[i] == static_cast<uint8_t>(i ^ 0x5A);
    EXPECT_TRUE(same) << c.why;
    battle.reset();
    TearDown();
  }
}

}  // namespace
}  // namespace kiro::battletest
