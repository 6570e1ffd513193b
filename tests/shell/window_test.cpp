// The main window's life, paint, input, idle and shutdown on the headless backend.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/ArciveFileEx.h"
#include "core/Messages.h"
#include "platform/Instance.h"
#include "platform/Keys.h"
#include "platform/Paths.h"
#include "presentation/FontEx.h"
#include "presentation/ZQGraphicBM.h"
#include "script/EventerII.h"
#include "shell_fixture.h"
#include "sound/DDSDPCM.h"

namespace kiro::shelltest {
namespace {

using Window = ShellTest;

// create() brings up the units and the window together, and afterwards the globals and the
// window's own members must agree. The layer sizes checked here are the ones the paint test relies
// on: a 640x480 picture and a band of 136 rows.
TEST_F(Window, CreationBuildsWhatTheWindowOwns) {
  TKIRBForm& f = create();
  EXPECT_EQ(KIRBForm, &f);
  EXPECT_EQ(f.Mode, gmIdle);
  ASSERT_TRUE(f.BackBuffer && f.WinBack && f.WinMask && f.Strip);
  EXPECT_EQ(f.BackBuffer->W(), 640);
  EXPECT_EQ(f.BackBuffer->H(), 480);
  EXPECT_EQ(f.WinBack->H(), 136);
  EXPECT_EQ(f.Strip->H(), 4);
  const uint8_t cyan[3] = {0xFF, 0xFF, 0x00};
  // Pixels are stored blue, green, red, so FF FF 00 is cyan. Row 135 is the last of the layer's
  // 136 and 3 * 639 is the offset of the last pixel in a row, so this looks at the far corner of
  // the key layer.
  EXPECT_EQ(std::memcmp(f.WinMask->GetRow(135) + 3 * 639, cyan, 3), 0);
  // This indexes a byte, not a pixel: byte 100 is the green of pixel 33 (3 * 33 + 1). The text
  // layer must be black there, because black adds nothing to the picture.
  EXPECT_EQ(f.WinBack->GetRow(70)[100], 0);
  ASSERT_NE(MainFont, nullptr);
  ASSERT_TRUE(f.Event);
  EXPECT_TRUE(f.Sound && f.Sound->IsReady());
  // The scene record points at what the window owns.
  EXPECT_EQ(EventInfo.BackBuffer, f.BackBuffer.get());
  EXPECT_EQ(EventInfo.WinMask, f.WinMask.get());
  EXPECT_EQ(EventInfo.Font, MainFont);
  EXPECT_EQ(EventInfo.BasicCGArchive, BasicCGArchive);
  EXPECT_EQ(EventInfo.ScriptVars, ScriptVars);
  // The record holds addresses inside OptionsBlock, not copies, so a flag set through it lands
  // directly in the block that is written out at closing.
  EXPECT_EQ(EventInfo.CGFlags, OptionsBlock.data() + opt::CGFlags);
  EXPECT_EQ(EventInfo.SceneFlags, OptionsBlock.data() + opt::SceneFlags);
  EXPECT_EQ(EventInfo.Form, &h.app());
  EXPECT_EQ(TitleMenu.Archive, AuxArchive);
  EXPECT_EQ(SettingsMenu.Archive, BasicCGArchive);
  // Centred on the 1920x1080 desktop, inside its one-pixel frame.
  EXPECT_EQ(h.backend().windowPosition().X, 639);
  // Half the free space less the frame: (1920 - 640) / 2 - 1 = 639 and (1080 - 480) / 2 - 1 = 299.
  EXPECT_EQ(h.backend().windowPosition().Y, 299);
}

TEST_F(Window, OptionsSetTheSoundFlagsAndFullScreen) {
  struct Case {
    int32_t offset;
    bool musicOff, effectsOff, fullScreen;
  } cases[] = {
      {opt::MusicOff, true, false, false},
      {opt::EffectsOff, false, true, false},
      {opt::FullScreen, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    // The options file must be in place before create(), which reads it. A set option is stored as
    // -1 with all bits on, and start-up has to take that as true.
    writeOptions(c.offset, -1);
    create();
    EXPECT_EQ(GameFlags->Get(gf::MusicOff), c.musicOff);
    EXPECT_EQ(GameFlags->Get(gf::UISoundOff), c.effectsOff);
    // The one effects option drives two flags, the interface sounds and the effects, so both are
    // compared with the same column.
    EXPECT_EQ(GameFlags->Get(gf::EffectsOff), c.effectsOff);
    EXPECT_EQ(h.backend().display.fullScreen, c.fullScreen);
    EXPECT_EQ(GameFlags->Get(gf::DisplayChanged), c.fullScreen);
    // Reading must not normalise the word: the -1 from the file stays -1 rather than becoming 1.
    EXPECT_EQ(OptionWord(c.offset), -1);
    // Ends the units as well as the window, so the next row starts from its own options file and
    // not from flags left by this one.
    stop();
    // The window's destruction goes back to the desktop.
    EXPECT_FALSE(h.backend().display.fullScreen);
  }
}

TEST_F(Window, ShortOptionsFileKeepsTheRestZero) {
  // The first four bytes make the word FullScreen = -1. The fifth is only the low byte of
  // ShortBattleAnimations; its three upper bytes are not in the file and must come from a zeroed
  // block, which gives 1. The explicit length 5 fixes how many bytes are written.
  dir.write("BASIC.DAR", std::string("\xFF\xFF\xFF\xFF\x01", 5));
  create();
  EXPECT_EQ(OptionWord(opt::FullScreen), -1);
  EXPECT_EQ(OptionWord(opt::ShortBattleAnimations), 1);
  EXPECT_EQ(OptionWord(opt::MusicOff), 0);
  EXPECT_EQ(OptionsBlock[kOptionsBlockSize - 1], 0);
}

TEST_F(Window, SmallDesktopPutsTheWindowAtMinusOne) {
  // The desktop is exactly as large as the picture, so no space is left over and only the frame
  // counts: (640 - 640) / 2 - 1 = -1 on both axes.
  h.backend().display.desktop = DisplayMode{640, 480, 32};
  create();
  EXPECT_EQ(h.backend().windowPosition().X, -1);
  EXPECT_EQ(h.backend().windowPosition().Y, -1);
  // Odd sizes show that the halves are cut, not rounded up: (1025 - 640) / 2 = 192, less 1 is 191,
  // and (769 - 480) / 2 = 144, less 1 is 143.
  h.backend().display.desktop = DisplayMode{1025, 769, 32};
  // The handler is called directly, and has to centre the existing window again for the new
  // desktop size.
  form->WMDisplayChange();
  EXPECT_EQ(h.backend().windowPosition().X, 191);
  EXPECT_EQ(h.backend().windowPosition().Y, 143);
}

// A back buffer and band layers whose every pixel differs, and the key layer's five codes in
// columns.
void FillPattern(TKIRBForm& f) {
  for (int32_t y = 0; y < 480; ++y) {
    uint8_t* p = f.BackBuffer->GetRow(y);
    for (int32_t x = 0; x < 640; ++x, p += 3) {
      // The casts wrap at 256. Each channel follows its own formula, so swapped channels or a
      // shifted row show up in the comparison.
      p[0] = static_cast<uint8_t>(x * 3 + y);
      p[1] = static_cast<uint8_t>(y * 5 + 17);
      p[2] = static_cast<uint8_t>(x ^ y);
    }
  }
  // In blue, green, red order: four codes that ComposeReference knows, then a colour that is none
  // of them and takes its last branch.
  static const uint8_t codes[5][3] = {{0x00, 0xFF, 0x00}, {0xFF, 0x00, 0xFF}, {0xFF, 0xFF, 0x00}, {0x00, 0xFF, 0xFF}, {0x12, 0x34, 0x56}};
  for (int32_t y = 0; y < 136; ++y) {
    uint8_t* a = f.WinBack->GetRow(y);
    uint8_t* k = f.WinMask->GetRow(y);
    for (int32_t x = 0; x < 640; ++x, a += 3, k += 3) {
      // Text values from 200 to 249 are bright enough to push many sums past 255, which brings the
      // clamping under test.
      a[0] = static_cast<uint8_t>(200 + x % 50);
      a[1] = static_cast<uint8_t>(y);
      a[2] = static_cast<uint8_t>(x);
      // The code changes every seven columns and moves on by one with each row, so every row holds
      // all five codes and the boundaries between them fall at different columns.
      std::memcpy(k, codes[(x / 7 + y) % 5], 3);
    }
  }
}

// The band pixel as the key layer's code says: kept, darkened with the text added, or added.
void ComposeReference(const uint8_t* back, const uint8_t* add, const uint8_t* key, uint8_t* out) {
  auto is = [key](uint8_t b, uint8_t g, uint8_t r) { return key[0] == b && key[1] == g && key[2] == r; };
  for (int c = 0; c < 3; ++c) {
    // An int, because the sum of two bytes can reach 510 and must be clamped to 255 instead of
    // wrapping.
    int v;
    // For a picture byte of 100 and a text byte of 210: green gives 100, magenta and yellow give
    // 25 + 210 = 235, cyan gives 310 cut to 255. With any other key colour the key byte itself is
    // shown and both layers are ignored.
    if (is(0x00, 0xFF, 0x00))
      v = back[c];
    else if (is(0xFF, 0x00, 0xFF) || is(0x00, 0xFF, 0xFF))
      v = std::min(255, (back[c] >> 2) + add[c]);
    else if (is(0xFF, 0xFF, 0x00))
      v = std::min(255, back[c] + add[c]);
    else
      v = key[c];
    out[c] = static_cast<uint8_t>(v);
  }
}

TEST_F(Window, PaintCopiesTheBackBufferWithAndWithoutTheBand) {
  TKIRBForm& f = create();
  FillPattern(f);
  for (bool band : {false, true}) {
    SCOPED_TRACE(band);
    // The run without the band comes first, then the same picture with it, so the second pass also
    // shows that the flag alone turns the band on.
    GameFlags->SetValue(gf::BandShown, band);
    // Paints over the whole surface first, so a pixel that Repaint leaves out keeps 0x77 and is
    // not mistaken for one copied in the earlier pass. One memset covers it all because the rows
    // lie one after another without padding.
    std::memset(h.app().surface().row(0), 0x77, 640 * 480 * 3);
    h.app().Repaint();
    PixelView s = h.app().surface();
    int wrong = 0;
    for (int32_t y = 0; y < 480; ++y) {
      for (int32_t x = 0; x < 640; ++x) {
        const uint8_t* back = f.BackBuffer->GetRow(y) + 3 * x;
        uint8_t want[3] = {back[0], back[1], back[2]};
        // The band covers the bottom 136 rows, 480 - 136 = 344 onwards: screen row 344 is layer
        // row 0 and screen row 479 is layer row 135.
        if (band && y >= 344)
          ComposeReference(back, f.WinBack->GetRow(y - 344) + 3 * x, f.WinMask->GetRow(y - 344) + 3 * x, want);
        // The counter goes up only on a mismatch, because && stops earlier otherwise. All wrong
        // pixels are counted but only the first four are named, which keeps a broken paint from
        // flooding the log.
        if (std::memcmp(s.row(y) + 3 * x, want, 3) != 0 && ++wrong < 5) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  // The band is composed on the screen only; the back buffer keeps its picture.
  EXPECT_EQ(f.BackBuffer->GetRow(400)[0], static_cast<uint8_t>(400));
}

TEST_F(Window, MouseButtonsSetTheFlagsAndLatches) {
  create();
  TFlag& g = *GameFlags;
  // Input is queued with a time stamp. The clock has to be moved to that time before pump(), or
  // the event is not yet due.
  h.backend().mouseDownAt(10, MouseButton::Left, 100, 120);
  h.backend().setMillis(10);
  pump();
  // One press sets two kinds of flag: LeftDown and DragArmed follow the button and fall with it,
  // while Decide and TextAdvance are latches that outlast the release.
  EXPECT_TRUE(g.Get(gf::LeftDown) && g.Get(gf::Decide) && g.Get(gf::TextAdvance) && g.Get(gf::DragArmed));
  EXPECT_EQ(form->DragStart.X, 100);
  EXPECT_EQ(form->DragStart.Y, 120);
  EXPECT_EQ(MousePos.X, 100);
  EXPECT_TRUE(MouseShift & ssLeft);
  h.backend().mouseUpAt(20, MouseButton::Left, 101, 121);
  h.backend().setMillis(20);
  pump();
  // The latches stay until someone takes them.
  EXPECT_FALSE(g.Get(gf::LeftDown));
  EXPECT_FALSE(g.Get(gf::DragArmed));
  EXPECT_TRUE(g.Get(gf::Decide) && g.Get(gf::TextAdvance));
  EXPECT_EQ(MousePos.Y, 121);
  // Taken by hand, as a consumer would, so that the check after the right press can tell whether
  // that press sets the latch again.
  g.SetOff(gf::Decide);
  h.backend().mouseDownAt(30, MouseButton::Right, 5, 6);
  h.backend().setMillis(30);
  pump();
  EXPECT_TRUE(g.Get(gf::RightDown));
  EXPECT_FALSE(g.Get(gf::Decide));
  h.backend().mouseUpAt(40, MouseButton::Right, 5, 6);
  h.backend().setMillis(40);
  pump();
  EXPECT_FALSE(g.Get(gf::RightDown));
}

TEST_F(Window, LeftDragOfMoreThanTwentyPixelsMovesTheWindow) {
  struct Case {
    DisplayMode desktop;
    int32_t toX, toY;
    bool drags;
  } cases[] = {
      {{1920, 1080, 32}, 121, 100, true},  // 21 pixels along X
      {{1920, 1080, 32}, 100, 79, true},   // 21 along Y, upwards
      {{1920, 1080, 32}, 120, 120, false}, // 20 and 20: a click
      {{640, 480, 32}, 200, 200, false},   // the window covers the screen
      {{641, 480, 32}, 200, 200, false},   // wide enough, not high enough
  };
  for (const Case& c : cases) {
    // The trace packs the target into one number: 121100 stands for the point (121, 100).
    SCOPED_TRACE(c.toX * 1000 + c.toY);
    // Set before create(), so that the window is built on the desktop of this row.
    h.backend().display.desktop = c.desktop;
    create();
    // The backend's count runs on through the rows, so only the difference belongs to this row.
    const int before = h.backend().windowDrags;
    // The press arms the drag and fixes its start at (100, 100). The move is then measured from
    // there, along each axis separately: 20 and 20 is still a click although the straight distance
    // is about 28.
    form->FormMouseTreat(ssLeft, 100, 100);
    form->FormMouseMove(ssLeft, c.toX, c.toY);
    EXPECT_EQ(h.backend().windowDrags - before, c.drags ? 1 : 0);
    // A drag that has begun takes back both flags of the press, so the game no longer sees the
    // button as held.
    EXPECT_EQ(GameFlags->Get(gf::LeftDown), !c.drags);
    EXPECT_EQ(GameFlags->Get(gf::DragArmed), !c.drags);
    // A drag keeps the pointer of the press; a move records the new one.
    EXPECT_EQ(MousePos.X, c.drags ? 100 : c.toX);
    destroy();
  }
  // Without the button held nothing is dragged, however far the pointer goes.
  create();
  form->FormMouseTreat(ssLeft, 100, 100);
  // The shift state passed here has no button in it. The pointer is still recorded, and the armed
  // drag is neither started nor dropped.
  form->FormMouseMove(0, 300, 300);
  EXPECT_EQ(MousePos.X, 300);
  EXPECT_TRUE(GameFlags->Get(gf::DragArmed));
}

TEST_F(Window, KeysRefreshTheKeyFlags) {
  create();
  // Return sets its own flag, the general AnyKey and the Decide latch. Only the first two are
  // expected to fall with the release.
  h.backend().keyDownAt(5, vk::Return);
  h.backend().setMillis(5);
  pump();
  EXPECT_TRUE(GameFlags->Get(gf::Return));
  EXPECT_TRUE(GameFlags->Get(gf::AnyKey));
  EXPECT_TRUE(GameFlags->Get(gf::Decide));
  h.backend().keyUpAt(6, vk::Return);
  h.backend().setMillis(6);
  pump();
  EXPECT_FALSE(GameFlags->Get(gf::Return));
  EXPECT_FALSE(GameFlags->Get(gf::AnyKey));
}

TEST_F(Window, F1OpensTheManualOncePerPress) {
  create();
  // Without the manual nothing happens.
  form->FormKey(vk::F1, true);
  // The release closes the press even though nothing was opened. Without it the next key-down
  // would count as auto-repeat of this one.
  form->FormKey(vk::F1, false);
  EXPECT_TRUE(h.backend().documents.empty());
  // The manual's folder in another letter case, as a copied disk may have it.
  testkit::CommandOutput("mkdir " + testkit::ShellQuote(dir.file("\xE3\x83\x9E\xE3\x83\x8B\xE3\x83\xA5\xE3\x82\xA2\xE3\x83\xAB")));
  dir.write("\xE3\x83\x9E\xE3\x83\x8B\xE3\x83\xA5\xE3\x82\xA2\xE3\x83\xAB/index.HTM", "<html></html>");
  // The folder was made after the first F1 had already looked for it, so remembered directory
  // listings are dropped before the next lookup.
  ForgetPathListings();
  form->FormKey(vk::F1, true);
  form->FormKey(vk::F1, true);  // auto-repeat
  form->FormKey(vk::F1, true);
  form->FormKey(vk::F1, false);
  // Three key-downs without a release in between are one press and open one document. The key-up
  // before the last press is what lets it open a second.
  ASSERT_EQ(h.backend().documents.size(), 1u);
  EXPECT_EQ(h.backend().documents[0], dir.file("\xE3\x83\x9E\xE3\x83\x8B\xE3\x83\xA5\xE3\x82\xA2\xE3\x83\xAB/index.HTM"));
  form->FormKey(vk::F1, true);
  EXPECT_EQ(h.backend().documents.size(), 2u);
}

TEST_F(Window, AltEnterSwitchesTheDisplayBothWays) {
  create();
  form->WMSysKeyDown(vk::Return, ssAlt);
  EXPECT_TRUE(h.backend().display.fullScreen);
  // 640x480 is offered at 32 and 16 bits: the game prefers 16.
  EXPECT_EQ(h.backend().display.current.BitsPerPixel, 16);
  EXPECT_TRUE(GameFlags->Get(gf::DisplayChanged));
  form->WMSysKeyDown(vk::Return, ssAlt);
  EXPECT_FALSE(h.backend().display.fullScreen);
  EXPECT_FALSE(GameFlags->Get(gf::DisplayChanged));
  // Two key presses make one change and one restore: the way back is a restore of the desktop's
  // mode, not a second mode change.
  EXPECT_EQ(h.backend().display.changes, 1);
  EXPECT_EQ(h.backend().display.restores, 1);
  // The options block does not change; a key without Alt is not a system key here.
  EXPECT_EQ(OptionWord(opt::FullScreen), 0);
  form->WMSysKeyDown(vk::Return, 0);
  EXPECT_FALSE(h.backend().display.fullScreen);
}

TEST_F(Window, AltEnterOnASmallDesktopDoesNothing) {
  h.backend().display.desktop = DisplayMode{640, 480, 32};
  create();
  // With a desktop no larger than the window the key is ignored completely, so the count of mode
  // changes stays at zero too.
  form->WMSysKeyDown(vk::Return, ssAlt);
  EXPECT_FALSE(h.backend().display.fullScreen);
  EXPECT_EQ(h.backend().display.changes, 0);
}

TEST_F(Window, IdleAsksForTheTitleOnlyInModeZero) {
  create();
  form->Mode = gmStory;
  // MainHandler returns false in both modes, so the number of pending messages is what tells them
  // apart: none in story mode, one title request when idle.
  EXPECT_FALSE(form->MainHandler());
  EXPECT_EQ(h.app().pending(), 0u);
  form->Mode = gmIdle;
  EXPECT_FALSE(form->MainHandler());
  EXPECT_EQ(h.app().pending(), 1u);
  // The title runs its menu until the window closes.
  bool atTitle = false;
  // The title holds the pump until the close, so its mode can only be seen from a task that runs
  // meanwhile. The task is due 500 ms before the close for that reason.
  h.backend().taskAt(h.now() + 2500, [&] { atTitle = form->Mode == gmTitle; });
  h.backend().closeAt(h.now() + 3000);
  pump();
  EXPECT_EQ(spy->count(UM_TITLE), 1u);
  EXPECT_TRUE(atTitle);
}

TEST_F(Window, TheTitleComesBackWhenTheGameReturnsToModeZero) {
  create();
  // Leaves idle mode before the loop starts, otherwise the title would be asked for at once and
  // the count would say nothing about the return.
  form->Mode = gmStory;
  // A road back to the title, taken inside a handler that pumps: no title while it runs.
  h.backend().taskAt(100, [this] {
    form->Mode = gmIdle;
    // Pumps messages from about 100 to 150 with the mode already idle. The loop must hold back the
    // title until this handler has returned, and the close at 300 leaves time for that.
    Wait(50, true);
    EXPECT_EQ(spy->count(UM_TITLE), 0u);
  });
  runUntilClose(300);
  EXPECT_EQ(spy->count(UM_TITLE), 1u);
}

TEST_F(Window, ClosingWritesTheOptionsAndStopsTheScript) {
  create();
  // Written straight into the block in memory. Closing is what has to carry it to the file.
  OptionsBlock[opt::CGFlags + 5] = 1;
  SetOptionWord(opt::EasyBattles, 1);
  // Switched on so that closing has something to clear.
  GameFlags->SetOn(gf::BandShown);
  runUntilClose(50);
  EXPECT_TRUE(h.app().terminated());
  EXPECT_TRUE(GameFlags->Get(gf::Quit));
  EXPECT_FALSE(GameFlags->Get(gf::BandShown));
  EXPECT_EQ(form->Event->StopCode, erStopped);
  std::string written = options();
  // An assertion that stops the test, because the lines below index into the string.
  ASSERT_EQ(written.size(), static_cast<size_t>(kOptionsBlockSize));
  EXPECT_EQ(written[opt::CGFlags + 5], 1);
  EXPECT_EQ(written[opt::EasyBattles], 1);
}

TEST_F(Window, ClosingWhileAScriptWaitsEndsTheScriptFirst) {
  create();
  // Set only after the waiting loop has ended, so it proves that the handler ran to its end.
  bool returned = false;
  // A handler that pumps until the script engine is told to stop, as a script does.
  h.backend().taskAt(10, [&] {
    while (form->Event->StopCode != erStopped) h.app().waitMessages();
    returned = true;
  });
  // The close arrives inside the handler's own pumping. If StopCode were not set first, the loop
  // would wait for ever; the options are still written in full.
  runUntilClose(200);
  EXPECT_TRUE(returned);
  EXPECT_EQ(options().size(), static_cast<size_t>(kOptionsBlockSize));
}

TEST_F(Window, AltF4StopsTheMusicWaitsASecondAndWritesTheOptionsBeforeTheEnd) {
  create();
  bool ended = false;
  std::string writtenAtTheEnd;
  // Stands in for the end of the process. It reads the options file at that very moment, which
  // shows that the writing came before the end, and then stops only the application.
  TKIRBForm::EndProcess = [&] {
    ended = true;
    writtenAtTheEnd = options();
    h.app().terminate();
  };
  form->UMPlayBGM(1, 1);
  // The stream must really be open here, or finding it closed later would prove nothing.
  ASSERT_TRUE(form->Sound->StreamOpen);
  // Unlocked and set during play, as the ending and the settings menu do.
  OptionsBlock[opt::CGFlags + 7] = 1;
  OptionsBlock[opt::SceneFlags + 2] = 0xFF;
  SetOptionWord(opt::EasyBattles, 1);
  const uint64_t start = h.now();
  // The function keys have consecutive codes, so F1 + 3 is F4.
  form->WMSysKeyDown(vk::F1 + 3, ssAlt);
  EXPECT_TRUE(ended);
  EXPECT_GE(h.now() - start, 1000u);
  EXPECT_FALSE(form->Sound->StreamOpen);
  ASSERT_EQ(writtenAtTheEnd.size(), static_cast<size_t>(kOptionsBlockSize));
  EXPECT_EQ(writtenAtTheEnd[opt::CGFlags + 7], 1);
  // A plain char may be signed, in which case the byte would read as -1. The cast makes it compare
  // as 0xFF.
  EXPECT_EQ(static_cast<uint8_t>(writtenAtTheEnd[opt::SceneFlags + 2]), 0xFF);
  EXPECT_EQ(writtenAtTheEnd[opt::EasyBattles], 1);
}

TEST_F(Window, AltF4DoesNotEndTheGameWhenTheOptionsCannotBeWritten) {
  create();
  bool ended = false;
  // Only records the call, so the test goes on whichever way the key is handled.
  TKIRBForm::EndProcess = [&] { ended = true; };
  // A folder where the file should be.
  testkit::CommandOutput("mkdir " + testkit::ShellQuote(dir.file("BASIC.DAR")));
  form->WMSysKeyDown(vk::F1 + 3, ssAlt);
  ASSERT_FALSE(h.backend().messages().empty());
  EXPECT_NE(h.backend().messages().back().find("BASIC.DAR"), std::string::npos);
  // A failed write calls off the end: the message is shown, the hook is not called and the loop
  // keeps running, so the player's settings are not lost silently.
  EXPECT_FALSE(ended);
  EXPECT_FALSE(h.app().terminated());
}

TEST_F(Window, ShutdownFreesInReverseOrder) {
  // Starts in full screen so that destruction has a display mode to restore.
  writeOptions(opt::FullScreen, -1);
  create();
  ASSERT_TRUE(h.backend().display.fullScreen);
  destroy();
  EXPECT_EQ(KIRBForm, nullptr);
  EXPECT_EQ(MainFont, nullptr);
  // The scene record borrows the window's buffers, so it has to be cleared along with them or it
  // would point at freed memory.
  EXPECT_EQ(EventInfo.BackBuffer, nullptr);
  EXPECT_FALSE(h.backend().display.fullScreen);
  EXPECT_EQ(h.backend().display.restores, 1);
  // The archives outlive the window and go with the shell unit.
  EXPECT_NE(AuxArchive, nullptr);
  stop();
  for (TNAF* a : {AuxArchive, CGArchive, BasicCGArchive, ScenarioArchive, StandCGArchive, DotArchive, MapArchive,
                  BattlePartsArchive})
    EXPECT_EQ(a, nullptr);
  EXPECT_EQ(GameFlags, nullptr);
}

TEST_F(Window, MissingArchiveEndsTheProgramAtTheFirstTurnOfTheLoop) {
  // Removed before startUnits(), which opens the archives and reports the one it cannot find.
  ASSERT_EQ(std::remove(dir.file("DATA/MAP.NAF").c_str()), 0);
  startUnits();
  ASSERT_EQ(h.backend().messages().size(), 1u);
  EXPECT_NE(h.backend().messages()[0].find("DATA\\MAP.NAF"), std::string::npos);
  // The archive object is made even when its file is not there. Callers must ask Opened() and not
  // rely on the pointer.
  EXPECT_NE(MapArchive, nullptr);
  EXPECT_FALSE(MapArchive->Opened());
  create();
  h.app().run();  // returns at once
  EXPECT_EQ(spy->count(UM_TITLE), 0u);
}

// A damaged archive is named once, as the disk spells it, and then is a missing one: closed,
// the game ends at once with an error; the font it holds says nothing more.
class DamagedArchive : public ShellTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DamagedArchive, IsNamedAndEndsTheProgramAsAMissingOne) {
  const std::string good = dir.read("DATA/BasicCG.NAF");
  const std::string how = GetParam();
  // Three kinds of damage: the first 100 bytes only, the full size filled with zeros, and the full
  // size filled with 0x5A. All three must end in the same report.
  const std::string bytes = how == "cut"      ? good.substr(0, 100)
                            : how == "zeroed" ? std::string(good.size(), '\0')
                                              : std::string(good.size(), '\x5A');
  // The correctly spelled file goes first, so only the lower-case name is left to be found on a
  // disk that tells letter cases apart.
  std::filesystem::remove(dir.file("DATA/BasicCG.NAF"));
  dir.write("DATA/basiccg.naf", bytes);  // the disk's own spelling
  ForgetPathListings();
  startUnits();
  ASSERT_EQ(h.backend().messages().size(), 1u);
  const std::string damaged = "\xE3\x81\x8C\xE5\xA3\x8A\xE3\x82\x8C\xE3\x81\xA6";  // が壊れて
  // find() must return 12: exactly twelve bytes stand before the quoted name, and the name has the
  // spelling found on disk, not the one the program asks for.
  EXPECT_EQ(h.backend().messages()[0].find("\"DATA/basiccg.naf\"" + damaged), 12u) << h.backend().messages()[0];
  EXPECT_FALSE(BasicCGArchive->Opened());
  EXPECT_TRUE(h.app().terminated());
  EXPECT_EQ(ProgramExitStatus(), 1);
  create();
  EXPECT_EQ(MainFont, nullptr);
  EXPECT_EQ(h.backend().messages().size(), 1u) << "the font's message repeats nothing";
  h.app().run();  // returns at once
  EXPECT_EQ(spy->count(UM_TITLE), 0u);
}

// The lambda makes the parameter the end of each test's name. Without it GoogleTest would number
// the cases.
INSTANTIATE_TEST_SUITE_P(Window, DamagedArchive, ::testing::Values("cut", "zeroed", "random"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

TEST_F(Window, MissingFontIsReportedAndEndsTheProgram) {
  // A well-formed archive without entries: it opens, unlike a damaged one, and the failure comes
  // only when the font is looked up in it.
  testkit::NafWriter empty;
  dir.write("DATA/BasicCG.NAF", empty.bytes());
  create();
  EXPECT_EQ(MainFont, nullptr);
  EXPECT_TRUE(h.app().terminated());
  EXPECT_EQ(ProgramExitStatus(), 1);
  // back() on an empty list is undefined, so the test has to stop here if there is no message.
  ASSERT_FALSE(h.backend().messages().empty());
  EXPECT_NE(h.backend().messages().back().find("FONT"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// The entry

using Entry = ShellTest;

TEST_F(Entry, RunsTheWindowUntilItCloses) {
  startUnits();
  // The close is scheduled beforehand because RunProgramEntry does not return until the window has
  // closed.
  h.backend().closeAt(100);
  EXPECT_EQ(RunProgramEntry(h.app()), 0);
  EXPECT_TRUE(h.backend().windowOpen());
  EXPECT_EQ(h.backend().title(), "\xE9\x8B\xBC\xE7\x89\x99\xE9\xA8\x8E\xE5\x9B\xA3\xE3\x82\xAD\xE3\x83\xAD\xE3\x83\x90\xE3\x83\xB3\xE3\x83\x88(v1.1)");
  EXPECT_EQ(KIRBForm, nullptr);
  EXPECT_EQ(options().size(), static_cast<size_t>(kOptionsBlockSize));
  // The lock went with the entry.
  InstanceLock again;
  EXPECT_TRUE(again.acquire(kInstanceName, dir.path()));
}

TEST_F(Entry, SecondCopyInTheSameFolderEndsSayingWhy) {
  InstanceLock first;
  // The same folder spelled with a trailing "/.", so the lock must compare folders and not the
  // text of their paths.
  ASSERT_TRUE(first.acquire(kInstanceName, dir.path() + "/."));
  startUnits();
  ::testing::internal::CaptureStderr();
  const int status = RunProgramEntry(h.app());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 3);
  EXPECT_NE(err.find("another copy is already running from " + dir.path()), std::string::npos) << err;
  // The second copy ends before it has a window. Its reason goes to the error stream alone, and it
  // must not write an options file into the folder the first copy is using.
  EXPECT_FALSE(h.backend().windowOpen());
  EXPECT_TRUE(h.backend().messages().empty());
  EXPECT_TRUE(options().empty());
}

TEST_F(Entry, CopiesInOtherFoldersDoNotStandInTheWay) {
  testkit::TempDir other{"other"};
  // Both locks are held through the whole run: one for another folder, one taken without a folder.
  // Neither may count as a copy in this one.
  InstanceLock elsewhere, perUser;
  ASSERT_TRUE(elsewhere.acquire(kInstanceName, other.path()));
  ASSERT_TRUE(perUser.acquire(kInstanceName));
  startUnits();
  h.backend().closeAt(50);
  EXPECT_EQ(RunProgramEntry(h.app()), 0);
  EXPECT_TRUE(h.backend().windowOpen());
}

TEST_F(Entry, RunsWhenTheLockCannotBeMade) {
  // Points the lock's place at a folder that does not exist, with the last argument replacing any
  // value already set. Failing to make the lock is only a warning, and the game still starts.
  setenv("XDG_RUNTIME_DIR", dir.file("no/such/folder").c_str(), 1);
  startUnits();
  h.backend().closeAt(50);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunProgramEntry(h.app()), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(h.backend().windowOpen());
  EXPECT_NE(err.find("running without it"), std::string::npos) << err;
}

TEST_F(Entry, RefusesSmallOrPaletteDisplays) {
  struct Case {
    DisplayMode desktop;
    std::vector<DisplayMode> modes;
    const char* message;  // UTF-8 start of the message, null when the window opens
  } cases[] = {
      {{639, 480, 32}, {}, "640x480"},
      {{800, 479, 32}, {}, "640x480"},
      {{1024, 768, 8}, {{1024, 768, 8}}, "\xEF\xBC\x92\xEF\xBC\x95\xEF\xBC\x96"},  // ２５６
      {{1024, 768, 8}, {{1024, 768, 16}}, nullptr},  // the depth can be raised
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop.Width * 100 + c.desktop.BitsPerPixel);
    h.backend().display.desktop = c.desktop;
    h.backend().display.modes = c.modes;
    startUnits();
    h.backend().closeAt(h.now() + 10);
    // Messages and mode changes add up over the rows, so each row compares against the counts
    // taken just before its run.
    const size_t before = h.backend().messages().size();
    const int changes = h.backend().display.changes;
    const int status = RunProgramEntry(h.app());
    if (c.message) {
      EXPECT_EQ(status, 1);
      EXPECT_FALSE(h.backend().windowOpen());
      ASSERT_EQ(h.backend().messages().size(), before + 1);
      // rfind() with position 0 can match only at the start, so this asks whether the message
      // begins with the text.
      EXPECT_EQ(h.backend().messages().back().rfind(c.message, 0), 0u) << h.backend().messages().back();
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(h.backend().windowOpen());
      // Raised for the run, and back to the desktop's own mode with the window's end.
      EXPECT_EQ(h.backend().display.changes, changes + 1);
      // An absolute count, unlike the line above: the rows that were refused opened no window and
      // so restored nothing.
      EXPECT_EQ(h.backend().display.restores, 1);
    }
    stop();
  }
}

}  // namespace
}  // namespace kiro::shelltest
