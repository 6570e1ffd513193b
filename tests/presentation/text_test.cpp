// The text renderer: layout, '@' codes, pacing, page and click waits, messages, and the faults
// it must not have.
#include <functional>
#include <set>

#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/Messages.h"
#include "core/Random.h"
#include "tests/presentation/font_fixture.h"
#include "testkit/BmpWriter.h"
#include "testkit/HeadlessApp.h"
#include "testkit/NafWriter.h"

namespace kiro {
namespace {

using fonttest::Bytes;
using fonttest::LoadFont;
using fonttest::Rgb;
using fonttest::Surface;
using Points = std::vector<TPoint>;

constexpr TColor kWhite = 0xFFFFFF;

std::string Sj(const char* utf8) { return ToCp932(utf8); }

struct Msg {
  uint32_t msg;
  intptr_t wParam, lParam;
  friend bool operator==(const Msg&, const Msg&) = default;
};

// The main window as the renderer meets it: mouse and keys reach the flags; a page wait is
// answered by setting flag 12 (at once, or later from the clock); an effect request clears
// its channel's pending mark, as the shell's handler does.
class Harness : public testkit::InputHandler {
 public:
  intptr_t message(uint32_t msg, intptr_t wParam, intptr_t lParam) override {
    log.push_back(Msg{msg, wParam, lParam});
    if (onMessage) onMessage(msg);
    if (msg == UM_TEXT_PAGE_WAIT) {
      if (onPageWait) onPageWait();
      if (answerAfter == 0)
        GameFlags->SetOn(gf::PageWaitDone);
      else
        backend->taskAt(backend->millis() + answerAfter, [] { GameFlags->SetOn(gf::PageWaitDone); });
    } else if (msg == UM_PLAY_SE) {
      if (lParam < 0) {
        for (int32_t c = 1; c < kSEChannels; ++c) SEPending[c] = false;
      } else if (lParam < kSEChannels) {
        played.push_back(SENames[lParam]);
        SEPending[lParam] = false;
      }
    }
    return 0;
  }
  std::vector<Msg> of(uint32_t msg) const {
    std::vector<Msg> out;
    for (const Msg& m : log)
      if (m.msg == msg) out.push_back(m);
    return out;
  }

  HeadlessBackend* backend = nullptr;
  std::vector<Msg> log;
  std::vector<std::string> played;
  std::function<void()> onPageWait;
  std::function<void(uint32_t)> onMessage;
  uint64_t answerAfter = 0;
};

struct Repaints : Control {
  void Repaint() override { ++count; }
  int count = 0;
};

// Top-left corners of the marks on a black picture: non-black pixels whose left and upper
// neighbours are black. The dot font leaves one per character at its pen position, at every
// size.
Points Corners(const PixelView& v) {
  auto lit = [&v](int32_t x, int32_t y) {
    if (x < 0 || y < 0) return false;
    const uint8_t* p = v.row(y) + 3 * x;
    return (p[0] | p[1] | p[2]) != 0;
  };
  Points out;
  for (int32_t y = 0; y < v.height; ++y)
    for (int32_t x = 0; x < v.width; ++x)
      if (lit(x, y) && !lit(x - 1, y) && !lit(x, y - 1)) out.push_back(TPoint{x, y});
  return out;
}

class Text : public ::testing::Test {
 protected:
  static constexpr int32_t L = 100, T = 50;

  Text() {
    harness_.backend = &app_.backend();
    app_.setHandler(&harness_);
    for (int32_t c = 0; c < kSEChannels; ++c) {
      SENames[c].clear();
      SEPending[c] = false;
    }
    RandomSeed(11);
  }
  ~Text() override { app_.setHandler(nullptr); }

  TFONT24& dotFont() {
    if (!dot_) dot_ = LoadFont(testkit::DotFont());
    return *dot_;
  }
  TFONT24& indexFont() {
    if (!index_) index_ = LoadFont(testkit::IndexFont());
    return *index_;
  }
  static TRect area(int32_t w, int32_t h) { return TRect{L, T, L + w, T + h}; }

  // Steps the text to its end; the marks of every page, each page cleared when the reader is
  // waited for.
  std::vector<Points> typePages(TFONT24& f, const std::string& text, TRect a, uint8_t pageMode) {
    std::vector<Points> pages;
    harness_.onPageWait = [&] {
      pages.push_back(relative(Corners(s_.view())));
      s_.paint(0);
    };
    EXPECT_TRUE(f.BeginText(s_.canvas, a, text, kWhite, false, 0, &app_.app(), pageMode, nullptr));
    for (int i = 0; i < 10000 && f.Step() != 3; ++i) {
    }
    f.EndText();
    harness_.onPageWait = nullptr;
    pages.push_back(relative(Corners(s_.view())));
    return pages;
  }
  static Points relative(Points p) {
    for (TPoint& q : p) q = TPoint{q.X - L, q.Y - T};
    return p;
  }
  // The index glyph drawn in white with its corner at (x, y), as "w123" or "n45".
  std::string glyphAt(int32_t x, int32_t y) {
    bool wide = false;
    int32_t index = 0;
    if (!testkit::ReadIndexGlyph(s_.view(), x, y, kWhite, wide, index)) return "none";
    return (wide ? "w" : "n") + std::to_string(index);
  }
  std::vector<Msg> pumpAndLog(uint32_t msg) {
    app_.app().processMessages();
    return harness_.of(msg);
  }

