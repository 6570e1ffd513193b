// The picture, sprite and screen-effect opcodes: each script's result on the back buffer, the
// window surface and the slots is compared with a reference drawn in the test by the same
// drawing routines, on pictures whose regions have distinct colours.
#include <initializer_list>
#include <optional>

#include "core/Random.h"
#include "presentation/ZQGraphicEx.h"
#include "script_fixture.h"
#include "testkit/ZqcWriter.h"

namespace kiro::scripttest {
namespace {

// The low byte is red and the third byte blue, so kYellow, 0x00FFFF, is red plus green and kCyan,
// 0xFFFF00, is green plus blue.
constexpr TColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kGrey = 0x808080;
// kKey is the colour that the keyed draws leave out. A plain copy writes it like any other colour,
// so a corner in kKey tells the two kinds of draw apart.
constexpr TColor kYellow = 0x00FFFF, kCyan = 0xFFFF00, kKey = 0xFF00FF;

// A picture in four quadrants of the colours given (top left, top right, bottom left, bottom
// right), so that a mirrored, flipped or shifted draw shows.
std::unique_ptr<TBitmapX> Quad(int32_t w, int32_t h, TColor tl, TColor tr, TColor bl, TColor br) {
  std::unique_ptr<TBitmapX> b = TBitmapX::CreateSize(w, h, 0);
  b->FillRect(RectLTWH(0, 0, w / 2, h / 2), tl);
  // The right column takes w - w / 2 and the bottom row h - h / 2, so an odd size leaves no gap:
  // for w = 5 the left part is 2 wide and the right part 3.
  b->FillRect(RectLTWH(w / 2, 0, w - w / 2, h / 2), tr);
  b->FillRect(RectLTWH(0, h / 2, w / 2, h - h / 2), bl);
  b->FillRect(RectLTWH(w / 2, h / 2, w - w / 2, h - h / 2), br);
  return b;
}

// A 640 x 480 screen of one colour (CreateSize leaves white as black).
std::unique_ptr<TBitmapX> Solid(TColor c) {
  std::unique_ptr<TBitmapX> b = TBitmapX::CreateSize(640, 480, 0);
  b->FillRect(b->BoundsRect(), c);
  return b;
}

// Packs the rows from top to bottom, three bytes a pixel. Only 3 * W bytes are taken from each
// row, so padding after a row's last pixel would not get into the result.
std::vector<uint8_t> Bgr(const TBitmapX& b) {
  std::vector<uint8_t> px;
  for (int32_t y = 0; y < b.H(); ++y) px.insert(px.end(), b.GetRow(y), b.GetRow(y) + 3 * b.W());
  return px;
}
std::vector<uint8_t> BmpOf(const TBitmapX& b) { return testkit::WriteBmp(b.W(), b.H(), Bgr(b), {}); }
// A ZQA picture: the pixels of b with the alpha value `alpha` everywhere.
std::vector<uint8_t> ZqaOf(const TBitmapX& b, uint8_t alpha) {
  testkit::ZqcImage im{b.W(), b.H(), Bgr(b), std::vector<uint8_t>(static_cast<size_t>(b.W()) * b.H(), alpha)};
  return testkit::WriteZqc(im);
}

// Where two pictures first differ, or nothing when they are the same.
std::optional<TPoint> FirstDifference(const TBitmapX& a, const TBitmapX& b) {
  // Pictures of different sizes count as different at (-1, -1), a place no pixel has. The return
  // also keeps the loops below from reading outside the smaller picture.
  if (a.W() != b.W() || a.H() != b.H()) return TPoint{-1, -1};
  // The scan goes row by row, so the point reported is the leftmost difference in the topmost row
  // that has one.
  for (int32_t y = 0; y < a.H(); ++y)
    for (int32_t x = 0; x < a.W(); ++x)
      if (a.GetPixelColor(x, y) != b.GetPixelColor(x, y)) return TPoint{x, y};
  return std::nullopt;
}
std::string Where(const std::optional<TPoint>& p) {
  return p ? "differs at (" + std::to_string(p->X) + ", " + std::to_string(p->Y) + ")" : "same";
}
// As a macro it reports a failure at the line of the test, and a caller can stream more text after
// it. Each argument is evaluated a second time when the pictures differ, so arguments must give
// the same picture each time and have no side effects. The inner parentheses let a conditional
// expression be passed.
#define EXPECT_SAME_PICTURE(a, b) \
  EXPECT_FALSE(FirstDifference((a), (b)).has_value()) << Where(FirstDifference((a), (b)))

// Uses the copy constructor of TBitmapX. The tests rely on the result being independent, since
// they go on drawing on one of the two pictures while the other serves as the reference.
std::unique_ptr<TBitmapX> Copy(const TBitmapX& b) { return std::make_unique<TBitmapX>(b); }

// Writes opcode n with literal value operands.
ScriptAssembler& Op(ScriptAssembler& a, uint16_t n, std::initializer_list<int32_t> values) {
  // Only literal numbers can be written this way. Opcodes with a text operand are built by hand
  // with op, S and V in the order in which they are read.
  a.op(n);
  for (int32_t v : values) a.V(v);
  return a;
}

// Every test starts with the same four-colour screen on both the back buffer and the window
// surface, and with gf::Ctrl off. That flag is what the tests call skipping: with it on, effects
// finish without their animation. Tests turn it on from a probe inside the script, and the
// destructor turns it off so that it does not carry over to a later test.
class PictureTest : public ScriptTest {
 protected:
  PictureTest() {
    GameFlags->SetOff(gf::Ctrl);
    // A back buffer in four colours, so that every draw and every restore shows.
    back->Assign(*Quad(640, 480, kRed, kGreen, kBlue, kGrey));
    // Brings the window surface level with the back buffer. Without this paint, a test could not
    // tell an opcode that repaints from one that does not.
    window.paint();
  }
  ~PictureTest() override { GameFlags->SetOff(gf::Ctrl); }

