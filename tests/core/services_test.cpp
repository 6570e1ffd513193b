/*
 * Pins down the exact results of the core arithmetic, rectangle, stack, byte-reading and
 * random-number helpers, edge values included. Several checks run a table of cases through one
 * helper. The random tests share one global generator, so they seed it first and do not depend on
 * the tests run before them. Randomize is also steered by environment variables, which its test
 * sets and then restores or removes before it ends.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "core/CommonEx.h"
#include "core/Random.h"
#include "testkit/HeadlessApp.h"

namespace kiro {
namespace {

TEST(StepClamp, ClampsOrWraps) {
  struct Case {
    int32_t v, delta, min, max;
    bool wrap;
    int32_t result;
  } cases[] = {
      {1, -1, 1, 9, true, 9},   {1, -1, 1, 9, false, 1},  {9, 1, 1, 9, true, 1},    {9, 1, 1, 9, false, 9},
      {5, 3, 1, 9, true, 8},    {5, 4, 1, 9, false, 9},   {5, -4, 1, 9, false, 1},  {5, 0, 1, 9, true, 5},
      {65535, 1, 0, 65535, true, 0},                      {0, 1, 0, 65535, true, 1},
      {3, -10, 0, 99, false, 0}, {95, 10, 0, 99, false, 99},
      // Far steps do not wrap round 32 bits into the wrong end.
      {INT_MAX, 1, -16777215, INT_MAX, false, INT_MAX},
      {16777215, INT_MAX, -16777215, 16777215, false, 16777215},
      {INT_MIN, -1, INT_MIN, 0, false, INT_MIN},
      {-16777215, INT_MIN, -16777215, 16777215, false, -16777215},
      {INT_MIN, -1, INT_MIN, 7, true, 7},
  };
  for (const Case& c : cases) {
    int32_t v = c.v;
    StepClamp(v, c.delta, c.min, c.max, c.wrap);
    EXPECT_EQ(v, c.result) << c.v << " + " << c.delta << " in " << c.min << ".." << c.max << " wrap " << c.wrap;
  }
}

// Each edge is halved as an unsigned number, then a pair of edges that has become equal is widened
// by one. So 4..5 halves to 2..2 and becomes 2..3, while -2 halves to INT_MAX. A right edge below
// the left stays as it is, and widening INT_MAX wraps to INT_MIN, as the last two cases show.
TEST(Rects, HalveRectIsAtLeastOnePixel) {
  struct Case {
    TRect in, out;
  } cases[] = {
      {{5, 5, 6, 6}, {2, 2, 3, 3}},         {{4, 4, 5, 5}, {2, 2, 3, 3}},
      {{0, 0, 0, 0}, {0, 0, 1, 1}},         {{0, 0, 640, 480}, {0, 0, 320, 240}},
      {{1, 3, 1, 3}, {0, 1, 1, 2}},         {{10, 20, 31, 41}, {5, 10, 15, 20}},
      {{-2, 0, 1, 1}, {INT_MAX, 0, 0, 1}},  // as unsigned values
      {{-1, -1, -1, -1}, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}},
  };
  for (const Case& c : cases) {
    TRect r = c.in, result;
    HalveRect(r, result);
    EXPECT_EQ(result, c.out) << c.in.Left << "," << c.in.Top << "," << c.in.Right << "," << c.in.Bottom;
    EXPECT_EQ(r, c.out) << "changed in place too";
  }
}

// Right and bottom edges are exclusive, so rectangles that share only an edge do not meet and (10,
// 5) lies outside 0..10. An empty intersection sets all four edges to 0 rather than leaving
// crossed ones behind.
TEST(Rects, IntersectAndContain) {
  struct Case {
    TRect a, b, out;
    bool nonEmpty;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, true},
      {{0, 0, 640, 480}, {-50, 10, 100, 900}, {0, 10, 100, 480}, true},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, false},  // touching is empty
      {{0, 0, 10, 10}, {3, 3, 3, 8}, {0, 0, 0, 0}, false},
      {{5, 5, 2, 2}, {0, 0, 10, 10}, {0, 0, 0, 0}, false},     // inverted is empty
  };
  for (const Case& c : cases) {
    TRect r = c.a;
    EXPECT_EQ(IntersectRectInPlace(r, c.b), c.nonEmpty);
    EXPECT_EQ(r, c.out);
  }
  const TRect r{0, 0, 10, 10};
  EXPECT_TRUE(PtInRectEx(r, {0, 0}));
  EXPECT_TRUE(PtInRectEx(r, {9, 9}));
  EXPECT_FALSE(PtInRectEx(r, {10, 5}));
  EXPECT_FALSE(PtInRectEx(r, {5, 10}));
  EXPECT_FALSE(PtInRectEx(r, {-1, 5}));

  EXPECT_EQ(AddRects({1, 2, 3, 4}, {10, 20, 30, 40}), (TRect{11, 22, 33, 44}));
  EXPECT_EQ(OffsetRectBy({1, 2, 3, 4}, -1, 5), (TRect{0, 7, 2, 9}));
  EXPECT_EQ(OffsetRectBy({INT_MAX, 0, 0, 0}, 1, 0).Left, INT_MIN) << "wraps, no overflow";
  EXPECT_EQ(PointAdd({1, 2}, {3, 4}), (TPoint{4, 6}));
  EXPECT_EQ(PointSub({1, 2}, {3, 5}), (TPoint{-2, -3}));
  EXPECT_EQ(PointOffset({1, 2}, 10, -10), (TPoint{11, -8}));
  EXPECT_EQ(ManhattanDistance({1, 1}, {4, -3}), 7);
  // Each axis spans 4294967295, so neither the differences nor their sum fit a signed 32-bit
  // result, which stops at INT_MAX.
  EXPECT_EQ(ManhattanDistance({INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}), INT_MAX);
  EXPECT_EQ(IfThenInt(true, 1, 2), 1);
  EXPECT_EQ(IfThenInt(false, 1, 2), 2);
}

// Error tells about the latest push, peek or pop: a failure sets it and the next success clears
// it. A refused push leaves the contents alone, so after Push(33) the count is still 2 with 22 on
// top. An empty stack yields 0, which could also be a stored value, so Error is what tells them
// apart.
TEST(IntStack, IsBounded) {
  TIntStack s(2);
  EXPECT_EQ(s.Capacity(), 2);
  EXPECT_EQ(s.Peek(), 0);
  EXPECT_TRUE(s.Error());
  EXPECT_TRUE(s.Push(11));
  EXPECT_FALSE(s.Error());
  EXPECT_TRUE(s.Push(22));
  EXPECT_FALSE(s.Push(33));
  EXPECT_TRUE(s.Error());
  EXPECT_EQ(s.Top(), 2);
  EXPECT_EQ(s.Peek(), 22);
  EXPECT_FALSE(s.Error());
  EXPECT_EQ(s.Pop(), 22);
  EXPECT_EQ(s.Pop(), 11);
  EXPECT_FALSE(s.Error());
  EXPECT_EQ(s.Pop(), 0);
  EXPECT_TRUE(s.Error());
  EXPECT_EQ(s.Top(), 0);

  TIntStack none(-5);
  EXPECT_EQ(none.Capacity(), 0);
  EXPECT_FALSE(none.Push(1));
  EXPECT_EQ(none.Pop(), 0);
  EXPECT_TRUE(none.Error());
}

TEST(Peek, LittleEndianAndSigned) {
  const uint8_t b[] = {0x01, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80};
  EXPECT_EQ(PeekByte(b, 1), 0x80);
  EXPECT_EQ(PeekWord(b, 0), static_cast<int16_t>(0x8001));
  EXPECT_EQ(PeekWord(b, 2), 0x7FFF);
  EXPECT_EQ(PeekDWord(b, 0), 0x7FFF8001);
  EXPECT_EQ(PeekDWord(b, 4), INT_MIN);
  EXPECT_EQ(PeekWord(b, 3), 0x007F) << "unaligned";
  EXPECT_EQ(PtrAdd(b, 5), b + 5);
}

// ---------------------------------------------------------------------------------------------
// The generator and the chance rolls.

TEST(Random, StaysInRange) {
  RandomSeed(1);
  for (int32_t n : {-5, 0}) EXPECT_EQ(Random(n), 0);
  EXPECT_EQ(Random(INT_MIN), 0);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(Random(1), 0);
  int32_t high = 0;
  for (int i = 0; i < 100000; ++i) {
    int32_t r = Random(INT_MAX);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, INT_MAX);
    high = std::max(high, r);
  }
  EXPECT_GT(high, INT_MAX / 2) << "the whole range is reached";
}

TEST(Random, IsEvenAcrossItsResults) {
  RandomSeed(2003);
  constexpr int kDraws = 700000;
  for (int32_t n : {2, 7, 100, 3}) {
    std::vector<int> count(static_cast<size_t>(n));
    for (int i = 0; i < kDraws; ++i) ++count[static_cast<size_t>(Random(n))];
    // Chi-square against the even spread, well inside what chance gives.
    double chi = 0, expect = static_cast<double>(kDraws) / n;
    for (int c : count) chi += (c - expect) * (c - expect) / expect;
    // For an even spread the statistic averages about n - 1, so the limit leaves wide room: 330
    // against 99 for n = 100.
    EXPECT_LT(chi, 3.0 * n + 30) << n;
  }
}

TEST(Random, ASeedRepeatsItsSequence) {
  std::vector<int32_t> a, b;
  RandomSeed(77);
  for (int i = 0; i < 64; ++i) a.push_back(Random(1000000));
  RandomSeed(77);
  for (int i = 0; i < 64; ++i) b.push_back(Random(1000000));
  EXPECT_EQ(a, b);
  RandomSeed(78);
  b.clear();
  for (int i = 0; i < 64; ++i) b.push_back(Random(1000000));
  EXPECT_NE(a, b);
  // Seed 0 is as good as any.
  RandomSeed(0);
  int32_t zeros = 0;
  for (int i = 0; i < 64; ++i) zeros += Random(1000000) == 0;
  EXPECT_LT(zeros, 3);
}

TEST(Random, RandomizeTakesTheSeedOnlyHeadless) {
  std::vector<int32_t> want, got;
  RandomSeed(4242);
  for (int i = 0; i < 16; ++i) want.push_back(Random(1 << 30));

  setenv("KIROBANTO_SEED", "4242", 1);
  {
    // The inner block destroys the application before the second half, which needs Randomize to
    // run with none alive.
    testkit::HeadlessApp h;
    Randomize();
    for (int i = 0; i < 16; ++i) got.push_back(Random(1 << 30));
    EXPECT_EQ(got, want);
  }
  // With no application, the backend is the one the environment names (SDL by default).
  const char* backend = std::getenv("KIROBANTO_BACKEND");
  // Copied because the setenv and unsetenv calls below may invalidate the pointer getenv returned;
  // after them, backend only tells set from unset.
  std::string saved = backend ? backend : "";
  unsetenv("KIROBANTO_BACKEND");
  Randomize();
  got.clear();
  for (int i = 0; i < 16; ++i) got.push_back(Random(1 << 30));
  EXPECT_NE(got, want);
  setenv("KIROBANTO_BACKEND", "headless", 1);
  Randomize();
  got.clear();
  for (int i = 0; i < 16; ++i) got.push_back(Random(1 << 30));
  EXPECT_EQ(got, want);
  if (backend)
    setenv("KIROBANTO_BACKEND", saved.c_str(), 1);
  else
    unsetenv("KIROBANTO_BACKEND");
  unsetenv("KIROBANTO_SEED");
}

// The share is the low byte plus one, in percent, capped at 100: 306 is 256 + 50 and so gives 51,
// while -1 has the low byte 255 and must hold on every draw.
TEST(Chance, HoldsAsOftenAsTheLowByteSays) {
  RandomSeed(5);
  struct Case {
    int32_t p;
    double percent;  // expected share of true
  } cases[] = {
      {0, 1}, {50, 51}, {99, 100}, {100, 100}, {256, 1}, {306, 51}, {-1, 100}, {8, 9},
  };
  constexpr int kDraws = 100000;
  for (const Case& c : cases) {
    int hits = 0;
    for (int i = 0; i < kDraws; ++i) hits += Chance(c.p);
    const double share = 100.0 * hits / kDraws;
    if (c.percent >= 100)
      EXPECT_EQ(hits, kDraws) << c.p;
    else
      EXPECT_NEAR(share, c.percent, c.percent < 5 ? 0.25 : 0.6) << c.p;
  }
}

}  // namespace
}  // namespace kiro