  testkit::HeadlessApp app_;
  Harness harness_;
  Surface s_{640, 480, 0};
  std::unique_ptr<TFONT24> dot_, index_;
};

// Where each character lands: wraps, line breaks, tabs, the line-start rule, the bracket
// indent, sizes, spacing and page ends in both page modes.
TEST_F(Text, Layout) {
  struct Case {
    const char* name;
    const char* text;  // UTF-8
    int32_t w, h;
    uint8_t pageMode;
    std::vector<Points> pages;
  } cases[] = {
      {"narrow", "ab", 200, 100, 0, {{{0, 0}, {12, 0}}}},
      {"wide", "あい", 200, 100, 0, {{{0, 0}, {24, 0}}}},
      {"narrow wrap", "abcdef", 60, 100, 0, {{{0, 0}, {12, 0}, {24, 0}, {36, 0}, {48, 0}, {0, 24}}}},
      {"wide wrap", "あいう", 48, 100, 0, {{{0, 0}, {24, 0}, {0, 24}}}},
      {"# after a wrap", "abcde#f", 60, 100, 0, {{{0, 0}, {12, 0}, {24, 0}, {36, 0}, {48, 0}, {0, 24}}}},
      {"## after a wrap", "abcde##f", 60, 100, 0, {{{0, 0}, {12, 0}, {24, 0}, {36, 0}, {48, 0}, {0, 48}}}},
      {"# at the start", "#a", 200, 100, 0, {{{0, 0}}}},
      {"#", "a#b", 200, 100, 0, {{{0, 0}, {0, 24}}}},
      {"##", "a##b", 200, 100, 0, {{{0, 0}, {0, 48}}}},
      {"tab from the edge", "$a", 200, 100, 0, {{{96, 0}}}},
      {"tab from +95", "@X083a$b", 200, 100, 0, {{{0, 0}, {96, 0}}}},
      {"tab from a stop", "aaaaaaaa$b", 300, 100, 0,
       {{{0, 0}, {12, 0}, {24, 0}, {36, 0}, {48, 0}, {60, 0}, {72, 0}, {84, 0}, {192, 0}}}},
      {"tab left of the area", "@X-30a$b", 200, 100, 0, {{{0, 0}, {96, 0}}}},
      {"kinsoku overhang", "あい。", 48, 100, 0, {{{0, 0}, {24, 0}, {48, 0}}}},
      {"kinsoku once a line", "あい。。", 48, 100, 0, {{{0, 0}, {24, 0}, {48, 0}, {0, 24}}}},
      {"kinsoku again after a break", "あい。あい。", 48, 100, 0,
       {{{0, 0}, {24, 0}, {48, 0}, {0, 24}, {24, 24}, {48, 24}}}},
      {"kinsoku narrow", "abcd.", 48, 100, 0, {{{0, 0}, {12, 0}, {24, 0}, {36, 0}, {48, 0}}}},
      {"kinsoku off", "@P0あい。", 48, 100, 0, {{{0, 0}, {24, 0}, {0, 24}}}},
      {"bracket indent", "「あいう", 72, 100, 0, {{{0, 0}, {24, 0}, {48, 0}, {24, 24}}}},
      {"closing bracket ends it", "「あい」う", 72, 100, 0, {{{0, 0}, {24, 0}, {48, 0}, {72, 0}, {0, 24}}}},
      {"bracket indent off", "@J0「あいう", 72, 100, 0, {{{0, 0}, {24, 0}, {48, 0}, {0, 24}}}},
      {"negative @X", "@X-05ab", 200, 100, 0, {{{0, 0}, {7, 0}}}},
      {"negative @Y", "@Y-10a#b", 200, 100, 0, {{{0, 0}, {0, 14}}}},
      {"@Y", "@Y010a#b", 200, 100, 0, {{{0, 0}, {0, 34}}}},
      {"double size", "@Z1ab#c", 200, 200, 0, {{{0, 0}, {24, 0}, {0, 48}}}},
      {"half size", "@Q1abあい#c", 200, 100, 0, {{{0, 0}, {6, 0}, {12, 0}, {24, 0}, {0, 12}}}},
      {"page mode 0 stops at |", "ab|cd", 200, 100, 0, {{{0, 0}, {12, 0}}}},
      {"page mode 0 stops when full", "abcdefghijk", 60, 48, 0,
       {{{0, 0}, {12, 0}, {24, 0}, {36, 0}, {48, 0}, {0, 24}, {12, 24}, {24, 24}, {36, 24}, {48, 24}}}},
      {"page mode 1 at |", "ab|cd", 200, 100, 1, {{{0, 0}, {12, 0}}, {{0, 0}, {12, 0}}}},
      {"page mode 1, | at the start", "|ab", 200, 100, 1, {{{0, 0}, {12, 0}}}},
      {"page mode 1, only codes after |", "ab|@C1@X003", 200, 100, 1, {{{0, 0}, {12, 0}}}},
      {"page mode 1 when full", "abcdefghijkl", 60, 48, 1,
       {{{0, 0}, {12, 0}, {24, 0}, {36, 0}, {48, 0}, {0, 24}, {12, 24}, {24, 24}, {36, 24}, {48, 24}},
        {{0, 0}, {12, 0}}}},
      {"page mode 1, # when full", "a#b#c", 200, 48, 1, {{{0, 0}, {0, 24}}, {{0, 0}}}},
      {"page mode 1 keeps the indent", "「ab|c", 200, 100, 1, {{{0, 0}, {24, 0}, {36, 0}}, {{24, 0}}}},
  };
  for (const Case& c : cases) {
    s_.paint(0);
    harness_.log.clear();
    const auto pages = typePages(dotFont(), Sj(c.text), area(c.w, c.h), c.pageMode);
    EXPECT_EQ(pages, c.pages) << c.name;
    EXPECT_EQ(harness_.of(UM_TEXT_PAGE_WAIT).size(), c.pages.size() - 1) << c.name;
  }
}

TEST_F(Text, StepResults) {
  TFONT24& f = dotFont();
  ASSERT_TRUE(f.BeginText(s_.canvas, area(36, 100), "a#|bcdef", kWhite, false, 0, &app_.app(), 1, nullptr));
  EXPECT_EQ(f.Step(), 0);  // a
  EXPECT_EQ(f.Step(), 1);  // #
  EXPECT_EQ(f.Step(), 2);  // |
  EXPECT_EQ(f.Step(), 0);  // b
  EXPECT_EQ(f.Step(), 0);  // c
  EXPECT_EQ(f.Step(), 1);  // d, and a wrap
  EXPECT_EQ(f.Step(), 0);  // e
  EXPECT_EQ(f.Step(), 1);  // f: what is no character counts 24 wide, the end too
  EXPECT_EQ(f.Step(), 3);
  EXPECT_EQ(f.Step(), 3);
  EXPECT_TRUE(f.Busy);
  EXPECT_TRUE(f.EndText());
  EXPECT_FALSE(f.Busy);
  EXPECT_TRUE(f.Text.empty());
  EXPECT_EQ(f.NotifyWnd, nullptr);
  EXPECT_FALSE(f.EndText());
  EXPECT_FALSE(f.Finish());
  EXPECT_EQ(f.Step(), 3);
}

// Each code as it leaves the text state once the first character is drawn.
TEST_F(Text, Codes) {
  struct Case {
    const char* text;
    std::function<bool(const TFONT24&)> holds;
  } cases[] = {
      {"@A1x", [](const TFONT24& f) { return f.HaloMode == 1; }},
      {"@A3x", [](const TFONT24& f) { return f.HaloMode == 2; }},
      {"@A/x", [](const TFONT24& f) { return f.HaloMode == 0; }},
      {"@a2x", [](const TFONT24& f) { return f.HaloMode == 2; }},
      {"@C9x", [](const TFONT24& f) { return f.Color == 0xFF0000; }},
      {"@CBx", [](const TFONT24& f) { return f.Color == 0xFE00FE; }},
      {"@Cfx", [](const TFONT24& f) { return f.Color == 0xFFFFFF; }},
      {"@C1@CPx", [](const TFONT24& f) { return f.Color == 0x123456; }},
      {"@C1@C!x", [](const TFONT24& f) { return f.Color == 0x800000; }},
      {"@E1x", [](const TFONT24& f) { return f.Bold; }},
      {"@E1@e0x", [](const TFONT24& f) { return !f.Bold; }},
      {"@G0F8x", [](const TFONT24& f) { return f.Color == 0x0088FF; }},
      {"@G0f8x", [](const TFONT24& f) { return f.Color == 0x0088FF; }},
      {"@G0Z8x", [](const TFONT24& f) { return f.Color == 0x008800; }},
      {"@C1@GpPpx", [](const TFONT24& f) { return f.Color == 0x123456; }},
      {"@GP00x", [](const TFONT24& f) { return f.Color == 0; }},
      {"@H1x", [](const TFONT24& f) { return f.HaloLight; }},
      {"@J0x", [](const TFONT24& f) { return !f.BracketIndent; }},
      {"@P0x", [](const TFONT24& f) { return !f.Kinsoku; }},
      {"@Q1x", [](const TFONT24& f) { return f.SizeHalf && !f.SizeDouble; }},
      {"@Z1@Q1x", [](const TFONT24& f) { return f.SizeHalf && !f.SizeDouble; }},
      {"@Q1@Z1x", [](const TFONT24& f) { return !f.SizeHalf && f.SizeDouble; }},
      {"@Z1@Z0x", [](const TFONT24& f) { return !f.SizeDouble; }},
      {"@R80x", [](const TFONT24& f) { return f.Garble == 75; }},
      {"@R77x", [](const TFONT24& f) { return f.Garble == 75; }},
      {"@R76x", [](const TFONT24& f) { return f.Garble == 76; }},
      {"@R12@R00x", [](const TFONT24& f) { return f.Garble == 0; }},
      {"@R-5x", [](const TFONT24& f) { return f.Garble == 0; }},
      {"@S1x", [](const TFONT24& f) { return f.Shadow; }},
      {"@X-05x", [](const TFONT24& f) { return f.CharSpacing == -5 && f.PenX == L + 7; }},
      {"@X1a5x", [](const TFONT24& f) { return f.CharSpacing == 0 && f.PenX == L + 12; }},
      {"@Y010x", [](const TFONT24& f) { return f.LineSpacing == 10; }},
      {"@Y-99x", [](const TFONT24& f) { return f.LineSpacing == -99; }},
      {"@Wx", [](const TFONT24& f) { return f.PenX == L && !f.NoAdvance; }},
      {"@Q1@Wx", [](const TFONT24& f) { return f.PenX == L - 6; }},
      {"@Z1@Wx", [](const TFONT24& f) { return f.PenX == L + 12; }},
      {"@Q1@W\x82\xa0", [](const TFONT24& f) { return f.PenX == L - 12; }},
      {"@Z1@W\x82\xa0", [](const TFONT24& f) { return f.PenX == L + 24; }},
      {"x@W", [](const TFONT24& f) { return f.PenX == L + 12 && f.NoAdvance; }},
      {"@F12x", [](const TFONT24& f) { return f.PenX == L + 24 + 12; }},
      {"@X002@F12x", [](const TFONT24& f) { return f.PenX == L + 26 + 14; }},
      {"@T050x", [](const TFONT24& f) { return f.Speed == 50; }},
      {"@T-50x", [](const TFONT24& f) { return f.Speed == -50; }},
      {"@Tabcx", [](const TFONT24& f) { return f.Speed == 0; }},
  };
  TFONT24& f = dotFont();
  for (const Case& c : cases) {
    s_.paint(0);
    ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), c.text, 0x123456, false, 0, nullptr, 0, nullptr)) << c.text;
    EXPECT_EQ(f.Step(), 0) << c.text;
    EXPECT_TRUE(c.holds(f)) << c.text;
    f.EndText();
  }
}

