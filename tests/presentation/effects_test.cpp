// The effect tables, the frame protocol, and the fades, cross-fades and dithers on a TBitmapX.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "platform/Region.h"
#include "presentation/T256Table.h"
#include "presentation/ZQGraphicBM/rows.h"
#include "presentation/ZQGraphicEx.h"
#include "tests/presentation/effects_fixture.h"

namespace kiro {
namespace {

using test::Coded;
using test::EffectTest;
using test::Pixels;
using test::Px;

// ---------------------------------------------------------------------------------------------
// Tables

TEST(EffectTables, FadeTablesFollowTheirFormula) {
  // Table k scales a byte by (k + 1) / 32 and rounds down.
  for (int k = 0; k < 32; ++k)
    for (int v = 0; v < 256; ++v) ASSERT_EQ(FadeTables[k][v], (v * (k + 1)) >> 5) << k << " " << v;
  // With k = 0 a byte is divided by 32, so 255 gives 7 and 31 already falls to 0. Table 15
  // multiplies by 16 / 32, taking 200 to 100, and table 31 multiplies by 32 / 32, which makes it
  // the identity.
  EXPECT_EQ(FadeTables[0][255], 7);
  EXPECT_EQ(FadeTables[0][31], 0);
  EXPECT_EQ(FadeTables[15][200], 100);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(FadeTables[31][v], v);
}

// The frame kernels compute what the tables give, for every byte (and pair of bytes) and
// every table, in both builds (baseline and AVX2, when the processor has it).
class FadeKernels : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // Saved before the skips below: gtest calls TearDown even when SetUp skips, and TearDown would
    // otherwise write the default false into the global switch.
    saved_ = blit::gAvx2;
#if defined(__x86_64__)
    if (GetParam() && !__builtin_cpu_supports("avx2")) GTEST_SKIP() << "the processor has no AVX2";
#else
    if (GetParam()) GTEST_SKIP() << "no AVX2 build here";
#endif
    blit::gAvx2 = GetParam();
  }
  // The switch is global, so leaving a forced build in place would change which kernels later
  // tests run.
  void TearDown() override { blit::gAvx2 = saved_; }

