// The title sequence and its menu, the settings menu, the picture gallery, the scene replay and
// the in-scene system menu, driven by scripted clicks on the headless window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "platform/Keys.h"
#include "presentation/MenuUtility.h"
#include "presentation/ZQGraphicBM.h"
#include "script/EventerII.h"
#include "shell_fixture.h"
#include "sound/DDSDPCM.h"
#include "testkit/ScriptAssembler.h"

namespace kiro::shelltest {
namespace {

constexpr TColor Rgb(int r, int g, int b) {
  return static_cast<TColor>(r) | static_cast<TColor>(g) << 8 | static_cast<TColor>(b) << 16;
}

// The colours of the test's pictures.
constexpr TColor kLogo = Rgb(0xC0, 0x20, 0x30), kVisual = Rgb(0x20, 0x50, 0x70), kTitlePanel = Rgb(0x30, 0x30, 0x60),
                 kConfigPanel = Rgb(0x50, 0x60, 0x20), kSysPanel = Rgb(0x44, 0x22, 0x66),
                 kSceneMode = Rgb(0x12, 0x34, 0x56), kFull = Rgb(0xE0, 0xD0, 0x10), kUpperHalf = Rgb(0x11, 0xEE, 0x22),
                 kLowerHalf = Rgb(0x99, 0x22, 0xDD), kScene = Rgb(0xAA, 0xCC, 0x10);
// The sheet cell of item i in column c (0 normal, 1 disabled, 2 blink, 3 highlight).
constexpr TColor Cell(int32_t i, int32_t c) { return Rgb(0x10 + 0x0C * i, 0x20 + 0x40 * c, 0x99); }
// Page p of the gallery, and the thumbnail of gallery entry e.
constexpr TColor PageColor(int32_t p) { return Rgb(0x18 * p, 0x80, 0x40); }
constexpr TColor ThumbColor(int32_t e) { return Rgb(0xF0 - e, 0x60, 0x08 + e); }
// The glyph cell of character code c in the version font.
constexpr TColor Glyph(int32_t c) { return Rgb(c, 0x44, 0x88); }

// A picture whose pixel (x, y) has colour at(x, y), as an 8-bit bitmap.
template <class At>
std::vector<uint8_t> Picture(int32_t w, int32_t h, At&& at) {
  std::vector<testkit::BgrEntry> palette;
  std::map<TColor, uint8_t> index;
  std::vector<uint8_t> px(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const TColor c = at(x, y);
      auto it = index.find(c);
      if (it == index.end()) {
        if (palette.size() == 256) throw std::logic_error("more than 256 colours");
        it = index.emplace(c, static_cast<uint8_t>(palette.size())).first;
        palette.push_back({static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
      }
      px[static_cast<size_t>(y) * w + x] = it->second;
    }
  }
  testkit::BmpOptions o;
  o.bits = 8;
  o.colorsUsed = static_cast<uint32_t>(palette.size());
  return testkit::WriteBmp(w, h, px, palette, o);
}
std::vector<uint8_t> Solid(int32_t w, int32_t h, TColor c) {
  return Picture(w, h, [c](int32_t, int32_t) { return c; });
}
// A button sheet: `items` rows of h pixels, four columns of w pixels.
std::vector<uint8_t> Sheet(int32_t items, int32_t w, int32_t h) {
  return Picture(4 * w, items * h, [=](int32_t x, int32_t y) { return Cell(y / h, x / w); });
}

// Inverted and halved, as a locked thumbnail shows.
TColor LockedLook(TColor c) {
  TColor r = 0;
  for (int s = 0; s < 24; s += 8) r |= static_cast<TColor>(((255 - ((c >> s) & 0xFF)) >> 1) << s);
  return r;
}
TColor Halved(TColor c) { return (c >> 1) & 0x7F7F7F; }

// Where to click: the title's items, the settings buttons, the region menus' places.
TPoint TitleItem(int32_t i) { return {320, 90 + 60 * i}; }
TPoint SettingsButton(int32_t result) { return {319 + 62 * (result / 2), result % 2 == 0 ? 211 : 281}; }
constexpr TPoint kPlaceCorner[16] = {{10, 80},   {10, 180},  {10, 280},  {10, 380},  {150, 150}, {150, 250},
                                     {150, 350}, {270, 170}, {270, 270}, {390, 150}, {390, 250}, {390, 350},
                                     {530, 80},  {530, 180}, {530, 280}, {530, 380}};
TPoint Place(int32_t i) { return {kPlaceCorner[i].X + 50, kPlaceCorner[i].Y + 37}; }
constexpr TPoint kPreviousPage{287, 400}, kNextPage{357, 400}, kExit{319, 440};
// On no item of any menu here.
constexpr TPoint kNowhere{220, 20};
TPoint SystemItem(int32_t i) { return {544, 396 + 24 * i}; }

// Gallery entries with thumbnails in the test's archive: 0 and 1 on page 1, 26 ("V-1s00") on
// page 2 at place 10, 143 on page 9 at place 15.
constexpr int32_t kThumbEntries[] = {0, 1, 26, 143};

// The game folder with the title's, the settings', the gallery's and the replay's pictures, and
// the replay's first scene; with `pictures` false the plain folder of the window's tests.
class Title : public ShellTest {
 protected:
  explicit Title(bool pictures = true) {
    TKIRBForm::LogoShown = true;
    for (int32_t& v : ScriptVars) v = 0;
    CurrentBGMName.clear();
    if (pictures) writePictures();
  }

  void writePictures() {
    testkit::NafWriter aux, basic, cg, scenario;
    aux.add("GameOver", "BMP", Solid(8, 8, 0));
    aux.add("RAVTTL", "BMP", Solid(640, 480, kLogo));
    aux.add("MVMenu2", "BMP", Solid(640, 360, kTitlePanel));
    aux.add("MVButton2", "BMP", Sheet(6, 640, 60));
    basic.add("FONT", "DAT", testkit::DotFont());
    basic.add("MainVisual", "BMP", Solid(640, 480, kVisual));
    basic.add("AN911Alpha", "BMP", Picture(95 * 7, 9, [](int32_t x, int32_t) { return Glyph(32 + x / 7); }));
    basic.add("ConfigMenu", "BMP", Solid(612, 224, kConfigPanel));
    basic.add("CFButton", "BMP", Sheet(10, 50, 66));
    basic.add("TextSysMenu", "BMP", Solid(128, 80, kSysPanel));
    basic.add("TextSysButton", "BMP", Sheet(3, 120, 24));
    char name[16];
    for (int32_t p = 1; p <= 9; ++p) {
      std::snprintf(name, sizeof name, "CGMODE%02d", p);
      cg.add(name, "BMP", Solid(640, 480, PageColor(p)));
    }
    for (int32_t e : kThumbEntries) cg.add("mini" + CGTable[static_cast<size_t>(e)].Picture, "BMP", Solid(100, 75, ThumbColor(e)));
    cg.add(CGTable[0].Picture, "BMP", Solid(640, 480, kFull));
    cg.add("V-1s00", "BMP", Picture(640, 960, [](int32_t, int32_t y) { return y < 480 ? kUpperHalf : kLowerHalf; }));
    cg.add("SCENEMODE", "BMP", Solid(640, 480, kSceneMode));
    scenario.add("mini" + SceneTable[0].Picture, "BMP", Solid(100, 75, kScene));
    testkit::ScriptAssembler s;
    s.op(35).D(3, 0, 10).V(7);  // ScriptVars[10] := 7
    s.op(2).V(0);
    scenario.add(SceneTable[0].Script, "DAT", s.finish());
    dir.write("DATA/AUXFile.NAF", aux.bytes());
    dir.write("DATA/BasicCG.NAF", basic.bytes());
    dir.write("DATA/CG.NAF", cg.bytes());
    dir.write("DATA/Scenario.NAF", scenario.bytes());
  }

  // Times from now on.
  uint64_t at(uint64_t ms) { return h.now() + ms; }
  void click(uint64_t ms, TPoint p) { h.backend().clickAt(ms, MouseButton::Left, p.X, p.Y); }
  void rightClick(uint64_t ms) { h.backend().clickAt(ms, MouseButton::Right, 5, 5); }
  // A check at a time of the run; every one must have run when the test ends.
  void task(uint64_t ms, std::function<void()> f) {
    ++tasks_;
    h.backend().taskAt(ms, [this, f = std::move(f)] {
      ++tasksRun_;
      f();
    });
  }
  void TearDown() override { EXPECT_EQ(tasksRun_, tasks_) << "checks that never ran"; }

  TColor back(TPoint p) const { return form->BackBuffer->GetPixelColor(p.X, p.Y); }
  TColor screen(TPoint p) {
    const uint8_t* px = h.app().surface().row(p.Y) + 3 * p.X;
    return Rgb(px[2], px[1], px[0]);
  }
  std::string music() const {
    std::string m;
    ResolveDataFile("Data\\BGM\\EM01.dat", m);
    return m;
  }
  bool playing(int32_t channel) {
    TDDSDChannel* c = form->Sound->ChannelOf(channel);
    return c && (c->GetStatus() & 1) != 0;
  }

 private:
  int tasks_ = 0, tasksRun_ = 0;
};

class TitleWithoutPictures : public Title {
 protected:
  TitleWithoutPictures() : Title(false) {}
};

// ---------------------------------------------------------------------------------------------
// The title sequence

TEST_F(Title, FirstTitleShowsTheLogoThenTheTitlePictureAndItsMenu) {
  TKIRBForm::LogoShown = false;
  create();
  const uint64_t t0 = h.now();
  // The logo while it is waited on, then the title picture under the menu's panel.
  task(t0 + 1000, [this] { EXPECT_EQ(screen({320, 20}), kLogo); });
  task(t0 + 2500, [this] {
    EXPECT_EQ(form->Mode, gmTitle);
    EXPECT_EQ(screen({320, 20}), kVisual);
    EXPECT_EQ(screen({320, 90}), kTitlePanel);
    // The version label: both passes keyed, the second one pixel further right.
    EXPECT_EQ(back({543, 470}), Glyph('V'));
    EXPECT_EQ(back({544 + 7 * 9 + 3, 470}), Glyph(' '));
    EXPECT_EQ(back({544 + 7 * 10 + 3, 470}), Glyph('.'));
    EXPECT_EQ(screen({544 + 7 * 10 + 3, 470}), Glyph('.'));
    EXPECT_TRUE(form->Sound->StreamOpen);
    EXPECT_TRUE(form->Sound->Loop);
    EXPECT_EQ(CurrentBGMName, music());
  });
  h.backend().closeAt(t0 + 3000);
  form->UMTitle();
  EXPECT_TRUE(TKIRBForm::LogoShown);
  // The close ended the menu: back to idle.
  EXPECT_EQ(form->Mode, gmIdle);
}

TEST_F(Title, LaterTitlesHaveNoLogo) {
  create();
  task(at(300), [this] {
    EXPECT_EQ(form->Mode, gmTitle);
    EXPECT_EQ(screen({320, 20}), kVisual);
  });
  h.backend().closeAt(at(400));
  form->UMTitle();
}

TEST_F(Title, DisabledItemsShowTheirDisabledImageButTheHiddenSceneItem) {
  create();
  task(at(300), [this] {
    EXPECT_FALSE(TitleMenu.Enabled[1]);
    EXPECT_FALSE(TitleMenu.Enabled[3]);
    EXPECT_FALSE(TitleMenu.Enabled[4]);
    EXPECT_EQ(back(TitleItem(0)), kTitlePanel);
    EXPECT_EQ(back(TitleItem(1)), Cell(1, 1));
    EXPECT_EQ(back(TitleItem(3)), Cell(3, 1));
    EXPECT_EQ(back(TitleItem(4)), kTitlePanel);
  });
  h.backend().closeAt(at(400));
  form->UMTitle();
}

TEST_F(Title, LockedItemsCannotBeChosen) {
  create();
  // No save, no picture, no scene: load, gallery and scene replay do nothing; exit still does.
  click(at(100), TitleItem(1));
  click(at(400), TitleItem(3));
  click(at(700), TitleItem(4));
  task(at(1000), [this] { EXPECT_EQ(form->Mode, gmTitle); });
  click(at(1100), TitleItem(5));
  form->UMTitle();
  EXPECT_TRUE(h.app().terminated());
}

TEST_F(Title, EachItemRunsItsScreenInItsMode) {
  struct Case {
    const char* name;
    int32_t item;
    uint8_t mode;
    TPoint leave;  // the click that ends the screen; none: a right click
    bool rightLeaves;
  } cases[] = {
      {"settings", 2, gmTitleSubMenu, {}, true},
      {"gallery", 3, gmTitleSubMenu, kExit, false},
      {"scenes", 4, gmStory, kExit, false},
  };
  std::vector<uint8_t> block(kOptionsBlockSize, 0);
  block[opt::CGFlags] = 1;         // picture 0
  block[opt::SceneFlags + 1] = 1;  // scene 0
  dir.write("BASIC.DAR", block);
  create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    click(at(100), TitleItem(c.item));
    task(at(1200), [&] { EXPECT_EQ(form->Mode, c.mode); });
    if (c.rightLeaves)
      rightClick(at(1500));
    else
      click(at(1500), c.leave);
    form->UMTitle();
    EXPECT_EQ(form->Mode, gmIdle);
  }
}

// Clicks whose press and release arrive together (a touchpad's tap, a remote desktop's click)
// and short key taps choose as held ones do.
TEST_F(Title, InstantClicksAndShortTapsChoose) {
  create();
  h.backend().clickAt(at(100), MouseButton::Left, TitleItem(2).X, TitleItem(2).Y, 0);
  task(at(1200), [&] { EXPECT_EQ(form->Mode, gmTitleSubMenu); });
  h.backend().clickAt(at(1500), MouseButton::Right, 5, 5, 0);
  form->UMTitle();
  EXPECT_EQ(form->Mode, gmIdle);
  // In key mode: an arrow enters it on the first item (a new game), Return tapped for no time
  // chooses it, and the question that follows is cancelled by a tap of the right button.
  form->Step = 7;
  h.backend().keyPressAt(at(100), vk::Down, 0);
  h.backend().keyPressAt(at(400), vk::Return, 0);
  h.backend().clickAt(at(1500), MouseButton::Right, 5, 5, 0);
  form->UMTitle();
  EXPECT_EQ(form->Mode, gmIdle);
  EXPECT_EQ(form->Step, 7);
  EXPECT_GE(spy->count(UM_UI_SOUND), 3u);
}

TEST_F(Title, TheTitleComesBackAfterASubMenuWithoutTheLogo) {
  create();
  form->Mode = gmIdle;
  click(at(100), TitleItem(2));  // settings
  rightClick(at(1500));
  task(at(2500), [this] { EXPECT_EQ(form->Mode, gmTitle); });
  runUntilClose(at(3000));
  EXPECT_EQ(spy->count(UM_TITLE), 2u);
}

TEST_F(Title, CancellingTheNewGameQuestionReturnsToTheTitle) {
  create();
  form->Step = 7;
  click(at(100), TitleItem(0));
  rightClick(at(1500));
  form->UMTitle();
  EXPECT_EQ(form->Mode, gmIdle);
  EXPECT_EQ(form->Step, 7);
  pump();
  EXPECT_EQ(spy->count(UM_ADVANCE_STORY), 0u);
}

TEST_F(Title, StartingANewGameAsksTheStoryForStepZero) {
  create();
  form->Step = 7;
  click(at(100), TitleItem(0));
  // In the choice window: the first arrow takes the keys, Return picks the first line.
  h.backend().keyPressAt(at(1500), vk::Down);
  h.backend().keyPressAt(at(1800), vk::Return);
  form->UMTitle();
  EXPECT_EQ(form->Step, 0);
  // The story's step runs from the message; here it is only caught.
  EXPECT_EQ(form->Mode, gmTitle);
  const std::vector<Received> posted = takePosted();
  ASSERT_EQ(std::count_if(posted.begin(), posted.end(), [](const Received& r) { return r.msg == UM_ADVANCE_STORY; }), 1);
  for (const Received& r : posted) {
    if (r.msg != UM_ADVANCE_STORY) continue;
    EXPECT_EQ(r.wParam, 0);
    EXPECT_EQ(r.lParam, 0);
  }
}

TEST_F(Title, ExitWipesToBlackAndClosesTheWindow) {
  create();
  OptionsBlock[opt::CGFlags + 3] = 9;
  click(at(100), TitleItem(5));
  form->UMTitle();
  EXPECT_TRUE(h.app().terminated());
  EXPECT_TRUE(GameFlags->Get(gf::Quit));
  EXPECT_EQ(back({320, 20}), 0u);
  const std::string written = options();
  ASSERT_EQ(written.size(), static_cast<size_t>(kOptionsBlockSize));
  EXPECT_EQ(written[opt::CGFlags + 3], 9);
}

TEST_F(Title, OnlyTheUsedUnlockBytesCount) {
  create();
  struct Case {
    int32_t offset;
    bool cg, scene;
  } cases[] = {
      {opt::CGFlags, true, false},           {opt::CGFlags + 143, true, false}, {opt::CGFlags + 144, false, false},
      {opt::SceneFlags, false, false},       {opt::SceneFlags + 1, false, true}, {opt::SceneFlags + 14, false, true},
      {opt::SceneFlags + 15, false, false},  {opt::CGFlags - 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    OptionsBlock.fill(0);
    OptionsBlock[static_cast<size_t>(c.offset)] = 1;
    EXPECT_EQ(form->AnyCGUnlocked(), c.cg);
    EXPECT_EQ(form->AnySceneUnlocked(), c.scene);
  }
}

TEST_F(TitleWithoutPictures, MissingPicturesLeaveTheMenusWorking) {
  TKIRBForm::LogoShown = false;
  std::vector<uint8_t> block(kOptionsBlockSize, 0xFF);
  dir.write("BASIC.DAR", block);
  create();
  ASSERT_FALSE(h.app().terminated());
  const uint64_t t0 = h.now();
  // Settings: a toggle and a cancel.
  click(t0 + 2500, TitleItem(2));
  click(t0 + 3500, SettingsButton(0));
  rightClick(t0 + 4000);
  form->UMTitle();
  EXPECT_EQ(OptionWord(opt::MusicOff), 0);
  // The gallery: a picture that is not there, back, and out.
  click(at(100), TitleItem(3));
  click(at(1000), Place(0));
  click(at(3000), kNowhere);
  click(at(3500), kExit);
  form->UMTitle();
  EXPECT_EQ(form->Mode, gmIdle);
  // The replay: a scene whose script is not there, and out.
  click(at(100), TitleItem(4));
  click(at(1000), Place(0));
  click(at(2000), kExit);
  form->UMTitle();
  EXPECT_EQ(form->Mode, gmIdle);
  EXPECT_TRUE(form->Sound->StreamOpen);
}

// ---------------------------------------------------------------------------------------------
// The settings menu

TEST_F(Title, SettingsTogglesReachTheOptionsTheFlagsTheSoundAndTheDisplay) {
  create();
  form->PlayTitleMusic();
  ASSERT_TRUE(form->Sound->StreamOpen);
  struct Toggle {
    int32_t result, word, value;
  } toggles[] = {
      {1, opt::MusicOff, -1},   {3, opt::EffectsOff, -1}, {5, opt::FullScreen, -1}, {7, opt::ShortBattleAnimations, -1},
      {9, opt::EasyBattles, 1}, {0, opt::MusicOff, 0},    {2, opt::EffectsOff, 0},  {4, opt::FullScreen, 0},
      {6, opt::ShortBattleAnimations, 0}, {8, opt::EasyBattles, 0},
  };
  // What every option word must have brought about.
  auto consistent = [this] {
    const bool musicOff = OptionWord(opt::MusicOff) != 0, effectsOff = OptionWord(opt::EffectsOff) != 0;
    EXPECT_EQ(GameFlags->Get(gf::MusicOff), musicOff);
    EXPECT_EQ(form->Sound->StreamOpen.load(), !musicOff);
    EXPECT_EQ(GameFlags->Get(gf::EffectsOff), effectsOff);
    EXPECT_EQ(GameFlags->Get(gf::UISoundOff), effectsOff);
    StopSound(form->Sound.get(), 6);
    form->UMUISound(0);
    EXPECT_EQ(playing(6), !effectsOff);
    StopSound(form->Sound.get(), 6);
    EXPECT_EQ(h.backend().display.fullScreen, OptionWord(opt::FullScreen) != 0);
  };
  uint64_t t = at(300);
  // The button of the current state cannot be pressed: music is on.
  click(t, SettingsButton(0));
  task(t + 300, [&] {
    EXPECT_EQ(back(SettingsButton(0)), Cell(0, 1));
    EXPECT_EQ(back(SettingsButton(1)), kConfigPanel);
    EXPECT_EQ(OptionWord(opt::MusicOff), 0);
    consistent();
  });
  for (const Toggle& g : toggles) {
    t += 400;
    click(t, SettingsButton(g.result));
    task(t + 300, [&] {
      SCOPED_TRACE(g.result);
      EXPECT_EQ(OptionWord(g.word), g.value);
      // The pressed button is now the disabled one, its partner the one to press.
      EXPECT_EQ(back(SettingsButton(g.result)), Cell(g.result, 1));
      EXPECT_EQ(back(SettingsButton(g.result ^ 1)), kConfigPanel);
      consistent();
    });
  }
  rightClick(t + 400);
  form->RunSettingsMenu();
  EXPECT_EQ(h.backend().display.changes, 1);
  EXPECT_EQ(h.backend().display.restores, 1);
  // The remembered music came back.
  EXPECT_EQ(form->Sound->CurrentName, music());
  EXPECT_EQ(h.backend().display.fullScreen, false);
}

TEST_F(Title, MusicTurnedOnPlaysTheTitleMusicWhenItWasOffSinceStart) {
  writeOptions(opt::MusicOff, -1);
  create();
  ASSERT_TRUE(GameFlags->Get(gf::MusicOff));
  click(at(100), TitleItem(2));
  click(at(1500), SettingsButton(0));
  task(at(2000), [this] {
    EXPECT_TRUE(form->Sound->StreamOpen);
    EXPECT_EQ(form->Sound->CurrentName, music());
    EXPECT_FALSE(GameFlags->Get(gf::MusicOff));
  });
  rightClick(at(2500));
  form->UMTitle();
}

TEST_F(Title, MusicTurnedOnBeforeAnyWasRequestedPlaysTheTableEntryAsItStands) {
  writeOptions(opt::MusicOff, -1);
  create();
  // The path relative to the game folder, which the program runs in.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  click(at(300), SettingsButton(0));
  rightClick(at(800));
  form->RunSettingsMenu();
  EXPECT_EQ(CurrentBGMName, BGMTable[0]);
  EXPECT_TRUE(form->Sound->StreamOpen);
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(Title, SettingsFromTheSystemMenuLeaveTheSceneAsItWas) {
  create();
  form->BackBuffer->FillRect(form->BackBuffer->BoundsRect(), kScene);
  click(at(300), SystemItem(1));
  click(at(1500), SettingsButton(7));
  task(at(2000), [this] { EXPECT_EQ(back(SettingsButton(7)), Cell(7, 1)); });
  rightClick(at(2500));
  h.app().send(UM_SYSTEM_MENU, 0, 0);
  EXPECT_EQ(OptionWord(opt::ShortBattleAnimations), -1);
  for (TPoint p : {TPoint{0, 0}, SettingsButton(7), TPoint{630, 350}, SystemItem(1)}) EXPECT_EQ(screen(p), kScene);
}

// ---------------------------------------------------------------------------------------------
// The in-scene system menu

TEST_F(Title, SystemMenuGivesItsItemsResults) {
  create();
  struct Case {
    int32_t item;  // -1: a right click
    int32_t result;
  } cases[] = {{0, 0}, {1, 1}, {2, 16}, {-1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    if (c.item < 0)
      rightClick(at(300));
    else
      click(at(300), SystemItem(c.item));
    EXPECT_EQ(form->RunSystemMenu(), c.result);
  }
}

TEST_F(Title, SystemMenuBackToTheTitleStopsTheScript) {
  create();
  click(at(300), SystemItem(0));
  h.app().send(UM_SYSTEM_MENU, 0, 0);
  EXPECT_EQ(form->Event->StopCode, erStopped);
}

// ---------------------------------------------------------------------------------------------
// The gallery

class Gallery : public Title {
 protected:
  void unlock(std::initializer_list<int32_t> entries) {
    std::vector<uint8_t> block(kOptionsBlockSize, 0);
    for (int32_t e : entries) block[static_cast<size_t>(opt::CGFlags + e)] = 1;
    dir.write("BASIC.DAR", block);
  }
  // The page picture shows at (320, 20), outside every place.
  TColor page() const { return back({320, 20}); }
};

TEST_F(Gallery, ShowsOnlyUnlockedPlacesAndAChosenPicture) {
  unlock({0, 143});
  create();
  click(at(100), TitleItem(3));
  task(at(1200), [this] {
    EXPECT_EQ(form->Mode, gmTitleSubMenu);
    EXPECT_EQ(page(), PageColor(1));
    // Unlocked and present; locked and present; locked and absent.
    EXPECT_EQ(back(Place(0)), ThumbColor(0));
    EXPECT_EQ(back(Place(1)), LockedLook(ThumbColor(1)));
    EXPECT_EQ(back(Place(2)), Halved(PageColor(1)));
    EXPECT_TRUE(GalleryMenu.Enabled[0]);
    for (int32_t i = 1; i < 16; ++i) EXPECT_FALSE(GalleryMenu.Enabled[i]) << i;
  });
  // A locked place does nothing; the unlocked one shows its picture until a click.
  click(at(1300), Place(1));
  task(at(1600), [this] { EXPECT_EQ(page(), PageColor(1)); });
  click(at(1700), Place(0));
  task(at(3500), [this] {
    EXPECT_EQ(screen(kNowhere), kFull);
    EXPECT_EQ(screen(Place(1)), kFull);
  });
  click(at(4000), kNowhere);
  task(at(4500), [this] {
    EXPECT_EQ(screen({320, 20}), PageColor(1));
    EXPECT_EQ(screen(Place(1)), LockedLook(ThumbColor(1)));
  });
  click(at(5000), kExit);
  form->UMTitle();
  EXPECT_EQ(form->Mode, gmIdle);
}

TEST_F(Gallery, PagesWrapBothWays) {
  unlock({143});
  create();
  click(at(100), TitleItem(3));
  struct Step {
    TPoint button;
    int32_t page;
  } steps[] = {{kPreviousPage, 9}, {kNextPage, 1}, {kNextPage, 2}, {kPreviousPage, 1}, {kPreviousPage, 9}};
  uint64_t t = at(1000);
  for (const Step& s : steps) {
    click(t, s.button);
    task(t + 600, [this, &s] {
      SCOPED_TRACE(s.page);
      EXPECT_EQ(page(), PageColor(s.page));
      // Page 9's last place is entry 143, the only unlocked one.
      EXPECT_EQ(GalleryMenu.Enabled[15], s.page == 9);
      if (s.page == 9) {
        EXPECT_EQ(back(Place(15)), ThumbColor(143));
      }
    });
    t += 800;
  }
  click(t, kExit);
  form->UMTitle();
  EXPECT_EQ(form->Mode, gmIdle);
}

TEST_F(Gallery, TheTallPictureShowsItsLowerHalf) {
  unlock({26});
  create();
  click(at(100), TitleItem(3));
  click(at(1000), kNextPage);
  click(at(2000), Place(10));
  task(at(5000), [this] { EXPECT_EQ(screen(kNowhere), kLowerHalf); });
  click(at(5500), kNowhere);
  task(at(6000), [this] { EXPECT_EQ(back(Place(10)), ThumbColor(26)); });
  click(at(6500), kExit);
  form->UMTitle();
}

TEST_F(Gallery, EveryPageWithEveryByteSetStaysInsideTheTable) {
  std::vector<uint8_t> block(kOptionsBlockSize, 0xFF);
  dir.write("BASIC.DAR", block);
  create();
  click(at(100), TitleItem(3));
  uint64_t t = at(1000);
  for (int32_t p = 0; p < 9; ++p, t += 600) click(t, kNextPage);
  task(t, [this] {
    EXPECT_EQ(page(), PageColor(1));
    for (int32_t i = 0; i < 16; ++i) EXPECT_TRUE(GalleryMenu.Enabled[i]) << i;
  });
  click(t + 200, kExit);
  form->UMTitle();
  EXPECT_EQ(form->Mode, gmIdle);
}

TEST_F(Gallery, ClosingTheWindowEndsTheGallery) {
  unlock({0});
  create();
  click(at(100), TitleItem(3));
  h.backend().closeAt(at(1500));
  form->UMTitle();
  EXPECT_EQ(form->Mode, gmIdle);
  EXPECT_TRUE(h.app().terminated());
}

// ---------------------------------------------------------------------------------------------
// The scene replay

TEST_F(Title, SceneReplayRunsTheChosenSceneAndComesBack) {
  std::vector<uint8_t> block(kOptionsBlockSize, 0);
  block[opt::SceneFlags + 1] = 1;   // scene 0
  block[opt::SceneFlags + 15] = 1;  // no scene of the replay
  block[opt::SceneFlags + 16] = 1;
  dir.write("BASIC.DAR", block);
  create();
  click(at(100), TitleItem(4));
  task(at(1000), [this] {
    EXPECT_EQ(form->Mode, gmStory);
    EXPECT_EQ(back({320, 20}), kSceneMode);
    EXPECT_EQ(back(Place(0)), kScene);
    EXPECT_EQ(back(Place(1)), Halved(kSceneMode));
    EXPECT_TRUE(SceneMenu.Enabled[0]);
    for (int32_t i = 1; i < 16; ++i) EXPECT_FALSE(SceneMenu.Enabled[i]) << i;
    StopBGM(form->Sound.get());
  });
  // Locked places, the fourteenth and fifteenth among them, do nothing.
  click(at(1100), Place(1));
  click(at(1400), Place(14));
  click(at(1700), Place(15));
  task(at(2000), [this] { EXPECT_EQ(ScriptVars[10], 0); });
  click(at(2100), Place(0));
  task(at(3500), [this] {
    EXPECT_EQ(ScriptVars[10], 7);
    EXPECT_EQ(form->Event->Mode, 1);
    // The menu is back, and the title music with it.
    EXPECT_EQ(back({320, 20}), kSceneMode);
    EXPECT_TRUE(form->Sound->StreamOpen);
    EXPECT_EQ(form->Sound->CurrentName, music());
  });
  click(at(4000), kExit);
  form->UMTitle();
  EXPECT_EQ(form->Mode, gmIdle);
}

// A scene whose script fails (here a file outside the game folder) says why and gives the scene
// list back, which still leads to the title.
TEST_F(Title, AFailingSceneReplaySaysWhyAndComesBackToTheSceneList) {
  std::vector<uint8_t> block(kOptionsBlockSize, 0);
  block[opt::SceneFlags + 1] = 1;
  dir.write("BASIC.DAR", block);
  testkit::NafWriter scenario;
  scenario.add("mini" + SceneTable[0].Picture, "BMP", Solid(100, 75, kScene));
  testkit::ScriptAssembler s;
  s.op(73).S("..\\outside.bin").V(0).V(0).V(0);
  s.op(2).V(0);
  scenario.add(SceneTable[0].Script, "DAT", s.finish());
  dir.write("DATA/Scenario.NAF", scenario.bytes());
  create();
  const size_t shown = h.backend().messages().size();
  click(at(100), TitleItem(4));
  click(at(1100), Place(0));
  task(at(2500), [this, shown] {
    ASSERT_EQ(h.backend().messages().size(), shown + 1);
    EXPECT_NE(h.backend().messages().back().find("outside.bin"), std::string::npos) << h.backend().messages().back();
    EXPECT_EQ(back({320, 20}), kSceneMode);
  });
  click(at(3000), kExit);
  form->UMTitle();
  EXPECT_EQ(form->Mode, gmIdle);
}

}  // namespace
}  // namespace kiro::shelltest