// Codes that are not codes: the '@' goes, the letter is drawn.
TEST_F(Text, UnknownCodesDrawTheLetter) {
  TFONT24& f = indexFont();
  EXPECT_TRUE(f.DrawText(s_.canvas, area(300, 100), "@Bx@Dy@@b@", kWhite, false, 0, nullptr, 0, nullptr));
  EXPECT_EQ(glyphAt(L, T), "n34");        // B
  EXPECT_EQ(glyphAt(L + 12, T), "n88");   // x
  EXPECT_EQ(glyphAt(L + 24, T), "n36");   // D
  EXPECT_EQ(glyphAt(L + 36, T), "n89");   // y
  EXPECT_EQ(glyphAt(L + 48, T), "n66");   // b: "@@" drops one '@', then "@b" the other
  EXPECT_EQ(glyphAt(L + 60, T), "none");
}

TEST_F(Text, CharactersThatDrawAsOthers) {
  TFONT24& f = indexFont();
  // Bytes 1..31 draw '#'; '`' draws a space (nothing, but the pen moves).
  EXPECT_TRUE(f.DrawText(s_.canvas, area(300, 100), "\x01\x1f`a", kWhite, false, 0, nullptr, 0, nullptr));
  EXPECT_EQ(glyphAt(L, T), "n3");
  EXPECT_EQ(glyphAt(L + 12, T), "n3");
  EXPECT_EQ(glyphAt(L + 24, T), "none");
  EXPECT_EQ(glyphAt(L + 36, T), "n65");
}