 private:
  bool saved_ = false;
};
INSTANTIATE_TEST_SUITE_P(Builds, FadeKernels, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Avx2" : "Baseline"; });

// 65536 is not a multiple of 3, so the width is 21845 + 1 pixels, or 65538 bytes. The two spare
// bytes wrap round to the first pairs and are not compared. Byte 0x1234, for example, fades from
// old 0x12 to new 0x34.
TEST_P(FadeKernels, AgreeWithTheTables) {
  // One row holding every old and new byte pair: byte i is old i >> 8 and new i & 255.
  constexpr int32_t kW = 65536 / 3 + 1;
  auto old = TBitmapX::CreateSize(kW, 1, 0xFFFFFF), now = TBitmapX::CreateSize(kW, 1, 0xFFFFFF);
  auto out = TBitmapX::CreateSize(kW, 1, 0xFFFFFF);
  for (int32_t i = 0; i < 3 * kW; ++i) {
    old->GetRow(0)[i] = static_cast<uint8_t>((i & 0xFFFF) >> 8);
    now->GetRow(0)[i] = static_cast<uint8_t>(i);
  }
  for (int32_t k = 0; k < 32; ++k) {
    const uint8_t* T = FadeTables[k].data();
    fx::FadeBytes(out->View(), now->ReadView(), k);
    // The new row counts 0 to 255 from its start, so its first 256 bytes already hold every input
    // of a fade that reads only one picture.
    for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(out->GetRow(0)[i], T[i]) << "fade, table " << k;
    fx::FadeBytesToWhite(out->View(), now->ReadView(), k);
    // Fading to white is the fade to black mirrored: the distance from white, 255 - i, is what the
    // table scales.
    for (int32_t i = 0; i < 256; ++i) ASSERT_EQ(out->GetRow(0)[i], 255 - T[255 - i]) << "to white, table " << k;
    fx::CrossFadeBytes(out->View(), old->ReadView(), now->ReadView(), k);
    for (int32_t i = 0; i < 65536; ++i) {
      // The tables take only 0 to 255, so the size of the difference is looked up and its sign
      // applied afterwards. Rounding therefore leans toward the old byte both ways: with table 15,
      // 100 to 68 gives 100 - T[32] = 84, and 68 to 100 gives 68 + 16 = 84.
      const int o = i >> 8, n = i & 255, d = n - o;
      ASSERT_EQ(out->GetRow(0)[i], d >= 0 ? o + T[d] : o - T[-d]) << "cross-fade, table " << k << " from " << o
                                                                   << " to " << n;
    }
  }
}

// Row s holds the fade tables for s + 1 frames, spread evenly between nothing and the full
// picture. In row 8 the ideal for entry 4 is 31 * 5 / 10 = 15.5, stored as 16. The entries stop at
// 30 because table 31 is the identity, and a frame using it would already be the finished picture.
TEST(EffectTables, FadeStepRowsAscendNearTheirIdealAndNeverReachTheIdentity) {
  EXPECT_EQ(FadeStepTable[0][0], 16);
  for (int i = 0; i <= 30; ++i) EXPECT_EQ(FadeStepTable[30][i], i);
  const int32_t row8[] = {3, 6, 9, 12, 16, 19, 22, 25, 28};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(FadeStepTable[8][i], row8[i]);
  for (int s = 0; s <= 30; ++s) {
    for (int i = 0; i <= s; ++i) {
      EXPECT_GE(FadeStepTable[s][i], 0);
      EXPECT_LE(FadeStepTable[s][i], 30) << "row " << s;
      if (i > 0) {
        EXPECT_GT(FadeStepTable[s][i], FadeStepTable[s][i - 1]) << "row " << s;
      }
      EXPECT_NEAR(FadeStepTable[s][i], 31.0 * (i + 1) / (s + 2), 2.0) << "row " << s << " entry " << i;
    }
    // The entries past a row's own frames are zero, which is also a valid table number, so a
    // reader must stop at entry s.
    for (int i = s + 1; i <= 30; ++i) EXPECT_EQ(FadeStepTable[s][i], 0) << "row " << s;
  }
}

// A schedule splits the sixteen cells of a 4 by 4 mask over its steps. If a cell were missed, its
// pixels would keep the old picture after the last step; a cell turned twice would be drawn again
// for nothing.
TEST(EffectTables, EveryDitherCellTurnsOncePerSchedule) {
  // The row patterns a mask may use: empty, one cell, or two cells with a gap of one between them.
  // Adjacent pairs and rows of three or four cells are not among them.
  const std::set<std::vector<uint8_t>> rows = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                                               {0, 0, 0, 1}, {1, 0, 1, 0}, {0, 1, 0, 1}};
  for (int sched = 0; sched < 2; ++sched) {
    const TDitherSchedule& d = DitherMasks[sched];
    EXPECT_EQ(d.Steps, sched == 0 ? 8 : 16);
    int turned[4][4] = {};
    for (int s = 0; s < d.Steps; ++s) {
      int perStep = 0;
      for (int r = 0; r < 4; ++r) {
        EXPECT_TRUE(rows.count(std::vector<uint8_t>(d.Masks[s][r], d.Masks[s][r] + 4))) << s << " " << r;
        for (int c = 0; c < 4; ++c) {
          turned[r][c] += d.Masks[s][r][c];
          perStep += d.Masks[s][r][c];
        }
      }
      // Eight steps turn two cells each and sixteen steps turn one, so every step changes the same
      // share of the picture.
      EXPECT_EQ(perStep, 16 / d.Steps);
    }
    for (auto& r : turned)
      for (int n : r) EXPECT_EQ(n, 1);
  }
  // Step 0 of the sixteen turns the top-left pixel only; the schedule follows Param.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(DitherMasks[1].Masks[0][r][c], r == 0 && c == 0);
  // The switch from eight to sixteen steps lies between Param 8 and 9, and a negative Param still
  // gets a whole schedule.
  EXPECT_EQ(DitherScheduleFor(8).Steps, 8);
  EXPECT_EQ(DitherScheduleFor(9).Steps, 16);
  EXPECT_EQ(DitherScheduleFor(-5).Steps, 8);
}

