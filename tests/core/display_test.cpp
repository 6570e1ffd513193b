/*
 * Runs the display-mode table, full-screen switching and start-up state against the headless
 * backend's fake display, so no real screen changes mode. A test fills in the fake's desktop and
 * mode list, then start() runs StartServiceUnit, which builds DisplayModes from them. The checks
 * then read back the fake's current mode and its change and restore counts, along with the shared
 * GameFlags. Whatever the fake should offer or refuse has to be set before start().
 */
#include <gtest/gtest.h>

#include "core/CommonEx.h"
#include "testkit/HeadlessApp.h"

namespace kiro {
namespace {

using Fake = HeadlessBackend::FakeDisplay;

class DisplayTest : public ::testing::Test {
 protected:
  testkit::HeadlessApp h;
  Fake& display() { return h.backend().display; }
  // Leaves the fake's refused list, full-screen state and counters alone, so a test that starts
  // more than once resets those itself.
  void start(DisplayMode desktop, std::vector<DisplayMode> modes) {
    display().desktop = desktop;
    display().modes = std::move(modes);
    StartServiceUnit();
  }
  TVideoMode current() {
    const DisplayMode& c = display().current;
    return TVideoMode{c.Width, c.Height, c.BitsPerPixel};
  }
};

// The first four cases list the preferred depth second, so taking the first 640x480 mode found
// would fail them.
TEST_F(DisplayTest, DepthPreference) {
  struct Case {
    const char* name;
    std::vector<DisplayMode> modes;
    int32_t picked;  // 0: no full screen
  } cases[] = {
      {"16 before 32", {{640, 480, 32}, {640, 480, 16}}, 16},
      {"24 before 16", {{640, 480, 16}, {640, 480, 24}}, 24},
      {"15 before 32", {{640, 480, 32}, {640, 480, 15}}, 15},
      {"32 before 64", {{640, 480, 64}, {640, 480, 32}}, 32},
      {"deep modes last", {{640, 480, 64}, {640, 480, 8}}, 64},
      {"8 bits is no candidate", {{640, 480, 8}, {800, 600, 16}}, 0},
      {"no 640x480", {{1024, 768, 32}, {800, 600, 16}}, 0},
  };
  for (const Case& c : cases) {
    // One fake serves every case; without this reset the change count would carry over from the
    // case before.
    display().fullScreen = false;
    display().changes = 0;
    start({1920, 1080, 32}, c.modes);
    EXPECT_EQ(EnterFullScreen640(), c.picked != 0) << c.name;
    EXPECT_EQ(GameFlags->Get(gf::DisplayChanged), c.picked != 0) << c.name;
    if (c.picked) {
      EXPECT_EQ(current().BitsPerPixel, c.picked) << c.name;
      EXPECT_EQ(display().changes, 1) << c.name;
    } else {
      EXPECT_EQ(display().changes, 0) << c.name;
    }
    // Clears DisplayChanged as well; left set, it would make the next case's EnterFullScreen640
    // return false.
    RestoreDisplay();
  }
}

TEST_F(DisplayTest, AFailedChangeFallsToTheNextClass) {
  display().refused = {{640, 480, 16}};
  start({1920, 1080, 32}, {{640, 480, 16}, {640, 480, 32}});
  // The refused mode failed its test change and is not in the table at all.
  EXPECT_EQ(DisplayModes.Count, 2);
  EXPECT_TRUE(EnterFullScreen640());
  EXPECT_EQ(current().BitsPerPixel, 32);
}

TEST_F(DisplayTest, EnterTwiceRestoreTwice) {
  start({1920, 1080, 32}, {{640, 480, 32}});
  EXPECT_TRUE(EnterFullScreen640());
  // A second entry while the mode is already changed is refused without touching the display, so
  // the count stays at 1.
  EXPECT_FALSE(EnterFullScreen640());
  EXPECT_EQ(display().changes, 1);
  EXPECT_TRUE(RestoreDisplay());
  EXPECT_FALSE(RestoreDisplay());
  EXPECT_EQ(display().restores, 1);
  EXPECT_FALSE(GameFlags->Get(gf::DisplayChanged));
}

TEST_F(DisplayTest, SmallDesktopLocksSwitching) {
  start({640, 480, 32}, {{640, 480, 32}, {640, 480, 16}});
  EXPECT_TRUE(GameFlags->Get(gf::DisplayLocked));
  // Once start-up has locked the flag, writing false to it has no effect, and full screen stays
  // refused although 640x480 modes are listed.
  GameFlags->SetValue(gf::DisplayLocked, false);
  EXPECT_TRUE(GameFlags->Get(gf::DisplayLocked)) << "locked";
  EXPECT_FALSE(EnterFullScreen640());
  EXPECT_EQ(display().changes, 0);
}

TEST_F(DisplayTest, NoModesLocksSwitching) {
  start({1920, 1080, 32}, {});
  EXPECT_TRUE(GameFlags->Get(gf::DisplayLocked));
  // The desktop mode takes entry 0 even when nothing is enumerated.
  EXPECT_EQ(DisplayModes.Count, 1);
  EXPECT_EQ(DisplayModes.Modes[0].Width, 1920);
}

TEST_F(DisplayTest, ProbeCountsEnumeratedModesAndKeepsDistinctOnes) {
  display().desktop = {1920, 1080, 32};
  display().modes = {{800, 600, 32}, {800, 600, 32}, {800, 600, 16}, {640, 480, 32}};
  // The result counts duplicates: 800x600x32 is listed twice, giving 4. The table stores it once,
  // and reaches 4 only because the desktop is added.
  EXPECT_EQ(ProbeDisplay(), 4);
  EXPECT_EQ(DisplayModes.Count, 4);  // desktop + three distinct
  EXPECT_EQ(DisplayModes.Modes[0].Height, 1080);
  EXPECT_EQ(DisplayModes.Modes[3].Width, 640);

  display().modes.clear();
  // Widths 640 to 1139 are all distinct, so only the table's capacity can stop it growing.
  for (int i = 0; i < 500; ++i) display().modes.push_back({640 + i, 480, 32});
  ProbeDisplay();
  EXPECT_EQ(DisplayModes.Count, kMaxDisplayModes);
}

TEST_F(DisplayTest, RaiseColorDepthKeepsTheDesktopSize) {
  // 640x480x16 comes before 800x600x16, so a choice made by depth alone would change the desktop
  // size.
  start({800, 600, 8}, {{800, 600, 8}, {640, 480, 16}, {800, 600, 16}});
  EXPECT_TRUE(RaiseColorDepth());
  EXPECT_EQ(current().Width, 800);
  EXPECT_EQ(current().BitsPerPixel, 16);
  EXPECT_FALSE(RaiseColorDepth());  // already changed
}

TEST_F(DisplayTest, StartLoadsTheSevenCursorsUnderTheirNumbers) {
  start({1920, 1080, 32}, {{640, 480, 32}});
  const auto& c = h.backend().cursors;
  ASSERT_EQ(c.size(), 7u);
  for (int id = 1; id <= 7; ++id) {
    ASSERT_TRUE(c.count(id)) << id;
    EXPECT_EQ(c.at(id).Width, 32) << id;
    EXPECT_EQ(c.at(id).Height, 32) << id;
  }
  // Each hotspot is on an opaque pixel: the tip of the pointer, of the arrows, the hand's finger.
  for (const auto& [id, image] : c) {
    // Pixels are stored row by row with alpha in the top byte, which must be 0xFF for an opaque
    // hotspot.
    uint32_t p = image.Pixels[static_cast<size_t>(image.HotY * image.Width + image.HotX)];
    if (id != 7) {
      EXPECT_EQ(p >> 24, 0xFFu) << id;
    }
  }
  EXPECT_EQ(c.at(1).HotX, 1);     // CURSOR1, the pointer
  EXPECT_EQ(c.at(3).HotX, 29);    // RC points right
  EXPECT_EQ(c.at(4).HotX, 1);     // LC points left
  EXPECT_EQ(c.at(5).HotY, 1);     // UC points up
  EXPECT_EQ(c.at(6).HotY, 29);    // DC points down
  EXPECT_EQ(c.at(7).HotX, 16);    // CURSOR3, the hourglass, centred
}

TEST_F(DisplayTest, StartClearsPendingEffectsAndTheBand) {
  // Marks every entry as pending so that the cleared ones below must come from start-up; entry 0
  // is not checked.
  for (bool& p : SEPending) p = true;
  start({1920, 1080, 32}, {{640, 480, 32}});
  for (int32_t i = 1; i < kSEChannels; ++i) EXPECT_FALSE(SEPending[i]);
  EXPECT_FALSE(GameFlags->Get(gf::BandShown));
  EXPECT_EQ(TimerPeriod, 1);
}

}  // namespace
}  // namespace kiro