TEST_F(Text, Garbling) {
  TFONT24& f = indexFont();
  for (int i = 0; i < 20; ++i) {
    s_.paint(0);
    // One range: 0x8141..0x816F (0x8140 is drawn again).
    ASSERT_TRUE(f.DrawText(s_.canvas, area(300, 100), Sj("@R01あ「」a"), kWhite, false, 0, nullptr, 0, nullptr));
    bool wide = false;
    int32_t index = -1;
    ASSERT_TRUE(testkit::ReadIndexGlyph(s_.view(), L, T, kWhite, wide, index));
    EXPECT_TRUE(wide);
    EXPECT_GE(index, 1);
    EXPECT_LE(index, 47);
    // The corner brackets are never garbled; single bytes become 32 + Random(2), never the
    // space: '!'.
    EXPECT_EQ(glyphAt(L + 24, T), "w53");
    EXPECT_EQ(glyphAt(L + 48, T), "w54");
    EXPECT_EQ(glyphAt(L + 72, T), "n1");
  }
  // The widest garble reaches the last but one range and never draws a blank.
  for (int i = 0; i < 200; ++i) {
    s_.paint(0);
    ASSERT_TRUE(f.DrawText(s_.canvas, area(300, 100), Sj("@R76あ"), kWhite, false, 0, nullptr, 0, nullptr));
    bool wide = false;
    int32_t index = -1;
    ASSERT_TRUE(testkit::ReadIndexGlyph(s_.view(), L, T, kWhite, wide, index));
    EXPECT_GT(index, 0);
  }
}

TEST_F(Text, PacingTakesTheSpeedPerCharacter) {
  TFONT24& f = dotFont();
  Repaints ctrl;
  ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), Sj("あaい"), kWhite, false, 100, nullptr, 0, &ctrl));
  std::vector<uint64_t> took;
  for (int i = 0; i < 3; ++i) {
    const uint64_t t0 = app_.now();
    EXPECT_EQ(f.Step(), 0);
    took.push_back(app_.now() - t0);
  }
  EXPECT_EQ(f.Step(), 3);
  f.EndText();
  ASSERT_EQ(took.size(), 3u);
  EXPECT_GE(took[0], 100u);
  EXPECT_LE(took[0], 102u);
  EXPECT_GE(took[1], 50u);
  EXPECT_LE(took[1], 52u);
  EXPECT_EQ(ctrl.count, 3);
  // After each character: the width of the next one and whether a double-byte one was drawn.
  EXPECT_EQ(pumpAndLog(UM_TEXT_CHAR), (std::vector<Msg>{{UM_TEXT_CHAR, 12, 1}, {UM_TEXT_CHAR, 24, 0}, {UM_TEXT_CHAR, 24, 1}}));
  for (const TTimerSlot& slot : TimerSlots) EXPECT_EQ(slot.Active, 0);
}