// A full circle is 256 entries and 1.0 is stored as 256, so entry 64, a quarter turn, is exactly
// 256. Entry 2 is 256 * sin(2 * pi * 2 / 256), about 12.56, which rounds to 13.
TEST(EffectTables, SineAndCosineRoundLikeLibm) {
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(SineTable[i], std::lround(256 * std::sin(2 * M_PI * i / 256))) << i;
    EXPECT_EQ(CosineTable[i], std::lround(256 * std::cos(2 * M_PI * i / 256))) << i;
  }
  EXPECT_EQ(SineTable[64], 256);
  EXPECT_EQ(SineTable[192], -256);
  EXPECT_EQ(SineTable[2], 13);
  EXPECT_EQ(CosineTable[128], -256);
}

TEST(EffectTables, ShardScaling) {
  std::array<TPoint, 6> p;
  // The result is the number of corners filled in. The array has room for six, and the entry past
  // this shard's five must read as the origin.
  ASSERT_EQ(ScaleShard(3, 0, 0, 320, 240, p), 5);
  const TPoint want[] = {{237, 0}, {320, 0}, {320, 56}, {245, 85}, {207, 29}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p[i], want[i]) << i;
  EXPECT_EQ(p[5], (TPoint{0, 0}));
  // A shard number outside 0 to 15 gives no corners instead of reading past the table.
  EXPECT_EQ(ScaleShard(16, 0, 0, 640, 480, p), 0);
  EXPECT_EQ(ScaleShard(-1, 0, 0, 640, 480, p), 0);
  // A float factor of 136 / 480 falls short of the far edge: read literally, row 135 would be
  // left out. The far edge maps exactly.
  const float fy = 136.0f / 480.0f;
  EXPECT_EQ(static_cast<int32_t>(480.0 * static_cast<double>(fy)), 135);
  // Offsets are added after scaling, so the far corner is (10 + 640, 20 + 136) = (650, 156).
  ASSERT_EQ(ScaleShard(5, 10, 20, 640, 136, p), 5);
  EXPECT_EQ(p[2], (TPoint{650, 156}));
  // Coordinates far out do not wrap.
  ScaleShard(3, INT_MAX, INT_MAX, 640, 480, p);
  // Corner 1 of shard 3 lies on the right edge, so adding the width to INT_MAX has to stop at the
  // limit; a wrapped sum would land far to the left.
  EXPECT_EQ(p[1].X, INT_MAX);
}

// Every pixel of the rectangle lies in at least one scaled shard.
void expectShardsCover(int32_t w, int32_t h) {
  Region all;
  for (int s = 0; s < 16; ++s) {
    std::array<TPoint, 6> p;
    const int32_t n = ScaleShard(s, 3, 5, w, h, p);
    all = all.united(Region::polygon(std::span<const TPoint>(p.data(), static_cast<size_t>(n)), Region::FillRule::Winding));
  }
  // Shards may overlap or reach outside, so their union is first cut to the rectangle. The cut
  // result equals the rectangle only if no pixel is missing, and one gap at a rounded joint is
  // enough to fail.
  EXPECT_EQ(all.intersected(Region::rect(TRect{3, 5, 3 + w, 5 + h})), Region::rect(TRect{3, 5, 3 + w, 5 + h}))
      << w << "x" << h;
}