  // The window surface as a picture.
  std::unique_ptr<TBitmapX> surface() {
    std::unique_ptr<TBitmapX> b = TBitmapX::CreateSize(640, 480, 0);
    // Copies 3 * 640 bytes a row, so it needs a surface of at least 640 x 480 with three bytes a
    // pixel in the same order as TBitmapX.
    PixelView s = h.app().surface();
    for (int32_t y = 0; y < 480; ++y) std::copy_n(s.row(y), 3 * 640, b->GetRow(y));
    return b;
  }
  // Runs the script and then the end opcode; returns the run's code.
  uint8_t runOps(ScriptAssembler& a) {
    // Appends to the caller's assembler, so a script is passed here once and without an end opcode
    // of its own. Tests of cut scripts or of other result codes call runScript directly.
    a.op(kOpEnd).V(0);
    return runScript(a);
  }
  // Probe 0 puts copies of the pictures into slots (before the script's opcodes).
  void putSlots(std::vector<std::pair<int32_t, const TBitmapX*>> slots) {
    // The list is captured by value because the probe runs later, inside the script, when the
    // argument is gone. The pictures themselves are only pointed to, so they must live until the
    // run is over. A null pointer empties the slot. The script has to contain kProbeOps[0] ahead
    // of the opcodes that use the slots, and probe 0 is then not free for anything else.
    probe(0, [slots](TDoEvent& e) {
      for (const auto& [s, b] : slots) e.Pictures[s] = b ? Copy(*b) : nullptr;
      return kGoOn;
    });
  }
};

// ---------------------------------------------------------------------------------------------
// Screen, fills and wipes

TEST_F(PictureTest, SaveAndRestoreScreenPutsTheWholeScreenBackAndFreesTheSavedCopy) {
  const std::unique_ptr<TBitmapX> before = Copy(*back);
  bool savedWhole = false, freed = false;
  // Runs between the save and the fill, so it sees the saved copy while the screen is still
  // intact.
  probe(0, [&](TDoEvent& e) {
    const TBitmapX* s = e.Slot(kSavedScreenSlot);
    savedWhole = s && !FirstDifference(*s, *before);
    return kGoOn;
  });
  // Runs after the first restore and before the second one, which therefore finds the slot already
  // empty.
  probe(1, [&](TDoEvent& e) {
    freed = e.Pictures[kSavedScreenSlot] == nullptr;
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(88).op(kProbeOps[0]);
  Op(a, 104, {10, 10, 300, 300, kWhite});  // spoils the screen
  a.op(89).op(kProbeOps[1]);
  a.op(89);  // nothing saved now: nothing happens
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_TRUE(savedWhole);
  EXPECT_TRUE(freed);
  EXPECT_SAME_PICTURE(*back, *before);
  EXPECT_SAME_PICTURE(*surface(), *before);  // restored with a repaint
}

TEST_F(PictureTest, FillScreenFillsAndShowsAndForgetsTheBackground) {
  info.BackgroundName = "OldBG";
  // The name is set again from inside the script, just ahead of opcode 90, so that there is
  // certainly something to forget when the opcode runs.
  probe(0, [&](TDoEvent&) {
    info.BackgroundName = "BG";
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[0]);
  Op(a, 90, {static_cast<int32_t>(kCyan)});
  EXPECT_EQ(runOps(a), erEnded);
  const std::unique_ptr<TBitmapX> want = Solid(kCyan);
  EXPECT_SAME_PICTURE(*back, *want);
  EXPECT_SAME_PICTURE(*surface(), *want);
  EXPECT_TRUE(info.BackgroundName.empty());
}

TEST_F(PictureTest, ClearScreenByItsTableAndAtOnceWhileSkipping) {
  struct Case {
    int32_t k;
    bool skipping;
    bool cleared;
    bool animated;  // takes frames of virtual time
  };
  // Without skipping, k = 0 clears at once, 1, 3 and 5 clear with an animation, and -1 and 7 clear
  // nothing. With skipping, a k above the table such as 1000 still clears at once, but -1 still
  // does nothing. The background name is forgotten in all ten cases, even where the screen stays.
  const Case cases[] = {{0, false, true, false}, {1, false, true, true},  {3, false, true, true},
                        {3, true, true, false},  {5, false, true, true}, {6, true, true, false},
                        {-1, false, false, false}, {-1, true, false, false}, {7, false, false, false},
                        {1000, true, true, false}};
  const std::unique_ptr<TBitmapX> before = Copy(*back);
  const std::unique_ptr<TBitmapX> black = TBitmapX::CreateSize(640, 480, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE("k " + std::to_string(c.k) + (c.skipping ? " skipping" : ""));
    back->Assign(*before);
    info.BackgroundName = "BG";
    // Starts as true so that the check below fails if probe 1 is not reached.
    bool named = true;
    probe(0, [&](TDoEvent&) {
      info.BackgroundName = "BG";
      GameFlags->SetValue(gf::Ctrl, c.skipping);
      return kGoOn;
    });
    probe(1, [&](TDoEvent&) {
      named = !info.BackgroundName.empty();
      GameFlags->SetOff(gf::Ctrl);
      return kGoOn;
    });
    uint64_t t0 = 0, t1 = 0;
    probe(2, [&](TDoEvent&) {
      t0 = now();
      return kGoOn;
    });
    probe(3, [&](TDoEvent&) {
      t1 = now();
      return kGoOn;
    });
    ScriptAssembler a;
    // Probes 2 and 3 stand directly around opcode 91, so the time between them is the opcode's
    // own. Probe 0 has to come first because it sets the flag, and probe 1 last because it turns
    // the flag off again.
    a.op(kProbeOps[0]).op(kProbeOps[2]);
    Op(a, 91, {c.k});
    a.op(kProbeOps[3]).op(kProbeOps[1]);
    EXPECT_EQ(runOps(a), erEnded);
    EXPECT_FALSE(named);
    EXPECT_SAME_PICTURE(*back, c.cleared ? *black : *before);
    if (c.cleared) {
      EXPECT_SAME_PICTURE(*surface(), *black);
    }
    if (c.animated) {
      // now() is virtual time, so the bounds do not depend on the speed of the machine. They lie
      // far apart to separate an animation from an immediate clear without fixing the number of
      // frames.
      EXPECT_GT(t1 - t0, 100u);
    } else {
      EXPECT_LT(t1 - t0, 20u);
    }
  }
}

TEST_F(PictureTest, WipeBoxFillsItsRectangleAndLeavesItsValuesInTheRegisters) {
  std::array<int32_t, kRegCount> regs{};
  // The registers are copied by a probe directly after the opcode, before the end opcode reads an
  // operand of its own.
  probe(0, [&](TDoEvent& e) {
    regs = e.Regs;
    return kGoOn;
  });
  ScriptAssembler a;
  Op(a, 92, {100, 50, 200, 100, static_cast<int32_t>(kYellow), 0, 0, 0});
  a.op(kProbeOps[0]);
  EXPECT_EQ(runOps(a), erEnded);
  const std::unique_ptr<TBitmapX> want = Quad(640, 480, kRed, kGreen, kBlue, kGrey);
  want->FillRect(RectLTWH(100, 50, 200, 100), kYellow);
  EXPECT_SAME_PICTURE(*back, *want);
  EXPECT_SAME_PICTURE(*surface(), *want);
  const std::array<int32_t, 8> listed{100, 50, 200, 100, static_cast<int32_t>(kYellow), 0, 0, 0};
  // Operands go to the registers in order, starting at register 3: the first, 100, is in register
  // 3, the fifth, the colour, in register 7, and the eighth in register 10. Later tests use this
  // to load register 8 or 9 for opcodes that read them without an operand.
  for (size_t r = 0; r < listed.size(); ++r) EXPECT_EQ(regs[3 + r], listed[r]) << r;
}

TEST_F(PictureTest, WipeBoxWhileSkippingFillsAtOnceWhateverItsStyle) {
  uint64_t t0 = 0, t1 = 0;
  probe(0, [&](TDoEvent&) {
    GameFlags->SetOn(gf::Ctrl);
    t0 = now();
    return kGoOn;
  });
  probe(1, [&](TDoEvent&) {
    t1 = now();
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[0]);
  // The same opcode as above, now with non-zero values in its last three operands. With gf::Ctrl
  // on, they must cost no time and must not change the final picture.
  Op(a, 92, {0, 0, 640, 480, static_cast<int32_t>(kWhite), 8, 16, 50});
  a.op(kProbeOps[1]);
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_SAME_PICTURE(*back, *Solid(kWhite));
  EXPECT_LT(t1 - t0, 20u);
}

TEST_F(PictureTest, CoverBoxDrawsOnTheWindowOnlyUnlessAlso) {
  // The last operand decides whether the back buffer gets the same fill. The window surface is
  // covered in both rounds.
  for (const int32_t also : {0, 1}) {
    SCOPED_TRACE(also);
    back->Assign(*Quad(640, 480, kRed, kGreen, kBlue, kGrey));
    window.paint();
    // The window's own paint would copy the back buffer over what the cover drew.
    window.back = nullptr;
    ScriptAssembler a;
    Op(a, 93, {20, 30, 100, 40, static_cast<int32_t>(kYellow), 0, 0, 0, also});
    EXPECT_EQ(runOps(a), erEnded);
    std::unique_ptr<TBitmapX> covered = Quad(640, 480, kRed, kGreen, kBlue, kGrey);
    covered->FillRect(RectLTWH(20, 30, 100, 40), kYellow);
    EXPECT_SAME_PICTURE(*surface(), *covered);
    EXPECT_SAME_PICTURE(*back, also ? *covered : *Quad(640, 480, kRed, kGreen, kBlue, kGrey));
    // The next round calls window.paint() to reset the surface, which needs the back buffer
    // attached again.
    window.back = back.get();
  }
}

// ---------------------------------------------------------------------------------------------
// Rectangle effects: the same routine on a copy of the picture gives the reference

TEST_F(PictureTest, RectangleEffectsOnTheBackBufferAndOnASlot) {
  struct Case {
    // The number of the back buffer form. The slot form is the next number and takes the same
    // operands followed by the slot, so 104 fills the back buffer and 105 a slot.
    uint16_t op;
    std::vector<int32_t> values;  // without the slot
    std::function<void(TBitmapX&)> reference;
  };
  const TRect r = RectLTWH(40, 60, 300, 250);
  const std::vector<Case> cases = {
      {104, {40, 60, 300, 250, static_cast<int32_t>(kCyan)}, [&](TBitmapX& b) { b.FillRect(r, kCyan); }},
      {106, {40, 60, 300, 250, 30}, [&](TBitmapX& b) { b.Brightness(r, 30, false); }},
      {106, {40, 60, 300, 250, 150}, [&](TBitmapX& b) { b.Brightness(r, 150, false); }},
      {110, {40, 60, 300, 250}, [&](TBitmapX& b) { b.Blur5(r); }},
      {112, {40, 60, 300, 250, 16}, [&](TBitmapX& b) { b.Mosaic(r, 1, 16); }},
      {114, {40, 60, 300, 250, 60, 0}, [&](TBitmapX& b) { b.AddNoise(r, 60, 0); }},
      {114, {40, 60, 300, 250, 60, -1}, [&](TBitmapX& b) { b.AddNoise(r, 60, -1); }},
  };
  // A picture with edges inside the rectangle, so that blur and mosaic change it.
  const std::unique_ptr<TBitmapX> start = Quad(640, 480, kRed, kGreen, kBlue, kGrey);
  start->FillRect(RectLTWH(100, 100, 50, 50), kKey);
  for (const Case& c : cases) {
    for (const bool onSlot : {false, true}) {
      SCOPED_TRACE(std::to_string(c.op + onSlot) + (onSlot ? " on slot 7" : " on the back buffer"));
      back->Assign(*start);
      const std::unique_ptr<TBitmapX> want = Copy(*start);
      // The noise routine draws random numbers, so the reference and the opcode must both start
      // from seed 99. Probe 1 seeds again directly before the opcode, since the reference has used
      // up numbers by then.
      RandomSeed(99);
      c.reference(*want);
      // Declared inside the loop so that it is empty at the start of each round. The assertion
      // after the run then proves that probe 2 saw a picture in slot 7 in this very round.
      std::unique_ptr<TBitmapX> slotAfter;
      const std::unique_ptr<TBitmapX> slotPicture = Copy(*start);
      putSlots({{7, slotPicture.get()}});
      probe(1, [&](TDoEvent&) {
        RandomSeed(99);
        return kGoOn;
      });
      probe(2, [&](TDoEvent& e) {
        if (e.Slot(7)) slotAfter = Copy(*e.Slot(7));
        return kGoOn;
      });
      const uint64_t paints = window.paints;
      ScriptAssembler a;
      // onSlot counts as 0 or 1 here, which selects the opcode: 112 + 1 = 113 is the mosaic on a
      // slot.
      a.op(kProbeOps[0]).op(kProbeOps[1]).op(static_cast<uint16_t>(c.op + onSlot));
      for (int32_t v : c.values) a.V(v);
      if (onSlot) a.V(7);
      a.op(kProbeOps[2]);
      EXPECT_EQ(runOps(a), erEnded);
      EXPECT_EQ(window.paints, paints);  // no repaint
      ASSERT_TRUE(slotAfter);
      // The target must match the reference and the other picture must still be the start. Slot 7
      // is filled in both rounds, so a back buffer opcode that wrongly touched it would show.
      EXPECT_SAME_PICTURE(onSlot ? *slotAfter : *back, *want);
      EXPECT_SAME_PICTURE(onSlot ? *back : *slotAfter, *start);
    }
  }
}

TEST_F(PictureTest, BalloonsOnTheBackBufferAndOnASlotWhoseColourIsRegisterEight) {
  const std::unique_ptr<TBitmapX> start = Quad(640, 480, kRed, kGreen, kBlue, kGrey);
  std::unique_ptr<TBitmapX> want = Copy(*start);
  TRect text{};
  DrawBalloon(*want, RectLTWH(50, 40, 300, 120), 3, kWhite, nullptr, text);
  // DrawBalloon hands a rectangle back through its last argument. A value still at its default
  // would mean that the reference is not a real balloon.
  ASSERT_NE(text, TRect{});

  // On the back buffer, with its colour operand.
  ScriptAssembler a;
  Op(a, 108, {50, 40, 300, 120, 3, static_cast<int32_t>(kWhite)});
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_SAME_PICTURE(*back, *want);

  // On a slot: the colour is what register 8 holds, here from the noise opcode's mode before.
  std::unique_ptr<TBitmapX> slotAfter;
  putSlots({{3, start.get()}});
  probe(1, [&](TDoEvent& e) {
    if (e.Slot(3)) slotAfter = Copy(*e.Slot(3));
    return kGoOn;
  });
  ScriptAssembler b;
  // The six operands fill registers 3 to 8, so the last one, kWhite, ends up in register 8. The
  // rectangle has no area, so the noise itself changes nothing.
  Op(b, 114, {0, 0, 0, 0, 0, static_cast<int32_t>(kWhite)});  // an empty rectangle: only registers
  b.op(kProbeOps[0]);
  // The first 3 matches the 3 given to DrawBalloon for the reference, and the second is the slot.
  // There is no colour operand, unlike in opcode 108.
  Op(b, 109, {50, 40, 300, 120, 3, 3});
  b.op(kProbeOps[1]);
  EXPECT_EQ(runOps(b), erEnded);
  ASSERT_TRUE(slotAfter);
  EXPECT_SAME_PICTURE(*slotAfter, *want);
}

// ---------------------------------------------------------------------------------------------
// Background and picture slots

TEST_F(PictureTest, SetBackgroundByKDrawsIntoTheBackBufferAndShowsItOnTheWindow) {
  const std::unique_ptr<TBitmapX> bg = Quad(640, 480, kYellow, kCyan, kWhite, kKey);
  cg.add("BG01", "BMP", BmpOf(*bg));
  const std::unique_ptr<TBitmapX> start = Quad(640, 480, kRed, kGreen, kBlue, kGrey);
  struct Case {
    int32_t k;
    bool skipping;
    bool drawn, shown;
  };
  // -1 draws into the back buffer and leaves the window alone, 0 to 9 are taken as draws that also
  // show, and values on either side of that range, -2 and 10, draw nothing. Skipping changes none
  // of these results.
  const Case cases[] = {{-1, false, true, false}, {-1, true, true, false}, {0, false, true, true},
                        {1, false, true, true},   {5, true, true, true},   {9, false, true, true},
                        {10, false, false, false}, {-2, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("k " + std::to_string(c.k) + (c.skipping ? " skipping" : ""));
    back->Assign(*start);
    window.paint();
    probe(0, [&](TDoEvent&) {
      GameFlags->SetValue(gf::Ctrl, c.skipping);
      return kGoOn;
    });
    ScriptAssembler a;
    a.op(kProbeOps[0]).op(116).S("BG01").V(c.k);
    EXPECT_EQ(runOps(a), erEnded);
    // The name is recorded in every case, also for k = 10 and k = -2, where nothing is drawn.
    EXPECT_EQ(info.BackgroundName.str(), "BG01");
    EXPECT_SAME_PICTURE(*back, c.drawn ? *bg : *start);
    EXPECT_SAME_PICTURE(*surface(), c.shown ? *bg : *start);
  }
}

TEST_F(PictureTest, SetBackgroundRecordsAMissingNameCutTo20AndDrawsNothing) {
  const std::unique_ptr<TBitmapX> start = Copy(*back);
  ScriptAssembler a;
  a.op(116).S("NoSuchBackgroundPictureAtAll").V(0);
  EXPECT_EQ(runOps(a), erEnded);
  // The first 20 of the 28 characters are kept. The name is recorded although no such picture
  // exists.
  EXPECT_EQ(info.BackgroundName.str(), "NoSuchBackgroundPict");
  EXPECT_SAME_PICTURE(*back, *start);
}

TEST_F(PictureTest, SlotsAreGrabbedLoadedAndFreedOnlyInTheirRanges) {
  const std::unique_ptr<TBitmapX> pic = Quad(40, 30, kYellow, kCyan, kWhite, kKey);
  cg.add("PIC", "BMP", BmpOf(*pic));
  dir.write("LOOSE.BMP", BmpOf(*Quad(20, 10, kWhite, kWhite, kRed, kRed)));
  // Opcode 119 is given a bare file name, so the current directory has to be the one that
  // LOOSE.BMP was written to while the script runs.
  testkit::CurrentDirGuard cd(dir.path());

  std::array<std::unique_ptr<TBitmapX>, kPictureSlots> seen;
  // Copies the slots inside the script, after the last opcode under test, so the checks do not
  // depend on what the slots hold once the run is over.
  probe(1, [&](TDoEvent& e) {
    for (int32_t s = 0; s < kPictureSlots; ++s) seen[s] = e.Pictures[s] ? Copy(*e.Pictures[s]) : nullptr;
    return kGoOn;
  });
  const std::unique_ptr<TBitmapX> old = Quad(8, 8, kGrey, kGrey, kGrey, kGrey);
  // Slots 4 and 5 hold a picture so that a failed load can be seen to keep it. Slot 49, the last
  // script slot, holds one so that freeing it has an effect.
  putSlots({{4, old.get()}, {5, old.get()}, {49, old.get()}});
  ScriptAssembler a;
  a.op(kProbeOps[0]);
  // The four colours meet at (320, 240), so a square of 20 from (310, 230) takes 10 x 10 pixels of
  // each. The result equals a small Quad, which also shows that the grab is not shifted.
  Op(a, 117, {310, 230, 20, 20, 0});   // across the four quadrants
  Op(a, 117, {0, 0, 10, 10, 50});      // not a script slot
  Op(a, 117, {0, 0, 10, 10, -1});
  a.op(118).S("PIC").V(1);
  a.op(118).S("PIC").V(50);
  a.op(118).S("Missing").V(4);         // keeps the old picture
  a.op(119).S("LOOSE.BMP").V(2);
  a.op(119).S("GONE.BMP").V(5);        // keeps the old picture
  a.op(119).S("LOOSE.BMP").V(57);
  a.op(120).V(49);
  a.op(120).V(58);
  a.op(kProbeOps[1]);
  EXPECT_EQ(runOps(a), erEnded);

  ASSERT_TRUE(seen[0] && seen[1] && seen[2] && seen[4] && seen[5]);
  EXPECT_SAME_PICTURE(*seen[0], *Quad(20, 20, kRed, kGreen, kBlue, kGrey));
  EXPECT_SAME_PICTURE(*seen[1], *pic);
  EXPECT_SAME_PICTURE(*seen[2], *Quad(20, 10, kWhite, kWhite, kRed, kRed));
  EXPECT_SAME_PICTURE(*seen[4], *old);
  EXPECT_SAME_PICTURE(*seen[5], *old);
  EXPECT_FALSE(seen[49]);
  // Grabs and loads aimed at 50 and 57 must not have put a picture there, nor in any other slot
  // from 50 up.
  for (int32_t s = 50; s < kPictureSlots; ++s) EXPECT_FALSE(seen[s]) << s;
}

TEST_F(PictureTest, FreeingAStandSlotForgetsTheStandButLeavesItsPicture) {
  const std::unique_ptr<TBitmapX> under = Quad(8, 8, kGrey, kGrey, kGrey, kGrey);
  bool freed = true;
  probe(0, [&](TDoEvent& e) {
    // Slot 50 + n belongs to stand n, so slot 52 is the picture of stand 2. Slot 57 can be freed
    // as well.
    e.Pictures[52] = Copy(*under);
    e.Pictures[57] = Copy(*under);
    info.StandNames[2] = "Stand2";
    info.StandNames[3] = "Stand3";
    info.StandParams[2] = 40;
    // Stand 2 is listed twice on purpose: freeing its slot takes out one entry only, which leaves
    // {3, 2}.
    info.StandList = {3, 2, 2};
    return kGoOn;
  });
  probe(1, [&](TDoEvent& e) {
    freed = !e.Pictures[52] && !e.Pictures[57];
    EXPECT_TRUE(info.StandNames[2].empty());
    EXPECT_EQ(info.StandNames[3].str(), "Stand3");
    // The parameter goes back to 100 from the 40 set above, while the entries of stand 3 are left
    // as they were.
    EXPECT_EQ(info.StandParams[2], 100);
    EXPECT_EQ(info.StandList, (std::vector<int32_t>{3, 2}));
    return kGoOn;
  });
  const std::unique_ptr<TBitmapX> screen = Copy(*back);
  ScriptAssembler a;
  a.op(kProbeOps[0]).op(120).V(52).op(120).V(57);
  a.op(120).V(53);  // no picture there: the stand is not touched
  a.op(kProbeOps[1]);
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_TRUE(freed);
  EXPECT_SAME_PICTURE(*back, *screen);
}

// ---------------------------------------------------------------------------------------------
// Reveals and picture draws

TEST_F(PictureTest, RevealsOfSlotsMatchTheirRoutines) {
  // A source with a keyed corner: the keyed reveals leave the back buffer there.
  const std::unique_ptr<TBitmapX> src = Quad(120, 80, kKey, kYellow, kCyan, kWhite);
  struct Case {
    // 121 and 122 reveal the whole slot, copied and keyed. 123 and 124 do the same with a part of
    // it, given by four more operands after the position.
    uint16_t op;
    std::vector<int32_t> values;
    std::function<void(TBitmapX&)> reference;
  };
  const std::vector<Case> cases = {
      {121, {100, 50, 0, 0, 0}, [&](TBitmapX& b) { b.BlitCopy(100, 50, src->BoundsRect(), *src); }},
      {121, {-30, -20, 4, 8, 1}, [&](TBitmapX& b) { b.BlitCopy(-30, -20, src->BoundsRect(), *src); }},
      {122, {100, 50, 0, 0, 0}, [&](TBitmapX& b) { b.BlitKeyed(100, 50, src->BoundsRect(), *src); }},
      {123, {200, 10, 50, 30, 40, 40, 0, 0, 0},
       [&](TBitmapX& b) { b.BlitCopy(200, 10, RectLTWH(50, 30, 40, 40), *src); }},
      {124, {200, 10, 0, 0, 100, 60, 0, 0, 0},
       [&](TBitmapX& b) { b.BlitKeyed(200, 10, RectLTWH(0, 0, 100, 60), *src); }},
  };
  const std::unique_ptr<TBitmapX> start = Quad(640, 480, kRed, kGreen, kBlue, kGrey);
  // One slot from the script's own range and one from the stands' range. Reveals read both,
  // although loads and grabs refuse slot 57 as a target.
  for (const int32_t slot : {9, 57}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.op) + " from slot " + std::to_string(slot));
      back->Assign(*start);
      window.paint();
      const std::unique_ptr<TBitmapX> want = Copy(*start);
      // Only the finished picture is compared. The draw at (-30, -20) also checks that a source
      // reaching over the edge is cut at the same place by the opcode and by its routine.
      c.reference(*want);
      putSlots({{slot, src.get()}});
      ScriptAssembler a;
      a.op(kProbeOps[0]).op(c.op);
      for (int32_t v : c.values) a.V(v);
      a.V(slot);
      EXPECT_EQ(runOps(a), erEnded);
      EXPECT_SAME_PICTURE(*back, *want);
      // Reveals show their result themselves, so the surface must agree without a separate repaint
      // opcode.
      EXPECT_SAME_PICTURE(*surface(), *want);
    }
  }
}

TEST_F(PictureTest, AnimatedRevealsEndOnThePictureAndSkippingMakesThemPlain) {
  const std::unique_ptr<TBitmapX> src = Quad(200, 100, kYellow, kCyan, kWhite, kKey);
  const std::unique_ptr<TBitmapX> want = Quad(640, 480, kRed, kGreen, kBlue, kGrey);
  // The source has a corner in kKey, and opcode 121 copies it like the other colours, so the
  // reference is a plain copy.
  want->BlitCopy(50, 60, src->BoundsRect(), *src);
  for (const bool skipping : {false, true}) {
    SCOPED_TRACE(skipping);
    back->Assign(*Quad(640, 480, kRed, kGreen, kBlue, kGrey));
    uint64_t t0 = 0, t1 = 0;
    probe(0, [&](TDoEvent& e) {
      e.Pictures[0] = Copy(*src);
      // The flag is set before the time is read, and both happen after the picture is in place, so
      // the interval covers the reveal alone.
      GameFlags->SetValue(gf::Ctrl, skipping);
      t0 = now();
      return kGoOn;
    });
    probe(1, [&](TDoEvent&) {
      t1 = now();
      return kGoOn;
    });
    ScriptAssembler a;
    a.op(kProbeOps[0]);
    Op(a, 121, {50, 60, 4, 8, 20, 0});  // a blind reveal of 8 lines, 20 ms a frame
    a.op(kProbeOps[1]);
    EXPECT_EQ(runOps(a), erEnded);
    EXPECT_SAME_PICTURE(*back, *want);
    if (skipping) {
      EXPECT_LT(t1 - t0, 50u);
    } else {
      EXPECT_GT(t1 - t0, 100u);
    }
  }
}

TEST_F(PictureTest, DrawPictureAndAlphaSlotBlendByOpacity) {
  const std::unique_ptr<TBitmapX> pic = Quad(60, 40, kWhite, kYellow, kCyan, kKey);
  // The alpha is 255 everywhere, so how far the picture blends depends only on the opacity. The
  // same pixels stored as a BMP have no alpha and are drawn keyed instead.
  cg.add("ALPHA", "ZQA", ZqaOf(*pic, 255));
  cg.add("KEYED", "BMP", BmpOf(*pic));
  const std::unique_ptr<TBitmapX> start = Quad(640, 480, kRed, kGreen, kBlue, kGrey);

  // Called after both pictures are added and before the test reads info.CGArchive itself, both for
  // alphaPic and for the references.
  openArchives();
  const std::unique_ptr<TBitmapX> alphaPic = TBitmapX::CreateFromArchive(info.CGArchive, "ALPHA");
  // 125: the alpha picture at opacity 50, the keyed one keyed; no repaint.
  {
    const std::unique_ptr<TBitmapX> want = Copy(*start);
    want->DrawArchivePicture(10, 20, info.CGArchive, "ALPHA", 50);
    want->DrawArchivePicture(300, 200, info.CGArchive, "KEYED", 50);
    back->Assign(*start);
    window.paint();
    const uint64_t paints = window.paints;
    ScriptAssembler a;
    a.op(125).S("ALPHA").V(10).V(20).V(50);
    a.op(125).S("KEYED").V(300).V(200).V(50);
    // A missing name draws nothing and does not end the script: the run still returns erEnded.
    a.op(125).S("Missing").V(0).V(0).V(100);
    EXPECT_EQ(runOps(a), erEnded);
    EXPECT_SAME_PICTURE(*back, *want);
    // The reference comes from the same routine as the opcode, so the two would also agree if
    // neither drew anything. This check rules that out.
    EXPECT_NE(FirstDifference(*back, *start), std::nullopt);
    EXPECT_EQ(window.paints, paints);
  }
  // 126: the opacity is what register 9 holds, left by an earlier opcode.
  for (const int32_t opacity : {100, 50, 11}) {
    SCOPED_TRACE(opacity);
    ASSERT_TRUE(alphaPic && alphaPic->HasAlpha());
    const std::unique_ptr<TBitmapX> want = Copy(*start);
    // The part starts at (10, 5) in the source and lands at (5, 6), so mixing up the two positions
    // would show.
    want->BlitAlpha(5, 6, RectLTWH(10, 5, 40, 30), *alphaPic, opacity);
    back->Assign(*start);
    putSlots({{12, alphaPic.get()}});
    ScriptAssembler a;
    a.op(kProbeOps[0]);
    Op(a, 114, {0, 0, 0, 0, 0, 0});                        // registers 3..8 only
    // The seventh operand goes to register 3 + 6 = 9. Opcode 114 stops at register 8 and could not
    // set it.
    Op(a, 92, {0, 0, 0, 0, 0, 0, opacity, 0});             // register 9 := opacity, an empty wipe
    Op(a, 126, {5, 6, 10, 5, 40, 30, 12});
    EXPECT_EQ(runOps(a), erEnded);
    EXPECT_SAME_PICTURE(*back, *want);
    // An opacity of 11 leaves the screen as it was. The comparison with start is needed because
    // the one above would also pass if the opcode and the reference both drew faintly.
    if (opacity == 11) {
      EXPECT_SAME_PICTURE(*back, *start);
    }
  }
}

TEST_F(PictureTest, RevealsToTheWindowLeaveTheBackBufferUnlessAlso) {
  const std::unique_ptr<TBitmapX> src = Quad(100, 60, kYellow, kCyan, kWhite, kKey);
  const std::unique_ptr<TBitmapX> start = Quad(640, 480, kRed, kGreen, kBlue, kGrey);
  struct Case {
    uint16_t op;
    std::vector<int32_t> values;
    TRect part;
  };
  const Case cases[] = {{127, {30, 40, 0, 0, 0}, src->BoundsRect()},
                        {127, {30, 40, 22, 16, 0}, src->BoundsRect()},
                        {128, {30, 40, 20, 10, 50, 40, 0, 0, 0}, RectLTWH(20, 10, 50, 40)}};
  for (const Case& c : cases) {
    for (const int32_t also : {0, 1}) {
      // The style is the third value of opcode 127 and the seventh of 128, because 128 has the
      // four numbers of the part in front of it.
      SCOPED_TRACE(std::to_string(c.op) + " style " + std::to_string(c.values[c.op == 127 ? 2 : 6]) + " also " +
                   std::to_string(also));
      back->Assign(*start);
      window.paint();
      // With a back buffer attached, a paint would cover the window-only drawing, so it is
      // detached for the run and attached again before the next round paints.
      window.back = nullptr;
      putSlots({{20, src.get()}});
      ScriptAssembler a;
      a.op(kProbeOps[0]).op(c.op);
      for (int32_t v : c.values) a.V(v);
      a.V(20).V(also);
      EXPECT_EQ(runOps(a), erEnded);
      window.back = back.get();
      const std::unique_ptr<TBitmapX> shown = Copy(*start);
      // The finished picture does not depend on the style, so one plain copy is the reference for
      // all the cases.
      shown->BlitCopy(30, 40, c.part, *src);
      EXPECT_SAME_PICTURE(*surface(), *shown);
      EXPECT_SAME_PICTURE(*back, also ? *shown : *start);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Blits

TEST_F(PictureTest, BlitsFromSlotsToTheBackBufferAndBetweenSlots) {
  const std::unique_ptr<TBitmapX> src = Quad(80, 60, kKey, kYellow, kGrey, 0x404040);
  const std::unique_ptr<TBitmapX> alphaSrc = Copy(*src);
  {
    const std::vector<uint8_t> zqa = testkit::WriteZqc({80, 60, Bgr(*src), std::vector<uint8_t>(80 * 60, 128)});
    alphaSrc->LoadZqcFromMemory(zqa.data(), zqa.size());
    // Without alpha, the references for opcode 135 would not test blending at all.
    ASSERT_TRUE(alphaSrc->HasAlpha());
  }
  const std::unique_ptr<TBitmapX> dstStart = Quad(160, 120, kRed, kGreen, kBlue, kGrey);
  const std::unique_ptr<TBitmapX> backStart = Quad(640, 480, kRed, kGreen, kBlue, kGrey);
  const TRect part = RectLTWH(10, 5, 60, 50);
  struct Case {
    uint16_t op;
    // For 129 to 131 the list is the position, the part and the source slot. 132 to 135 put the
    // target slot, 2, in front, and 135 has its opacity just before the source slot.
    std::vector<int32_t> values;  // everything after the opcode
    bool onBack;
    // Of the cases listed, only opcode 131 repaints the window.
    bool repaints;
    std::function<void(TBitmapX&)> reference;
  };
  const std::vector<Case> cases = {
      {129, {15, 25, 10, 5, 60, 50, 1}, true, false, [&](TBitmapX& b) { b.BlitCopy(15, 25, part, *src); }},
      {130, {15, 25, 10, 5, 60, 50, 1}, true, false, [&](TBitmapX& b) { b.BlitKeyed(15, 25, part, *src); }},
      {131, {15, 25, 10, 5, 60, 50, 1}, true, true, [&](TBitmapX& b) { b.BlitKeyedAdd(15, 25, part, *src); }},
      {129, {-5, 470, 10, 5, 60, 50, 1}, true, false, [&](TBitmapX& b) { b.BlitCopy(-5, 470, part, *src); }},
      {132, {2, -20, 30, 1}, false, false, [&](TBitmapX& b) { b.DrawBitmap(-20, 30, *src, 0); }},
      {133, {2, 15, 25, 10, 5, 60, 50, 1}, false, false, [&](TBitmapX& b) { b.BlitCopy(15, 25, part, *src); }},
      {134, {2, 15, 25, 10, 5, 60, 50, 1}, false, false, [&](TBitmapX& b) { b.BlitKeyed(15, 25, part, *src); }},
      {135, {2, 15, 25, 10, 5, 60, 50, 100, 3}, false, false,
       [&](TBitmapX& b) { b.BlitAlpha(15, 25, part, *alphaSrc, 100); }},
      {135, {2, 15, 25, 10, 5, 60, 50, 50, 3}, false, false,
       [&](TBitmapX& b) { b.BlitAlpha(15, 25, part, *alphaSrc, 50); }},
      {135, {2, 15, 25, 10, 5, 60, 50, 11, 3}, false, false, [&](TBitmapX&) {}},
      // Slots outside their ranges or without a picture: nothing.
      {129, {15, 25, 10, 5, 60, 50, 58}, true, false, [&](TBitmapX&) {}},
      {129, {15, 25, 10, 5, 60, 50, 4}, true, false, [&](TBitmapX&) {}},
      {132, {2, 0, 0, 50}, false, false, [&](TBitmapX&) {}},
      {133, {2, 15, 25, 10, 5, 60, 50, -1}, false, false, [&](TBitmapX&) {}},
      {134, {50, 15, 25, 10, 5, 60, 50, 1}, false, false, [&](TBitmapX&) {}},
      {135, {2, 15, 25, 10, 5, 60, 50, 100, 49}, false, false, [&](TBitmapX&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.op) + " " + ::testing::PrintToString(c.values));
    back->Assign(*backStart);
    window.paint();
    const uint64_t paints = window.paints;
    const std::unique_ptr<TBitmapX> want = Copy(c.onBack ? *backStart : *dstStart);
    c.reference(*want);
    std::unique_ptr<TBitmapX> dstAfter;
    // Slot 50 is filled on purpose: the cases that name it must be refused for the number itself,
    // not because the slot is empty. Slots 4 and 49 stay empty for the opposite reason.
    putSlots({{1, src.get()}, {2, dstStart.get()}, {3, alphaSrc.get()}, {50, src.get()}});
    probe(1, [&](TDoEvent& e) {
      if (e.Slot(2)) dstAfter = Copy(*e.Slot(2));
      return kGoOn;
    });
    ScriptAssembler a;
    a.op(kProbeOps[0]).op(c.op);
    for (int32_t v : c.values) a.V(v);
    a.op(kProbeOps[1]);
    EXPECT_EQ(runOps(a), erEnded);
    ASSERT_TRUE(dstAfter);
    EXPECT_SAME_PICTURE(c.onBack ? *back : *dstAfter, *want);
    // Whichever of the two pictures is not the target has to be untouched. This catches an opcode
    // that draws into the back buffer instead of the slot, or the other way round.
    EXPECT_SAME_PICTURE(c.onBack ? *dstAfter : *back, c.onBack ? *dstStart : *backStart);
    EXPECT_EQ(window.paints > paints, c.repaints);
  }
}

TEST_F(PictureTest, BlitFromAStandSlotToTheBackBuffer) {
  const std::unique_ptr<TBitmapX> src = Quad(80, 60, kWhite, kYellow, kCyan, kKey);
  // Opcode 129 accepts a stand slot as its source, whereas 132 refuses the same slot in the test
  // above.
  putSlots({{50, src.get()}});
  ScriptAssembler a;
  a.op(kProbeOps[0]);
  Op(a, 129, {0, 0, 0, 0, 80, 60, 50});
  EXPECT_EQ(runOps(a), erEnded);
  const std::unique_ptr<TBitmapX> want = Quad(640, 480, kRed, kGreen, kBlue, kGrey);
  want->BlitCopy(0, 0, src->BoundsRect(), *src);
  EXPECT_SAME_PICTURE(*back, *want);
}

// ---------------------------------------------------------------------------------------------
// Sprites

class SpriteTest : public PictureTest {
 protected:
  // The first picture of sprite tests: 40 x 20 in four colours, its right half to be cut off
  // by the sprite width in some tests.
  SpriteTest() : sprite(Quad(40, 20, kWhite, kYellow, kCyan, kKey)) { cg.add("SPR", "BMP", BmpOf(*sprite)); }
  // Holds the same pixels as the archive picture SPR, so the tests can draw their references from
  // it and can put it into slots.
  std::unique_ptr<TBitmapX> sprite;
};

TEST_F(SpriteTest, ShowMovesASpriteAtTheNextUpdateAndRestoresWhatWasUnder) {
  const std::unique_ptr<TBitmapX> start = Copy(*back);
  std::vector<std::unique_ptr<TBitmapX>> frames;
  // Takes one copy of the back buffer each time the script reaches the probe. The script does so
  // five times, and the checks below use the copies in that order.
  probe(1, [&](TDoEvent&) {
    frames.push_back(Copy(*back));
    return kGoOn;
  });
  ScriptAssembler a;
  // Loads the picture with width 40 into sprite 3. Opcode 98 then only notes the position, mode
  // and sprite, and opcode 100 does the drawing.
  a.op(94).S("SPR").V(40).V(3);
  Op(a, 98, {300, 220, 0, 3});
  a.op(kProbeOps[1]);  // nothing drawn before the update
  a.op(100).op(kProbeOps[1]);
  Op(a, 98, {10, 10, 0, 3});
  a.op(kProbeOps[1]);  // still where it was
  a.op(100).op(kProbeOps[1]);
  // -1 hides all sprites. The picture disappears from the back buffer only with the update that
  // follows.
  a.op(99).V(-1).op(100).op(kProbeOps[1]);
  EXPECT_EQ(runOps(a), erEnded);
  ASSERT_EQ(frames.size(), 5u);

  std::unique_ptr<TBitmapX> at300 = Copy(*start);
  at300->BlitKeyed(300, 220, sprite->BoundsRect(), *sprite);
  // Built from the clean start and not from at300, so a sprite left behind at its old place would
  // make the comparison fail.
  std::unique_ptr<TBitmapX> at10 = Copy(*start);
  at10->BlitKeyed(10, 10, sprite->BoundsRect(), *sprite);
  EXPECT_SAME_PICTURE(*frames[0], *start);
  EXPECT_SAME_PICTURE(*frames[1], *at300);
  EXPECT_SAME_PICTURE(*frames[2], *at300);
  EXPECT_SAME_PICTURE(*frames[3], *at10);
  EXPECT_SAME_PICTURE(*frames[4], *start);
  EXPECT_SAME_PICTURE(*surface(), *start);  // the update repaints
}

TEST_F(SpriteTest, ModesWidthsAndOverlapsDrawLikeTheirBlits) {
  const std::unique_ptr<TBitmapX> start = Copy(*back);
  ScriptAssembler a;
  a.op(kProbeOps[0]);
  a.op(94).S("SPR").V(40).V(0);
  a.op(94).S("SPR").V(20).V(1);  // its left half only
  Op(a, 95, {6, 40, 2});         // from a slot
  Op(a, 96, {6, 10, 5, 20, 10, 20, 3});  // from part of it
  // 255 is the highest sprite number; 256 is refused in the next test.
  Op(a, 95, {6, 40, 255});
  a.op(94).S("SPR").V(40).V(4);
  Op(a, 98, {100, 100, 0, 0});
  Op(a, 98, {100, 100, 1, 1});  // drawn over sprite 0
  Op(a, 98, {200, 100, 2, 2});
  Op(a, 98, {300, 100, 3, 3});
  Op(a, 98, {400, 100, 3, 255});
  Op(a, 98, {0, 0, 0, 4});
  a.op(99).V(4);  // hidden again before the update
  a.op(100);
  // Filling the slots after the script is assembled is fine, because the probe only has to be set
  // before the run.
  putSlots({{6, sprite.get()}});
  EXPECT_EQ(runOps(a), erEnded);
  // The references are drawn in the order of the sprite numbers, which matters at (100, 100),
  // where sprite 1 lies over sprite 0. Modes 0 to 3 are keyed, mirrored, flipped and turned by 180
  // degrees.
  std::unique_ptr<TBitmapX> want = Copy(*start);
  want->BlitKeyed(100, 100, RectLTWH(0, 0, 40, 20), *sprite);
  want->BlitKeyedMirror(100, 100, RectLTWH(0, 0, 20, 20), *sprite);
  want->BlitKeyedFlip(200, 100, RectLTWH(0, 0, 40, 20), *sprite);
  // Sprite 3 was cut from slot 6 as a part of its own, so it is turned within its 20 x 10 pixels
  // and not within the whole picture.
  const std::unique_ptr<TBitmapX> part = sprite->CopyRegion(RectLTWH(10, 5, 20, 10));
  want->BlitKeyedRotate180(300, 100, RectLTWH(0, 0, 20, 10), *part);
  want->BlitKeyedRotate180(400, 100, RectLTWH(0, 0, 40, 20), *sprite);
  EXPECT_SAME_PICTURE(*back, *want);
}

TEST_F(SpriteTest, BadIndexesMissingPicturesAndFreedSpritesDrawNothing) {
  const std::unique_ptr<TBitmapX> start = Copy(*back);
  // The expectations stand inside the probe, so without this flag the test would pass even if the
  // script never got there.
  bool checked = false;
  probe(1, [&](TDoEvent& e) {
    checked = true;
    EXPECT_FALSE(e.Sprites[0].Picture);  // missing name: reset, no picture
    EXPECT_EQ(e.Sprites[0].Width, 1);
    EXPECT_FALSE(e.Sprites[1].Picture);  // slot 50 is not a script slot
    EXPECT_FALSE(e.Sprites[2].Picture);  // freed
    EXPECT_TRUE(e.Sprites[5].Picture);   // index 256 reset nothing
    EXPECT_EQ(e.Sprites[5].Visible, -1);
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[0]);
  // A good picture is loaded into sprite 0 first, so the failed load has something to remove: the
  // sprite ends up without a picture and with width 1.
  a.op(94).S("SPR").V(40).V(0).op(94).S("Missing").V(40).V(0);
  Op(a, 95, {50, 40, 1});
  Op(a, 96, {-1, 0, 0, 10, 10, 40, 1});
  a.op(94).S("SPR").V(40).V(2).op(97).V(2);
  a.op(94).S("SPR").V(40).V(5);
  Op(a, 98, {0, 0, 0, 5});
  a.op(94).S("SPR").V(40).V(256).op(94).S("SPR").V(40).V(-1);
  Op(a, 95, {6, 40, 256});
  Op(a, 96, {6, 0, 0, 10, 10, 40, -1});
  a.op(97).V(256).op(97).V(-1);
  Op(a, 98, {0, 0, 0, 256});
  Op(a, 98, {0, 0, 0, -1});
  // -1 would hide every sprite, but -2 and 256 hide none. Sprite 5, shown above, must therefore
  // still be visible in the probe.
  a.op(99).V(256).op(99).V(-2);
  // Sprites 0, 1 and 2 are shown although they have no picture, so the update has to pass over
  // them.
  for (int32_t i : {0, 1, 2}) Op(a, 98, {50, 50, 0, i});
  a.op(kProbeOps[1]);
  // Sprite 5 does have a picture and would be drawn by the update, so it is hidden once the probe
  // has looked at it.
  a.op(99).V(5).op(100);
  putSlots({{6, sprite.get()}, {50, sprite.get()}});
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_TRUE(checked);
  EXPECT_SAME_PICTURE(*back, *start);
}

// ---------------------------------------------------------------------------------------------
// Screen effects

// A window that keeps a copy of the back buffer at every paint, while asked to.
class RecordingWindow : public Window {
 public:
  RecordingWindow(testkit::HeadlessApp& h, TBitmapX* b) : Window(h) { back = b; }
  void paint() override {
    Window::paint();
    // Keeps the back buffer, not the window surface, so back must be set while recording is on.
    if (recording) frames.push_back(Copy(*back));
  }
  // Off at first, so paints before the effect under test do not get into frames. Probes turn it on
  // just before the effect.
  bool recording = false;
  std::vector<std::unique_ptr<TBitmapX>> frames;
};

class FrameTest : public PictureTest {
 protected:
  // The base class has made the back buffer by the time the recorder is built. From here on paints
  // go to the recorder, so tests of this class look at its frames and not at window.paints.
  FrameTest() : recorder(h, back.get()) { h.setHandler(&recorder); }
  // The application must stop pointing at the recorder before the member is destroyed, which
  // happens right after this body.
  ~FrameTest() override { h.setHandler(&window); }
  RecordingWindow recorder;
};

bool NoTimerHeld() {
  // Looks only at the slots below kFrameTimer. A timer in that slot or above it does not count as
  // held.
  for (int32_t s = 0; s < kFrameTimer; ++s)
    if (TimerSlots[s].Active) return false;
  return true;
}

TEST_F(PictureTest, QuakeShakesForUpToItsDurationThenPutsTheScreenBack) {
  const std::unique_ptr<TBitmapX> start = Copy(*back);
  struct Case {
    int32_t duration;
    bool skipping;
  };
  // A duration of 1 leaves one possible length. 0 and -5 behave the same way: one shaken frame and
  // the restore.
  for (const Case c : {Case{1, false}, Case{300, false}, Case{300, true}, Case{0, false}, Case{-5, false}}) {
    SCOPED_TRACE(std::to_string(c.duration) + (c.skipping ? " skipping" : ""));
    back->Assign(*start);
    uint64_t t0 = 0, t1 = 0, paints0 = 0, paints1 = 0;
    probe(0, [&](TDoEvent&) {
      GameFlags->SetValue(gf::Ctrl, c.skipping);
      t0 = now();
      paints0 = window.paints;
      return kGoOn;
    });
    probe(1, [&](TDoEvent& e) {
      t1 = now();
      paints1 = window.paints;
      // After the effect the event must have no effect timer left and no slot may still be active,
      // whether the shake ran or was skipped.
      EXPECT_EQ(e.EffectTimer, -1);
      EXPECT_TRUE(NoTimerHeld());
      return kGoOn;
    });
    ScriptAssembler a;
    a.op(kProbeOps[0]);
    Op(a, 145, {16, 8, 30, c.duration});
    a.op(kProbeOps[1]);
    EXPECT_EQ(runOps(a), erEnded);
    EXPECT_SAME_PICTURE(*back, *start);
    EXPECT_SAME_PICTURE(*surface(), *start);
    const uint64_t frames = paints1 - paints0;
    if (c.skipping) {
      EXPECT_EQ(frames, 0u);
    } else if (c.duration <= 1) {
      EXPECT_EQ(frames, 2u);  // one shaken frame, then the screen put back
      EXPECT_LE(t1 - t0, 40u);
    } else {
      EXPECT_GE(frames, 2u);
      // The shake lasts at most 300. The last frame can run over by up to its own 30, and the rest
      // is slack.
      EXPECT_LE(t1 - t0, 300u + 40u);
    }
  }
}

TEST_F(FrameTest, QuakeFramesAreTheScreenMovedWithinTheAmplitudesOverBlack) {
  const std::unique_ptr<TBitmapX> start = Copy(*back);
  probe(0, [&](TDoEvent&) {
    RandomSeed(5);
    recorder.recording = true;
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[0]);
  Op(a, 145, {16, 7, 30, 200});
  EXPECT_EQ(runOps(a), erEnded);
  recorder.recording = false;
  // The same draws from the same random numbers: the length first, then two per frame.
  RandomSeed(5);
  // The length is at least 1 and at most the 200 given to the opcode. It has to be drawn first, or
  // all the offsets below would come from the wrong numbers.
  const int32_t length = Random(200) + 1;
  const size_t frames = recorder.frames.size();
  // Also protects the code below: with no frames at all, frames - 1 would wrap around and back()
  // would have nothing to return.
  ASSERT_GE(frames, 2u);
  // The last recorded frame is the restored screen, so frames - 1 were shaken, 30 apart. For a
  // length of 100 up to four are allowed, since 4 * 30 = 120 is within 130.
  EXPECT_LE((frames - 1) * 30, static_cast<size_t>(length) + 30);
  for (size_t f = 0; f + 1 < frames; ++f) {
    SCOPED_TRACE(f);
    // dx runs from -8 to 7 and dy from -3 to 3, because half of the odd amplitude 7 is rounded
    // down to 3. dx must be drawn before dy to match the order in which the opcode uses the random
    // numbers.
    const int32_t dx = Random(16) - 8, dy = Random(7) - 3;
    // The reference starts black, so the strip that the moved picture uncovers has to be black
    // too.
    const std::unique_ptr<TBitmapX> want = TBitmapX::CreateSize(640, 480, 0);
    want->DrawBitmap(dx, dy, *start, 0);
    EXPECT_SAME_PICTURE(*recorder.frames[f], *want);
  }
  EXPECT_SAME_PICTURE(*recorder.frames.back(), *start);
}

TEST_F(PictureTest, FlashFillsAndRestoresCountTimes) {
  const std::unique_ptr<TBitmapX> start = Copy(*back);
  for (const int32_t count : {0, 1, 3, -2}) {
    for (const bool skipping : {false, true}) {
      SCOPED_TRACE(std::to_string(count) + (skipping ? " skipping" : ""));
      back->Assign(*start);
      uint64_t t0 = 0, t1 = 0, paints0 = 0, paints1 = 0;
      probe(0, [&](TDoEvent&) {
        GameFlags->SetValue(gf::Ctrl, skipping);
        t0 = now();
        paints0 = window.paints;
        return kGoOn;
      });
      probe(1, [&](TDoEvent& e) {
        t1 = now();
        paints1 = window.paints;
        EXPECT_EQ(e.EffectTimer, -1);
        EXPECT_TRUE(NoTimerHeld());
        return kGoOn;
      });
      ScriptAssembler a;
      a.op(kProbeOps[0]);
      Op(a, 146, {count, static_cast<int32_t>(kWhite)});
      a.op(kProbeOps[1]);
      EXPECT_EQ(runOps(a), erEnded);
      // A negative count gives no flash, the same as 0.
      const int32_t n = std::max(count, 0);
      // Each flash paints twice, once filled and once restored. This holds while skipping as well,
      // unlike the quake, which then paints nothing.
      EXPECT_EQ(paints1 - paints0, static_cast<uint64_t>(2 * n));
      EXPECT_SAME_PICTURE(*back, *start);
      if (!skipping) {
        // A flash takes between 150 and 170, so three of them take 450 to 520 with the slack of
        // 10. While skipping, the limit for three is 25.
        EXPECT_GE(t1 - t0, static_cast<uint64_t>(150 * n));
        EXPECT_LE(t1 - t0, static_cast<uint64_t>(170 * n + 10));
      } else {
        EXPECT_LE(t1 - t0, static_cast<uint64_t>(5 * n + 10));
      }
    }
  }
}

TEST_F(FrameTest, FlashShowsTheColourAndTheScreenInTurn) {
  const std::unique_ptr<TBitmapX> start = Copy(*back);
  const std::unique_ptr<TBitmapX> yellow = Solid(kYellow);
  probe(0, [&](TDoEvent&) {
    recorder.recording = true;
    return kGoOn;
  });
  ScriptAssembler a;
  a.op(kProbeOps[0]);
  Op(a, 146, {2, static_cast<int32_t>(kYellow)});
  EXPECT_EQ(runOps(a), erEnded);
  recorder.recording = false;
  ASSERT_EQ(recorder.frames.size(), 4u);
  // Even frames show the colour and odd ones the restored screen, so the four frames are yellow,
  // start, yellow, start.
  for (size_t f = 0; f < 4; ++f) EXPECT_SAME_PICTURE(*recorder.frames[f], f % 2 ? *start : *yellow) << f;
}

TEST_F(PictureTest, AStopRequestedDuringAQuakeOrAFlashEndsItAndTheScript) {
  const std::unique_ptr<TBitmapX> start = Copy(*back);
  // INT32_MAX flashes would not end within the test, and the quake's length is drawn from just as
  // wide a range, so it is the stop that has to end the effect.
  const std::pair<uint16_t, std::vector<int32_t>> effects[] = {{145, {16, 8, 30, INT32_MAX}},
                                                               {146, {INT32_MAX, static_cast<int32_t>(kWhite)}}};
  for (const auto& [op, values] : effects) {
    SCOPED_TRACE(op);
    back->Assign(*start);
    uint64_t t0 = 0;
    probe(0, [&](TDoEvent& e) {
      t0 = now();
      // The task falls due while the effect is waiting for its next frame. It keeps a reference to
      // the event, which is still in use by the running script at that moment.
      h.backend().taskAt(t0 + 500, [&e] { e.RequestStop(erStopped); });
      return kGoOn;
    });
    ScriptAssembler a;
    a.op(kProbeOps[0]).op(op);
    for (int32_t v : values) a.V(v);
    a.op(kOpEnd).V(0);
    // The result has to be erStopped, not erEnded: the end opcode behind the effect must not be
    // what finishes the run. Each effect runs under a script name of its own.
    EXPECT_EQ(runScript(a, "Stop" + std::to_string(op)), erStopped);
    EXPECT_LT(now() - t0, 2000u);
    EXPECT_TRUE(NoTimerHeld());
    EXPECT_EQ(ev->EffectTimer, -1);
  }
}

TEST_F(PictureTest, RepaintWindowShowsTheBackBuffer) {
  back->FillRect(RectLTWH(0, 0, 50, 50), kYellow);
  const std::unique_ptr<TBitmapX> drawn = Copy(*back);
  // Drawing on the back buffer directly does not reach the window. This confirms that the two
  // differ, so the opcode has something to do.
  EXPECT_NE(FirstDifference(*surface(), *drawn), std::nullopt);
  ScriptAssembler a;
  a.op(147);
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_SAME_PICTURE(*surface(), *drawn);
}

// ---------------------------------------------------------------------------------------------
// Bad scripts

TEST_F(PictureTest, OperandsCutShortEndTheScriptWithCodeTwo) {
  // Each opcode with one operand fewer than it reads (the script ends there).
  const std::vector<std::pair<uint16_t, int>> ops = {
      {90, 0},  {91, 0},  {92, 7},  {93, 8},  {95, 2},  {96, 6},  {97, 0},  {98, 3},  {99, 0},
      {104, 4}, {105, 5}, {106, 4}, {107, 5}, {108, 5}, {109, 5}, {110, 3}, {111, 4}, {112, 4},
      {113, 5}, {114, 5}, {115, 6}, {117, 4}, {120, 0}, {121, 5}, {122, 5}, {123, 9}, {124, 9},
      {126, 6}, {127, 6}, {128, 10}, {129, 6}, {130, 6}, {131, 6}, {132, 3}, {133, 7}, {134, 7},
      {135, 8}, {145, 3}, {146, 1}};
  const std::unique_ptr<TBitmapX> start = Copy(*back);
  for (const auto& [op, values] : ops) {
    SCOPED_TRACE(op);
    ScriptAssembler a;
    a.op(op);
    // All the operands given are zero. Opcode 92 reads eight and gets seven here, so the script
    // runs out in the middle of the list.
    for (int k = 0; k < values; ++k) a.V(0);
    EXPECT_EQ(runScript(a, "Cut" + std::to_string(op)), erBadScript);
  }
  for (const uint16_t op : {94, 116, 118, 119, 125}) {
    SCOPED_TRACE(op);
    ScriptAssembler a;
    // The text is complete, but the numbers that should follow it are missing.
    a.op(op).S("SPR");
    EXPECT_EQ(runScript(a, "CutS" + std::to_string(op)), erBadScript);
    ScriptAssembler b;
    // The first two bytes are the length of the text, 9 with the low byte first, but only three
    // characters follow. The size 5 is passed explicitly because the zero byte would otherwise end
    // the string.
    b.op(op).raw(std::string_view("\x09\x00SPR", 5));  // a text longer than the script
    EXPECT_EQ(runScript(b, "CutL" + std::to_string(op)), erBadScript);
  }
  // The operands are read before anything is drawn, so none of the cut scripts has changed the
  // screen.
  EXPECT_SAME_PICTURE(*back, *start);
}

TEST_F(PictureTest, HugeRectanglesAndOffsetsAreCutToThePictures) {
  const std::unique_ptr<TBitmapX> start = Copy(*back);
  // With these values a plain 32-bit sum of position and size overflows: big + big is 4294967294.
  // Clipping has to cope with that before it touches any pixels.
  const int32_t big = INT32_MAX, low = INT32_MIN;
  ScriptAssembler a;
  a.op(kProbeOps[0]);
  Op(a, 104, {big, big, big, big, 0});
  Op(a, 104, {low, low, -1, -1, 0});
  Op(a, 110, {big - 1, 0, big, big});
  // The right edge is INT32_MIN + INT32_MAX = -1, so this rectangle ends just left of the picture
  // and nothing may change.
  Op(a, 112, {low, low, big, big, big});
  Op(a, 114, {big, low, big, big, big, 0});
  Op(a, 108, {big, big, big, big, 3, 0});
  Op(a, 117, {big, big, big, big, 0});
  Op(a, 129, {big, low, big, big, big, big, 1});
  Op(a, 133, {1, low, big, low, low, big, big, 1});
  Op(a, 135, {1, big, big, low, low, big, big, 100, 1});
  Op(a, 121, {big, big, 0, big, 0, 1});
  Op(a, 121, {low, low, 4, 8, 0, 1});
  Op(a, 92, {big, big, big, big, 0, 0, 0, big});
  Op(a, 92, {low, low, big, big, 0, 0, 0, 0});
  // The amplitudes are at both extremes. The offsets do not matter for the result, as the quake
  // puts the screen back at the end.
  Op(a, 145, {big, low, 0, 3});
  // The part lies wholly outside the picture in slot 1. The sprite is still shown and updated
  // afterwards, and must draw nothing.
  Op(a, 96, {1, big, big, big, big, big, 0});
  Op(a, 98, {big, big, 3, 0});
  a.op(100);
  // Slot 1 holds a full copy of the screen. A draw that landed in the wrong place would shift the
  // quadrants and be noticed.
  putSlots({{1, start.get()}});
  EXPECT_EQ(runOps(a), erEnded);
  EXPECT_SAME_PICTURE(*back, *start);
}

}  // namespace
}  // namespace kiro::scripttest