// Unpaced, the repaint control is repainted after each character; under Finish only at the
// end and before a page wait that a full page made.
TEST_F(Text, RepaintsUnpacedAndFinished) {
  TFONT24& f = dotFont();
  Repaints ctrl;
  ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), "abc", kWhite, false, 0, nullptr, 0, &ctrl));
  f.Step();
  f.Step();
  EXPECT_EQ(ctrl.count, 2);
  f.EndText();
  EXPECT_TRUE(pumpAndLog(UM_TEXT_CHAR).empty());

  ctrl.count = 0;
  const uint64_t t0 = app_.now();
  ASSERT_TRUE(f.BeginText(s_.canvas, area(60, 48), "abcdefghijkl|mn", kWhite, false, 200, &app_.app(), 1, &ctrl));
  EXPECT_TRUE(f.Finish());
  EXPECT_FALSE(f.Busy);
  EXPECT_EQ(harness_.of(UM_TEXT_PAGE_WAIT).size(), 2u);  // one full page, one '|'
  EXPECT_EQ(ctrl.count, 3);                                 // the full page, the end, Finish
  EXPECT_LT(app_.now() - t0, 5u);                           // no pacing
}

TEST_F(Text, PageWaitPumpsUntilTheReceiverIsDone) {
  TFONT24& f = dotFont();
  harness_.answerAfter = 700;
  GameFlags->SetOn(gf::Decide);
  ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), "ab|cd", kWhite, false, 0, &app_.app(), 1, nullptr));
  f.Step();
  f.Step();
  const uint64_t t0 = app_.now();
  EXPECT_EQ(f.Step(), 2);
  EXPECT_GE(app_.now() - t0, 700u);
  EXPECT_FALSE(GameFlags->Get(gf::Decide));
  EXPECT_EQ(harness_.of(UM_TEXT_PAGE_WAIT), (std::vector<Msg>{{UM_TEXT_PAGE_WAIT, 0, 0}}));
  EXPECT_EQ(f.PenX, L);
  EXPECT_EQ(f.PenY, T);
  f.EndText();
}

TEST_F(Text, DrawTextIntoTooSmallAnAreaStopsAtTheFirstPageEnd) {
  TFONT24& f = dotFont();
  EXPECT_TRUE(f.DrawText(s_.canvas, area(24, 24), "abcdefgh", kWhite, false, 0, nullptr, 1, nullptr));
  EXPECT_EQ(Corners(s_.view()).size(), 2u);
  EXPECT_TRUE(harness_.of(UM_TEXT_PAGE_WAIT).empty());  // no notify window: page mode 0
  EXPECT_FALSE(f.DrawText(s_.canvas, area(24, 24), "", kWhite, false, 0, nullptr, 0, nullptr));
  EXPECT_FALSE(f.Busy);
}

TEST_F(Text, OneTextAtATime) {
  TFONT24& f = dotFont();
  ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), "abc", kWhite, false, 0, nullptr, 0, nullptr));
  Surface other(100, 100, 0);
  EXPECT_FALSE(f.BeginText(other.canvas, area(300, 100), "x", kWhite, false, 0, nullptr, 0, nullptr));
  EXPECT_FALSE(f.DrawText(other.canvas, area(300, 100), "x", kWhite, false, 0, nullptr, 0, nullptr));
  EXPECT_EQ(f.Canvas, &s_.canvas);
  EXPECT_EQ(f.Text, std::string("abc", 4));
  f.EndText();
}

// BeginHaloText sets the halo whatever BeginText said: a text already running takes it.
TEST_F(Text, BeginHaloTextSetsTheHaloOfARunningText) {
  TFONT24& f = dotFont();
  s_.paint(Rgb(100, 100, 100));
  ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), "abc", kWhite, false, 0, nullptr, 0, nullptr));
  Surface other(100, 100, 0);
  EXPECT_FALSE(f.BeginHaloText(other.canvas, TRect{0, 0, 50, 50}, "x", 0, true, 2, 0, nullptr, 0, nullptr));
  EXPECT_EQ(f.HaloMode, 2);
  EXPECT_TRUE(f.HaloLight);
  f.Step();
  // The light halo took the cell of 'a' one level down.
  EXPECT_EQ(s_.at(L + 5, T + 20), Rgb(99, 99, 99));
  EXPECT_EQ(s_.at(L + 16, T), Rgb(100, 100, 100));
  // DrawHaloString meets the same: it sets halo mode 1, but does not finish the running text.
  EXPECT_FALSE(f.DrawHaloString(other.canvas, 0, 0, "x", 0, false, nullptr));
  EXPECT_EQ(f.HaloMode, 1);
  EXPECT_FALSE(f.HaloLight);
  EXPECT_TRUE(f.Busy);
  EXPECT_EQ(f.Step(), 0);
  f.EndText();
  EXPECT_EQ(Corners(other.view()).size(), 0u);
}