// The odd sizes, and those one short of and one past 640, make shared corners round unevenly,
// which is where gaps between neighbouring shards would show.
TEST(EffectTables, SixteenShardsCoverTheirRectangle) {
  expectShardsCover(640, 480);
  expectShardsCover(640, 136);
  for (int32_t w : {17, 19, 100, 321, 639, 641, 1000})
    for (int32_t h : {17, 34, 136, 479}) expectShardsCover(w, h);
}

// ---------------------------------------------------------------------------------------------
// The frame protocol

TEST_F(EffectTest, AFadeWipeShowsItsScheduleBrightestFirstThenBlack) {
  makeSurface(640, 480);
  control->keepPixels = true;
  const std::vector<uint8_t> before = Pixels(*surface);
  // The initialisers run from left to right: tick itself moves the virtual clock, so t1 has to be
  // read after it to mark the start of the wipe.
  const uint64_t t0 = app.now(), frame = tick(20), t1 = app.now();
  surface->Wipe(1, 8, 20, 0, control.get());
  ASSERT_EQ(control->shots.size(), 10u);
  // Row 8 of FadeStepTable read from its end, since a wipe goes from bright to dark. The first
  // frame uses table 28 and keeps 29 / 32 of each byte.
  const int tables[] = {28, 25, 22, 19, 16, 12, 9, 6, 3};
  for (size_t f = 0; f < 9; ++f) {
    EXPECT_EQ(control->shots[f].at, t1 + frame * f) << f;
    const std::vector<uint8_t>& got = control->shots[f].pixels;
    // Sampling keeps the test quick. The stride of 997 is not a multiple of 3, so the samples move
    // through all three colour channels.
    for (size_t i = 0; i < before.size(); i += 997)
      ASSERT_EQ(got[i], (before[i] * (tables[f] + 1)) >> 5) << "frame " << f << " byte " << i;
  }
  EXPECT_EQ(control->shots[9].at, t1 + 10 * frame);  // one frame time more, then black
  EXPECT_GT(frame, 19u);
  (void)t0;
  for (uint8_t b : Pixels(*surface)) ASSERT_EQ(b, 0);
}

TEST_F(EffectTest, AllNineSlotsTakenMeansUnpacedFrames) {
  makeSurface(64, 32);
  // The fixture has reset the timers, so nine starts succeed and use up the slots. The long
  // durations keep them taken while the effect runs.
  for (int i = 0; i < 9; ++i) ASSERT_GE(StartTimer(100000), 0);
  const uint64_t t0 = app.now();
  auto src = Coded(64, 32, 1);
  surface->RevealCrossFade(0, 0, *src, 10, 50, control.get());
  // Param 10 gives eleven blended frames and the closing picture, twelve repaints, the same count
  // as with a timer. Only the pacing is lost.
  EXPECT_EQ(control->shots.size(), 12u);
  // Each frame still pumps once.
  EXPECT_LE(app.now() - t0, 12 * tick(0) + 2);
  EXPECT_EQ(Pixels(*surface), Pixels(*src));
}

TEST_F(EffectTest, FlagEightMakesFramesInstant) {
  makeSurface(64, 32);
  // Without this flag Param 12 would show thirteen darkened frames before the picture, each with
  // its wait.
  GameFlags->SetOn(gf::EffectsInstant);
  auto src = Coded(64, 32, 1);
  const uint64_t t0 = app.now();
  surface->RevealFadeFromBlack(0, 0, *src, 12, 50, control.get());
  // Param 0 under flag 8: one frame, then the picture, no time spent.
  EXPECT_EQ(control->shots.size(), 2u);
  EXPECT_LT(app.now(), t0 + 5);
  EXPECT_EQ(Pixels(*surface), Pixels(*src));
}

// Both flags are needed here: one permits the cut and the other is the held button. Param 30 would
// otherwise take 32 repaints. The effect uses up the permission and reports the cut through
// CutShort.
TEST_F(EffectTest, ACutShortEndsTheEffectAndSetsFlagTwenty) {
  makeSurface(64, 32);
  auto src = Coded(64, 32, 1);
  GameFlags->SetOn(gf::AbortAllowed);
  GameFlags->SetOn(gf::LeftDown);
  const uint64_t frame = tick(40), t0 = app.now();
  surface->RevealFadeFromBlack(0, 0, *src, 30, 40, control.get());
  EXPECT_TRUE(GameFlags->Get(gf::CutShort));
  EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed));
  // The end state at once, then the closing wait and draw.
  ASSERT_EQ(control->shots.size(), 2u);
  EXPECT_LE(control->shots[0].at, t0 + 1);  // the test pumps once
  EXPECT_EQ(control->shots[1].at, control->shots[0].at + frame);
  EXPECT_EQ(Pixels(*surface), Pixels(*src));
}

// No button is down, so the effect runs to its end. The permission must still be withdrawn, or a
// later effect that was not meant to be cut could be.
TEST_F(EffectTest, APermissionToCutShortCoversOneEffect) {
  makeSurface(64, 32);
  auto src = Coded(64, 32, 1);
  GameFlags->SetOn(gf::AbortAllowed);
  surface->RevealCrossFade(0, 0, *src, 3, 10, control.get());
  EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed));
  EXPECT_FALSE(GameFlags->Get(gf::CutShort));
}

TEST_F(EffectTest, AnExceptionInsideAFrameStillClearsFlagNineteen) {
  makeSurface(64, 32);
  auto src = Coded(64, 32, 1);
  for (int style : {4, 6, 22, 23}) {
    GameFlags->SetOn(gf::AbortAllowed);
    // throwAt is compared with the number of shots taken, so the list is emptied for each style.
    // The first repaint then succeeds and the second throws, in the middle of the effect.
    control->shots.clear();
    control->throwAt = 1;
    EXPECT_THROW(surface->RevealRect(0, 0, src->BoundsRect(), *src, static_cast<uint8_t>(style), 20, 10, control.get()),
                 std::runtime_error)
        << style;
    EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed)) << style;
    // The frame's timer must be given back as the exception unwinds; slots left running would
    // leave later effects without one, and so unpaced.
    for (int i = 0; i < kFrameTimer; ++i) EXPECT_FALSE(TimerRunning(i)) << style;
  }
  for (int style : {1, 3, 5, 7, 12, 15, 16, 17}) {
    GameFlags->SetOn(gf::AbortAllowed);
    control->shots.clear();
    control->throwAt = 1;
    EXPECT_THROW(surface->WipeRect(surface->BoundsRect(), static_cast<uint8_t>(style), 8, 10, 0, control.get()),
                 std::runtime_error)
        << style;
    EXPECT_FALSE(GameFlags->Get(gf::AbortAllowed)) << style;
  }
}

// ---------------------------------------------------------------------------------------------
// Fades, cross-fades and dithers on a TBitmapX

// Frame counts, the time between frames and the closing draw, per routine.
struct RevealCase {
  const char* name;
  uint8_t style;
  int32_t param, wait;
  // Repaints the control receives, counting the closing picture if there is one.
  size_t repaints;
  uint64_t waits;  // frame waits, the closing one included
  bool closing;    // the picture comes after the last frame's wait and a closing one
};

class RevealPolicy : public EffectTest, public ::testing::WithParamInterface<RevealCase> {};