TEST_F(Text, DrawHaloString) {
  TFONT24& f = dotFont();
  s_.paint(Rgb(10, 10, 10));
  EXPECT_TRUE(f.DrawHaloString(s_.canvas, 200, 300, Sj("あb"), kWhite, false, nullptr));
  EXPECT_FALSE(f.Busy);
  EXPECT_EQ(s_.at(200, 300), kWhite);
  EXPECT_EQ(s_.at(224, 300), kWhite);
  EXPECT_NE(s_.at(201, 300), Rgb(10, 10, 10));  // the halo
  EXPECT_EQ(f.Area, (TRect{200, 300, 200 + 12 * 3 + 100, 300 + 256}));
  EXPECT_EQ(f.HaloMode, 1);
}

TEST_F(Text, ClickWait) {
  TFONT24& f = indexFont();
  ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), "a@Kb", kWhite, false, 0, nullptr, 0, nullptr));
  EXPECT_EQ(f.Step(), 0);
  const uint64_t t0 = app_.now();
  app_.backend().clickAt(t0 + 300, MouseButton::Left, 5, 5);
  EXPECT_EQ(f.Step(), 0);
  EXPECT_GE(app_.now() - t0, 300u);
  EXPECT_FALSE(GameFlags->Get(gf::Decide));
  EXPECT_FALSE(GameFlags->Get(gf::TextAdvance));
  EXPECT_EQ(f.PenX, L + 12);
  EXPECT_EQ(f.Step(), 0);
  EXPECT_EQ(glyphAt(L + 12, T), "n66");  // b, where the K would have been
  f.EndText();

  // Under Finish the K is dropped without a wait.
  s_.paint(0);
  const uint64_t t1 = app_.now();
  EXPECT_TRUE(f.DrawText(s_.canvas, area(300, 100), "a@Kb", kWhite, false, 0, nullptr, 0, nullptr));
  EXPECT_EQ(app_.now(), t1);
  EXPECT_EQ(glyphAt(L + 12, T), "n66");
}

TEST_F(Text, ClickWaitAnimatesTheCursorStrip) {
  testkit::TempDir dir("font");
  // Eight frames: frame f is the colour (f + 1) * 20 in red with a key pixel at its corner.
  std::vector<uint8_t> px(192 * 24 * 3);
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 192; ++x) {
      uint8_t* p = px.data() + 3 * (y * 192 + x);
      const bool key = x % 24 == 0 && y == 0;
      p[0] = key ? 255 : 0, p[1] = 0, p[2] = key ? 255 : static_cast<uint8_t>((x / 24 + 1) * 20);
    }
  testkit::NafWriter w;
  w.add("FONT", "DAT", testkit::DotFont());
  w.add("WAIT", "BMP", testkit::WriteBmp(192, 24, px, {}));
  ASSERT_TRUE(w.write(dir.file("a.NAF")));
  TNAF naf(dir.file("a.NAF"));
  TFONT24 f("FONT", &naf, "WAIT", "");
  const TColor bg = Rgb(0, 99, 0);
  s_.paint(bg);
  ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), "a@K", kWhite, false, 0, nullptr, 0, nullptr));
  f.Step();
  const uint64_t t0 = app_.now();
  std::vector<TColor> seen, corner;
  for (int i = 0; i < 10; ++i)
    app_.backend().taskAt(t0 + 150 + 200 * i, [&] {
      seen.push_back(s_.at(L + 12 + 24 + 5, T + 5));
      corner.push_back(s_.at(L + 12 + 24, T));
    });
  app_.backend().clickAt(t0 + 2050, MouseButton::Left, 5, 5);
  f.Step();
  f.EndText();
  std::vector<TColor> frames;
  for (int i = 0; i < 10; ++i) frames.push_back(Rgb((i % 8 + 1) * 20, 0, 0));
  EXPECT_EQ(seen, frames);
  EXPECT_EQ(corner, std::vector<TColor>(10, bg));
  // The square is put back.
  EXPECT_EQ(s_.at(L + 12 + 24 + 5, T + 5), bg);
}

TEST_F(Text, IconsFromTheIconStrip) {
  testkit::TempDir dir("font");
  std::vector<uint8_t> px(48 * 24 * 3, 0);
  for (int32_t i = 0; i < 48 * 24; ++i) {
    const bool key = i % 48 == 24;  // icon 1's first column is transparent
    px[3 * i] = key ? 255 : 0, px[3 * i + 2] = key ? 255 : static_cast<uint8_t>(i % 48 < 24 ? 50 : 150);
  }
  testkit::NafWriter w;
  w.add("FONT", "DAT", testkit::DotFont());
  w.add("ICON", "BMP", testkit::WriteBmp(48, 24, px, {}));
  ASSERT_TRUE(w.write(dir.file("a.NAF")));
  TNAF naf(dir.file("a.NAF"));
  TFONT24 f("FONT", &naf, "", "ICON");
  EXPECT_TRUE(f.DrawText(s_.canvas, area(300, 100), "a@F01b@F02c@F-1d", kWhite, false, 0, nullptr, 0, nullptr));
  EXPECT_EQ(s_.at(L + 12, T), 0u);                 // the key column
  EXPECT_EQ(s_.at(L + 13, T + 23), Rgb(150, 0, 0));  // icon 1
  EXPECT_EQ(s_.at(L + 36, T), kWhite);             // b after the icon
  // Icon 2 lies past the strip: nothing is drawn, the pen still moves; so for -1.
  EXPECT_EQ(s_.at(L + 48 + 5, T + 5), 0u);
  EXPECT_EQ(s_.at(L + 72, T), kWhite);
  EXPECT_EQ(s_.at(L + 108, T), kWhite);
}