// Times are counted in measured frame waits, not in milliseconds. For Param 4 with a closing draw,
// the five frames show at 0 to 4, the wait of the last ends at 5, the closing wait ends at 6 and
// the picture appears then. Without a closing draw, the last frame's own wait ends the effect.
TEST_P(RevealPolicy, FramesWaitsAndRepaints) {
  const RevealCase& c = GetParam();
  makeSurface(40, 24);
  auto src = Coded(40, 24, 1);
  const uint64_t frame = tick(c.wait), t0 = app.now();
  surface->RevealRect(0, 0, src->BoundsRect(), *src, c.style, c.param, c.wait, control.get());
  EXPECT_EQ(control->shots.size(), c.repaints);
  EXPECT_EQ(app.now() - t0, c.waits * frame);
  for (size_t i = 1; i < control->shots.size(); ++i) {
    const bool last = i + 1 == control->shots.size();
    EXPECT_EQ(control->shots[i].at - control->shots[i - 1].at, (last && c.closing ? 2 : 1) * frame) << i;
  }
}

// gtest finds this by argument-dependent lookup, so a failing case is reported by name and not as
// raw bytes.
void PrintTo(const RevealCase& c, std::ostream* os) { *os << c.name; }
// Out-of-range Params are clamped: -3 behaves as 0 and gives 2 repaints, 99 as 30 and gives 32. A
// partial blend stops at level Param * 31 / 100, so 50 gives 15: eight even levels and then 15,
// nine frames. The names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Styles, RevealPolicy,
    ::testing::Values(
        // S + 1 darkened frames, one frame time more, then the picture.
        RevealCase{"FadeParam4", 4, 4, 10, 6, 6, true}, RevealCase{"FadeParam0", 4, 0, 10, 2, 2, true},
        RevealCase{"FadeParamNegative", 4, -3, 10, 2, 2, true}, RevealCase{"FadeParam99", 4, 99, 10, 32, 32, true},
        RevealCase{"CrossFade30", 22, 30, 20, 32, 32, true}, RevealCase{"CrossFade0", 22, 0, 20, 2, 2, true},
        // No closing draw: 8 or 16 steps.
        RevealCase{"Dither8", 6, 8, 10, 8, 8, false}, RevealCase{"Dither9", 6, 9, 10, 16, 16, false},
        // Levels 0, 2, ..., 14 and 15; with no wait, level F only; below 3 nothing.
        RevealCase{"Partial50", 23, 50, 10, 9, 9, false}, RevealCase{"Partial50NoWait", 23, 50, 0, 1, 1, false},
        RevealCase{"Partial3", 23, 3, 10, 1, 1, false}, RevealCase{"Partial2", 23, 2, 10, 0, 0, false},
        RevealCase{"Partial100", 23, 100, 10, 32, 32, true},
        // Plain draws: style 0 draws and waits once, larger styles too.
        RevealCase{"PlainTimed", 0, 1, 30, 1, 1, false}, RevealCase{"Above37", 200, 1, 30, 1, 1, false},
        RevealCase{"XorTimedPlain", 2, 1, 30, 1, 1, false}),
    [](const ::testing::TestParamInfo<RevealCase>& i) { return std::string(i.param.name); });

// The single entry of step row 0 is table 16, so the only darkened frame keeps 17 / 32 of each
// byte. The picture's pixel (x, y) sits at (x + 5, y + 3) in the 48-pixel-wide surface.
TEST_F(EffectTest, FadeFromBlackStartsNearHalfBrightnessAtParamZero) {
  makeSurface(48, 20);
  control->keepPixels = true;
  auto src = Coded(30, 10, 2);
  surface->RevealFadeFromBlack(5, 3, *src, 0, 10, control.get());
  ASSERT_EQ(control->shots.size(), 2u);
  const std::vector<uint8_t>& f0 = control->shots[0].pixels;
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 30; ++x)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(f0[3 * ((y + 3) * 48 + x + 5) + k], (src->GetRow(y)[3 * x + k] * 17) >> 5) << x << "," << y;
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 30; ++x) ASSERT_EQ(Px(*surface, x + 5, y + 3), Px(*src, x, y));
}