TEST_F(Text, DelayAndSpeedCodes) {
  TFONT24& f = dotFont();
  ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), "a@L100b@T080c", kWhite, false, 0, nullptr, 0, nullptr));
  uint64_t t0 = app_.now();
  f.Step();  // a, then the delay before b
  EXPECT_GE(app_.now() - t0, 100u);
  EXPECT_LE(app_.now() - t0, 102u);
  t0 = app_.now();
  f.Step();  // b unpaced; the speed starts with c
  EXPECT_LE(app_.now() - t0, 2u);
  t0 = app_.now();
  f.Step();
  EXPECT_GE(app_.now() - t0, 40u);
  f.EndText();
  // Finish ignores both.
  t0 = app_.now();
  EXPECT_TRUE(f.DrawText(s_.canvas, area(300, 100), "a@L500b@T200cde", kWhite, false, 0, nullptr, 0, nullptr));
  EXPECT_EQ(app_.now(), t0);
}

TEST_F(Text, NotifyCode) {
  TFONT24& f = dotFont();
  ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), "@M0012,0034a@M-001x0002b@M00a2,0034c", kWhite, false, 0,
                          &app_.app(), 0, nullptr));
  while (f.Step() != 3) {
  }
  f.EndText();
  EXPECT_EQ(harness_.of(UM_TEXT_NOTIFY), (std::vector<Msg>{{UM_TEXT_NOTIFY, 12, 34}, {UM_TEXT_NOTIFY, 0xFFFF, 2}}));
  EXPECT_EQ(Corners(s_.view()).size(), 3u);
  // Not under Finish, and not without a notify window.
  harness_.log.clear();
  f.DrawText(s_.canvas, area(300, 100), "@M0012,0034a", kWhite, false, 0, &app_.app(), 0, nullptr);
  ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), "@M0012,0034a", kWhite, false, 0, nullptr, 0, nullptr));
  f.Step();
  f.EndText();
  EXPECT_TRUE(harness_.of(UM_TEXT_NOTIFY).empty());
}

TEST_F(Text, EffectRequests) {
  TFONT24& f = dotFont();
  auto run = [&](const std::string& text, Application* notify) {
    s_.paint(0);
    EXPECT_TRUE(f.DrawText(s_.canvas, area(300, 100), text, kWhite, false, 0, notify, 0, nullptr));
  };
  Application* wnd = &app_.app();
  run("@V111{se01}a", wnd);
  EXPECT_EQ(SENames[1], "se01");
  EXPECT_TRUE(SEPending[1]);
  EXPECT_EQ(pumpAndLog(UM_PLAY_SE), (std::vector<Msg>{{UM_PLAY_SE, 0x0101, 1}}));
  EXPECT_FALSE(SEPending[1]);  // the handler played it
  EXPECT_EQ(harness_.played, std::vector<std::string>{"se01"});
  EXPECT_EQ(Corners(s_.view()).size(), 1u);

  // While a request is pending no second one is posted; the name is still replaced.
  harness_.log.clear();
  run("@V321{a}@V300{b}x", wnd);
  EXPECT_EQ(SENames[3], "b");
  EXPECT_EQ(pumpAndLog(UM_PLAY_SE), (std::vector<Msg>{{UM_PLAY_SE, 0x0102, 3}}));

  // A stop request takes no name: its braces are text.
  harness_.log.clear();
  SENames[2] = "old";
  run("@V2-0{x}", wnd);
  EXPECT_EQ(SENames[2], "");
  EXPECT_EQ(pumpAndLog(UM_PLAY_SE), (std::vector<Msg>{{UM_PLAY_SE, 253, 2}}));
  EXPECT_EQ(Corners(s_.view()).size(), 3u);

  // Channel 0 (music) and no name at all.
  harness_.log.clear();
  run("@V010{bgm}@V600a", wnd);
  EXPECT_EQ(SENames[0], "bgm");
  EXPECT_EQ(SENames[6], "");
  EXPECT_EQ(pumpAndLog(UM_PLAY_SE), (std::vector<Msg>{{UM_PLAY_SE, 1, 0}, {UM_PLAY_SE, 0, 6}}));

  // Without a notify window nothing is requested (and nothing is left pending).
  harness_.log.clear();
  run("@V411{x}a", nullptr);
  EXPECT_EQ(SENames[4], "");
  EXPECT_FALSE(SEPending[4]);
  EXPECT_TRUE(pumpAndLog(UM_PLAY_SE).empty());
}

// A typed text pumps while it waits, so the handler has played a request (and cleared its
// mark) before the next one comes: both are posted.
TEST_F(Text, EffectRequestsOfATypedText) {
  TFONT24& f = dotFont();
  ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), "@V111{a}x@V111{b}y", kWhite, false, 20, &app_.app(), 1, nullptr));
  while (f.Step() != 3) {
  }
  f.EndText();
  EXPECT_EQ(harness_.played, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(SEPending[1]);
}

// Paced in page mode 1, the queue is pumped before each code: a message waiting is handled
// before the codes after a character take effect, not only in the pacing wait after them.
TEST_F(Text, PacedCodesPumpInPageMode1) {
  TFONT24& f = dotFont();
  const uint32_t kProbe = 0x7000;
  for (uint8_t mode : {0, 1}) {
    ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), "a@C1@C2b", 0x123456, false, 20, &app_.app(), mode, nullptr));
    // The probe is taken by the first pump: the one before @C1 in page mode 1, the pacing
    // wait of 'a' in page mode 0.
    TColor seen = 1;
    app_.app().post(kProbe);
    harness_.onMessage = [&](uint32_t msg) {
      if (msg == kProbe) seen = f.Color;
    };
    f.Step();
    harness_.onMessage = nullptr;
    f.EndText();
    EXPECT_EQ(seen, mode == 1 ? 0x123456u : TextPalette[2]) << int(mode);
  }
}

// Channels outside 0..6 have no table entry: the code is consumed and nothing is posted.
TEST_F(Text, EffectRequestOutsideTheChannelsPostsNothing) {
  TFONT24& f = indexFont();
  const char* texts[] = {"@V711{x}a", "@V911a", "@VA11{long name}a", "@V/11{x}a"};
  for (const char* t : texts) {
    s_.paint(0);
    harness_.log.clear();
    EXPECT_TRUE(f.DrawText(s_.canvas, area(300, 100), t, kWhite, false, 0, &app_.app(), 0, nullptr));
    EXPECT_TRUE(pumpAndLog(UM_PLAY_SE).empty()) << t;
    EXPECT_EQ(glyphAt(L, T), "n65") << t;  // 'a' right at the start
    EXPECT_EQ(glyphAt(L + 12, T), "none") << t;
  }
  for (int32_t c = 0; c < kSEChannels; ++c) {
    EXPECT_EQ(SENames[c], "");
    EXPECT_FALSE(SEPending[c]);
  }
}

// A text's end inside a character or a code: what is cut short is dropped, nothing is read
// past the text (the sanitizer build watches).
TEST_F(Text, TruncatedCharactersAndCodes) {
  struct Case {
    std::string text;
    size_t marks;
  } cases[] = {
      {"a\x82", 1}, {"\x82", 0}, {"ab\xe0", 2}, {"@L1", 0}, {"a@C", 1}, {"a@", 1}, {"@V111{abc", 0},
      {"@V11", 0},  {"@M0012,003", 0}, {"@F1", 0}, {"@G00", 0}, {"a@R", 1}, {std::string("a\x82\0b", 4), 1},
      {std::string("@L\0\0\0b", 6), 0},
  };
  TFONT24& f = dotFont();
  for (const Case& c : cases) {
    s_.paint(0);
    harness_.log.clear();
    const uint64_t t0 = app_.now();
    ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), c.text, kWhite, false, 0, &app_.app(), 0, nullptr));
    int steps = 0;
    while (f.Step() != 3) ++steps;
    f.EndText();
    EXPECT_EQ(static_cast<size_t>(steps), c.marks) << c.text;
    EXPECT_EQ(Corners(s_.view()).size(), c.marks) << c.text;
    EXPECT_EQ(app_.now(), t0) << c.text;
    EXPECT_TRUE(pumpAndLog(UM_PLAY_SE).empty()) << c.text;
  }
}

// The pacing slot of a character is waited for or given back, also when a code after the
// character turns pacing off: else every such text keeps one of the nine slots, and once
// they are gone every wait of the game ends at once.
TEST_F(Text, PacingSlotIsNeverLeaked) {
  TFONT24& f = dotFont();
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), Sj("あ@T000い"), kWhite, false, 40, nullptr, 0, nullptr));
    while (f.Step() != 3) {
    }
    f.EndText();
    for (const TTimerSlot& slot : TimerSlots) ASSERT_EQ(slot.Active, 0) << i;
  }
  const uint64_t t0 = app_.now();
  EXPECT_TRUE(Wait(100, true));
  EXPECT_GE(app_.now() - t0, 100u);
  // Ending a text halfway gives its slot back too.
  ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), "ab", kWhite, false, 40, nullptr, 0, nullptr));
  f.EndText();
  for (const TTimerSlot& slot : TimerSlots) EXPECT_EQ(slot.Active, 0);
}

// The click wait belongs to "@K" as the code scanner saw it, not to a 'K' after any byte 0x40:
// in "　K" (81 40 4B) the 0x40 is the trail byte of the ideographic space.
TEST_F(Text, ClickWaitOnlyAfterTheCode) {
  TFONT24& f = indexFont();
  ASSERT_TRUE(f.BeginText(s_.canvas, area(300, 100), Sj("　K@@K"), kWhite, false, 0, nullptr, 0, nullptr));
  const uint64_t t0 = app_.now();
  EXPECT_EQ(f.Step(), 0);  // the space
  EXPECT_EQ(f.Step(), 0);  // K, drawn
  EXPECT_EQ(app_.now(), t0);
  EXPECT_EQ(glyphAt(L + 24, T), "n43");
  app_.backend().clickAt(t0 + 100, MouseButton::Left, 1, 1);
  EXPECT_EQ(f.Step(), 0);  // "@@K": one '@' dropped, then "@K" waits
  EXPECT_GE(app_.now() - t0, 100u);
  EXPECT_EQ(f.Step(), 3);
  f.EndText();
  EXPECT_EQ(glyphAt(L + 36, T), "none");
}

}  // namespace
}  // namespace kiro