// Equal seeds make equal pictures, so each difference is 0 and every table maps 0 to 0. Any
// rounding drift would change a frame's checksum.
TEST_F(EffectTest, CrossFadeOverAnIdenticalBackgroundChangesNothing) {
  makeSurface(32, 16, 3);
  auto src = Coded(32, 16, 3);
  const uint64_t sum = fx::Checksum(surface->View());
  surface->RevealCrossFade(0, 0, *src, 6, 5, control.get());
  for (auto& s : control->shots) EXPECT_EQ(s.sum, sum);
}

// o + (n - o) * (k + 1) div 32, truncated toward zero.
uint8_t Mix(int o, int n, int k) { return static_cast<uint8_t>(o + (n - o) * (k + 1) / 32); }

TEST_F(EffectTest, PartialCrossFadeStopsAtItsLevelAndNeverReachesThePictureBelow100) {
  for (int32_t param : {50, 99}) {
    makeSurface(32, 16, 3);
    auto before = Coded(32, 16, 3);
    auto src = Coded(32, 16, 40);
    surface->RevealCrossFadePartial(0, 0, *src, param, 5, true, control.get());
    // Param 50 stops at level 15, half way, and 99 at level 30, which is 31 / 32 of the way. Only
    // level 31 would be the picture itself.
    const int f = param * 31 / 100;
    bool differs = false;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 96; ++x) {
        const uint8_t o = before->GetRow(y)[x], n = src->GetRow(y)[x], got = surface->GetRow(y)[x];
        ASSERT_EQ(got, Mix(o, n, f)) << param << " " << x << "," << y;
        differs = differs || got != n;
      }
    EXPECT_TRUE(differs) << param;
  }
  // A Param that a product would overflow: the whole cross-fade, ending with the picture.
  makeSurface(32, 16, 3);
  auto src = Coded(32, 16, 40);
  surface->RevealCrossFadePartial(0, 0, *src, INT_MAX, 0, true, control.get());
  EXPECT_EQ(Pixels(*surface), Pixels(*src));
}

TEST_F(EffectTest, PartialCrossFadeRunsWithoutAControlAndShowsNothing) {
  makeSurface(32, 16, 3);
  auto src = Coded(32, 16, 40);
  const uint64_t t0 = app.now();
  surface->RevealCrossFadePartial(0, 0, *src, 50, 10, true, nullptr);
  // The blend's result stays on the surface, so it still runs its nine levels, 0 to 14 by twos and
  // then 15, and waits after each.
  EXPECT_GE(app.now() - t0, 9 * 10u);
  // The first byte goes from 3 to 40 at level 15: 3 + 37 * 16 / 32 = 21, rounded down.
  EXPECT_EQ(surface->GetRow(0)[0], Mix(3, 40, 15));
}

TEST_F(EffectTest, DitherStepsTurnTheirCellsFromThePicturesTopRow) {
  // Width 6: each row starts at mask column 2, so step 0 of 16 turns pixel 2 of rows 0 and 4.
  makeSurface(20, 12);
  control->keepPixels = true;
  auto src = Coded(6, 8, 90);
  const std::vector<uint8_t> bg = Pixels(*surface);
  surface->RevealDither(3, 1, *src, 9, 10, control.get());
  ASSERT_EQ(control->shots.size(), 16u);
  const std::vector<uint8_t>& f0 = control->shots[0].pixels;
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      // With rows starting at mask column 2, pixel x uses column (x + 2) mod 4. Column 0 is
      // reached at x = 2 and next at x = 6, which is already past the six-pixel row. Mask rows
      // repeat every four, hence picture rows 0 and 4.
      const bool turned = x - 3 == 2 && (y - 1 == 0 || y - 1 == 4);
      const size_t at = 3 * static_cast<size_t>(y * 20 + x);
      // Packed in the same byte order as Px, lowest byte first, so the two can be compared
      // directly.
      const uint32_t got = f0[at] | f0[at + 1] << 8 | f0[at + 2] << 16;
      const uint32_t old = bg[at] | bg[at + 1] << 8 | bg[at + 2] << 16;
      EXPECT_EQ(got, turned ? Px(*src, x - 3, y - 1) : old) << x << "," << y;
    }
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(Px(*surface, x + 3, y + 1), Px(*src, x, y));

  // Partly off the surface the part on it keeps its counts: at (-1, -4), picture pixel (2, 4)
  // lands on (1, 0) and is the only one of step 0 that shows.
  makeSurface(20, 12);
  control->keepPixels = true;
  const std::vector<uint8_t> bg2 = Pixels(*surface);
  surface->RevealDither(-1, -4, *src, 9, 10, control.get());
  ASSERT_EQ(control->shots.size(), 16u);
  const std::vector<uint8_t>& g0 = control->shots[0].pixels;
  for (int32_t y = 0; y < 12; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const size_t at = 3 * static_cast<size_t>(y * 20 + x);
      const uint32_t got = g0[at] | g0[at + 1] << 8 | g0[at + 2] << 16;
      const uint32_t old = bg2[at] | bg2[at + 1] << 8 | bg2[at + 2] << 16;
      EXPECT_EQ(got, x == 1 && y == 0 ? Px(*src, 2, 4) : old) << x << "," << y;
    }
}

// With nobody to show frames to, these styles skip the waits as well, unlike the partial blend.
// The pixel checked is the picture's last, (29, 9), so a draw that stopped early would fail.
TEST_F(EffectTest, WithoutAControlFadesAndDithersDrawThePictureAtOnce) {
  auto src = Coded(30, 10, 2);
  for (int style : {4, 6, 22}) {
    makeSurface(40, 20);
    const uint64_t t0 = app.now();
    surface->RevealRect(4, 2, src->BoundsRect(), *src, static_cast<uint8_t>(style), 10, 50, nullptr);
    EXPECT_EQ(app.now(), t0) << style;
    EXPECT_EQ(Px(*surface, 4 + 29, 2 + 9), Px(*src, 29, 9)) << style;
  }
}

TEST_F(EffectTest, AnEmptySourceTakesTheFramesTimeDrawingNothing) {
  makeSurface(20, 10);
  const std::vector<uint8_t> before = Pixels(*surface);
  TBitmapX empty;
  const uint64_t frame = tick(10), t0 = app.now();
  surface->RevealCrossFade(0, 0, empty, 3, 10, control.get());
  surface->RevealDither(0, 0, empty, 3, 10, control.get());
  // The cross-fade with Param 3 takes four frame waits and a closing one, and the dither takes
  // eight, thirteen in all. An empty picture must not shorten the timing.
  EXPECT_EQ(app.now() - t0, (4 + 1 + 8) * frame);
  EXPECT_EQ(Pixels(*surface), before);
}

TEST_F(EffectTest, PicturesPartlyOffTheSurfaceAreCut) {
  // The extreme positions would overflow if the picture's width or height were simply added to
  // them. This loop checks only that every style gets through; the pixels are compared below.
  for (TPoint at : {TPoint{-10, -5}, TPoint{35, 15}, TPoint{INT_MIN, INT_MAX}, TPoint{INT_MAX, 0}}) {
    makeSurface(40, 20);
    auto src = Coded(16, 8, 2);
    for (int style : {4, 6, 22, 23}) surface->RevealRect(at.X, at.Y, src->BoundsRect(), *src, static_cast<uint8_t>(style), 2, 0, control.get());
  }
  makeSurface(40, 20);
  auto src = Coded(16, 8, 2);
  surface->RevealCrossFade(-10, -5, *src, 2, 0, control.get());
  // At (-10, -5) the first ten columns and five rows are cut, so picture pixel (10, 5) lands on
  // the corner and the last one, (15, 7), on (5, 2).
  EXPECT_EQ(Px(*surface, 0, 0), Px(*src, 10, 5));
  EXPECT_EQ(Px(*surface, 5, 2), Px(*src, 15, 7));
}

}  // namespace
}  // namespace kiro
