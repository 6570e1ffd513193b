// Message window, text and stand pictures.
#include <algorithm>
#include <memory>
#include <string>

#include "core/ArciveFileEx.h"
#include "core/Messages.h"
#include "platform/Platform.h"
#include "presentation/FontEx.h"
#include "presentation/N2rGraphicUtil.h"
#include "script/EventerII/ops.h"

namespace kiro {

namespace {

constexpr TColor kTextColor = 0xFFFFFF;
constexpr int32_t kTypedHaloMode = 2;
// The band is baked into these rows of the back buffer.
constexpr int32_t kBakeTop = 368;
constexpr int32_t kBakeBottom = 480;
// Stand backgrounds are taken this high; the rows below the screen stay black in the copy.
constexpr int32_t kStandBackHeight = 600;
// The message buttons' items.
// Milliseconds between the timer ticks of the timed click wait (nothing handles them).
constexpr int32_t kTimedWaitTick = 100;
enum : int32_t { kBtnHide = 0, kBtnLoad = 3, kBtnSave = 4, kBtnSystem = 5 };
enum : int32_t { kPickHide = 32, kPickLoad = 16, kPickSave = 64, kPickSystem = 128 };

void Pump() { Application::instance().processMessages(); }
bool Flag(int32_t i) { return GameFlags->Get(i); }

void RepaintForm(const TDoEvent& ev) {
  if (ev.Info->Form) ev.Info->Form->Repaint();
}

void ClearTextArea(const TDoEvent& ev) {
  if (ev.Info->WinBack) ev.Info->WinBack->FillRect(kMessageClearRect, 0);
}

bool StackEmpty(const TIntStack* stack) { return !stack || stack->Top() == 0; }

// The save button is offered while saving is allowed, no call is open and the scene has a
// resume point to store.
bool SaveOffered(const TDoEvent& ev, const TIntStack* stack) {
  return ev.SaveAllowed != 0 && StackEmpty(stack) && ev.Info->ResumePoint != -1;
}

void CancelEffectTimer(TDoEvent& ev) {
  if (ev.EffectTimer != -1) CancelTimer(ev.EffectTimer);
  ev.EffectTimer = -1;
}

// Typed into the band, paced, waiting at page ends (the main window's EndPage turns the page);
// a click, Return or Z (the text-advance latch) completes the text at once, and so does the
// window closing (its page waits then pass at once), so that the game is not kept waiting.
void TypeMessage(const TDoEvent& ev, const std::string& text) {
  TFONT24* font = ev.Info->Font;
  TBitmapX* band = ev.Info->WinBack;
  if (!font || !band) return;
  // A text already being typed (a handler nested inside one) is not stepped from here.
  if (font->BeginHaloText(band->GetCanvas(), MessageTextRect, text, kTextColor, false, kTypedHaloMode,
                          ev.Info->TextSpeed, ev.Info->Form, 1, FormControl(ev))) {
    for (;;) {
      if (Flag(gf::TextAdvance) || Flag(gf::Quit)) {
        font->Finish();
        break;
      }
      if (font->Step() == 3) break;
    }
    font->EndText();
  }
  WaitRelease(false, false, true);
}

// Skipping: the first page at once, then a short pause.
void ShowMessageAtOnce(TDoEvent& ev, const std::string& text) {
  const int32_t t = StartTimer(25);
  TFONT24* font = ev.Info->Font;
  if (font && ev.Info->WinBack)
    font->DrawText(ev.Info->WinBack->GetCanvas(), MessageTextRect, text, kTextColor, false, 0, nullptr, 0, nullptr);
  RepaintForm(ev);
  WaitTimer(t, true);
}

// Waits, pumping, until a left click, a watched key or a stop.
void WaitForClickOrKey(const TDoEvent& ev, bool rightToo) {
  Pump();
  for (;;) {
    ReadKeys();
    if (Flag(gf::LeftDown) || Flag(gf::AnyKey) || (rightToo && Flag(gf::RightDown)) || StopOrQuit(ev)) return;
    WaitForMessages();
  }
}

// The wait with the buttons up: a click beside them lets the reader go on; the hide button,
// the right button or Escape hide the band until the next click or key; load, save and system
// go to the main window.
void ButtonWait(TDoEvent& ev) {
  TDoEventInfo& in = *ev.Info;
  for (;;) {
    Pump();
    ReadKeys();
    // A stop asked for from outside (the window closing) ends the wait as the menus' stops do.
    if (StopOrQuit(ev)) return;
    TBtnMenu& b = MessageButtons;
    b.Enabled[kBtnHide] = true;
    b.Enabled[kBtnSave] = SaveOffered(ev, ev.CallStack.get());
    switch (ev.Mode) {
      case 1:
        b.Enabled[kBtnLoad] = false;
        b.Enabled[kBtnSave] = false;
        b.Enabled[kBtnSystem] = true;
        break;
      case 2:
        b.Enabled[kBtnLoad] = b.Enabled[kBtnSave] = b.Enabled[kBtnSystem] = false;
        break;
      default:
        b.Enabled[kBtnLoad] = true;
        b.Enabled[kBtnSystem] = true;
        break;
    }
    ev.DrawMessageButtons(ev.CallStack.get());
    b.TimeLimit = 0;
    const int32_t r = RunButtonMenu(*in.WinMask, 0, 0, b, *in.Form, 0, -1);
    if (r < -1) return;

    // The band leaves the screen while the action runs, and comes back on every way out.
    GameFlags->SetOff(gf::BandShown);
    struct BandBack {
      ~BandBack() { GameFlags->SetOn(gf::BandShown); }
    } bandBack;
    if (r == kPickHide || r == -1) {
      RepaintForm(ev);
      WaitRelease(true, true, false);
      WaitForClickOrKey(ev, true);
      WaitRelease(true, true, false);
    } else if (r == kPickLoad) {
      SendToForm(ev, UM_LOAD_MENU, 0, 0);
    } else if (r == kPickSave) {
      SendToForm(ev, UM_SAVE_STORY, 0, 0);
    } else if (r == kPickSystem) {
      SendToForm(ev, UM_SYSTEM_MENU, 0, 0);
    }
    // A slot picked in the load menu (7), the title chosen in the system menu (5) or any other
    // stop: the script ends after this opcode.
    if (StopOrQuit(ev)) return;
  }
}

// Stand slot s (0..6) or -1.
int32_t StandSlot(int32_t s) { return s >= 0 && s < kStandSlots ? s : -1; }

void RemoveFromStandList(TDoEventInfo& in, int32_t s) {
  const auto at = std::find(in.StandList.begin(), in.StandList.end(), s);
  if (at != in.StandList.end()) in.StandList.erase(at);
}

// ---------------------------------------------------------------------------------------------
// Opcodes

uint8_t opShowWindow(TDoEvent& ev) {
  ev.ReadV();
  TDoEventInfo& in = *ev.Info;
  in.WindowVisible = -1;
  in.AltButtons = 0;
  if (in.WinMask && ev.MessageFrame) in.WinMask->DrawBitmap(0, 0, *ev.MessageFrame, 0, nullptr);
  ev.DrawMessageButtons(ev.CallStack.get());
  ev.WindowShown = -1;
  GameFlags->SetOn(gf::BandShown);
  return kGoOn;
}

uint8_t opClearText(TDoEvent& ev) {
  ClearTextArea(ev);
  ev.WindowShown = -1;
  return kGoOn;
}

uint8_t opWaitClearText(TDoEvent& ev) {
  WaitForReader(ev, ev.ReadV());
  if (ev.StopCode == erLoadPicked || ev.StopCode == erToTitle) {
    ev.HideMessageWindow(true);
  } else {
    ClearTextArea(ev);
    ev.WindowShown = -1;
  }
  return kGoOn;
}

uint8_t opHideWindow(TDoEvent& ev) {
  ev.HideMessageWindow(false);
  return kGoOn;
}

uint8_t opHideWindowNow(TDoEvent& ev) {
  ev.HideMessageWindow(true);
  return kGoOn;
}

uint8_t opWaitHideWindow(TDoEvent& ev) {
  WaitForReader(ev, ev.ReadV());
  ev.HideMessageWindow(false);
  return kGoOn;
}

uint8_t opBakeWindow(TDoEvent& ev) {
  TDoEventInfo& in = *ev.Info;
  if (in.BackBuffer && in.WinBack && in.WinMask) {
    const std::unique_ptr<TBitmapX> strip = TBitmapX::CreateSize(in.BackBuffer->W(), 4, 0);
    CompositeKeyedBands(in.BackBuffer->GetCanvas(), *strip, *in.BackBuffer, kBakeTop, kBakeBottom, *in.WinBack, 0,
                        *in.WinMask, 0);
  }
  ev.HideMessageWindow(true);
  return kGoOn;
}

uint8_t opTypeText(TDoEvent& ev) {
  const std::string text = ev.ReadS();
  SetResumePointHere(ev);
  Pump();
  GameFlags->SetOff(gf::TextAdvance);
  if (Skipping()) {
    CancelEffectTimer(ev);
    ShowMessageAtOnce(ev, text);
  } else {
    TypeMessage(ev, text);
  }
  return kGoOn;
}

uint8_t opTypeTextTimed(TDoEvent& ev) {
  const std::string text = ev.ReadS();
  const int32_t ms = ev.ReadV();
  GameFlags->SetOff(gf::TextAdvance);
  if (Skipping()) {
    ShowMessageAtOnce(ev, text);
    return kGoOn;
  }
  CancelEffectTimer(ev);
  ev.EffectTimer = StartTimer(ms);
  TypeMessage(ev, text);
  while (TimerRunning(ev.EffectTimer) && !Flag(gf::LeftDown) && !StopOrQuit(ev)) WaitForMessages();
  CancelEffectTimer(ev);
  return kGoOn;
}

void PutText(TDoEvent& ev, TBitmapX* target, const std::string& text) {
  if (target && ev.Info->Font)
    ev.Info->Font->DrawHaloString(target->GetCanvas(), ev.Regs[3], ev.Regs[4], text, kTextColor, false, nullptr);
}

uint8_t opPutText(TDoEvent& ev) {
  const std::string text = ev.ReadS();
  ReadIntoRegs(ev, 2);
  PutText(ev, ev.Info->BackBuffer, text);
  return kGoOn;
}

uint8_t opPutTextSlot(TDoEvent& ev) {
  const std::string text = ev.ReadS();
  ReadIntoRegs(ev, 2);
  PutText(ev, ev.Slot(ev.ReadV()), text);
  return kGoOn;
}

uint8_t opSetNameTag(TDoEvent& ev) {
  ev.Info->NameTag = ev.ReadS();
  return kGoOn;
}

uint8_t opReserved(TDoEvent& ev) {
  ev.ReadV();
  ev.ReadV();
  return kGoOn;
}

// Stand s goes up over the screen as it is, its background kept in slot 50 + s.
uint8_t StandUp(TDoEvent& ev, bool fade) {
  const std::string name = ev.ReadS();
  const int32_t s = StandSlot(ev.ReadV());
  const int32_t opacity = ev.ReadV();
  TDoEventInfo& in = *ev.Info;
  TBitmapX* back = in.BackBuffer;
  if (s < 0 || !back) return kGoOn;
  std::unique_ptr<TBitmapX>& saved = ev.Pictures[kStandBackSlot + s];
  const int32_t x = in.StandX[s];
  if (saved) {
    back->BlitCopy(x, 0, saved->BoundsRect(), *saved);
    saved.reset();
    RemoveFromStandList(in, s);
  }
  saved = back->CopyRegion(RectLTWH(x, 0, in.StandWidth[s], kStandBackHeight));
  TNAF* archive = ev.ArchiveOf(name);
  if (fade) Pump();
  if (!archive || !archive->HasEntry(name)) return kGoOn;
  in.StandNames[s] = name;
  if (fade) {
    const std::unique_ptr<TBitmapX> comp = saved->CopyRegion(saved->BoundsRect());
    comp->DrawArchivePicture(0, 0, archive, name, opacity);
    if (Skipping())
      back->RevealRect(x, 0, comp->BoundsRect(), *comp, 0, 0, 0, FormControl(ev));
    else
      back->RevealRect(x, 0, comp->BoundsRect(), *comp, 22, 2, 5, FormControl(ev));
  } else {
    back->DrawArchivePicture(x, 0, archive, name, opacity);
  }
  in.StandParams[s] = opacity;
  in.StandList.push_back(s);
  return kGoOn;
}

uint8_t opStandShow(TDoEvent& ev) { return StandUp(ev, true); }
uint8_t opStandPut(TDoEvent& ev) { return StandUp(ev, false); }

uint8_t opStandHide(TDoEvent& ev) {
  const int32_t s = StandSlot(ev.ReadV());
  if (s < 0) return kGoOn;
  std::unique_ptr<TBitmapX>& saved = ev.Pictures[kStandBackSlot + s];
  if (!saved) return kGoOn;
  Pump();
  if (TBitmapX* back = ev.Info->BackBuffer) {
    const int32_t x = ev.Info->StandX[s];
    if (Skipping())
      back->RevealRect(x, 0, saved->BoundsRect(), *saved, 0, 0, 0, FormControl(ev));
    else
      back->RevealRect(x, 0, saved->BoundsRect(), *saved, 22, 1, 0, FormControl(ev));
  }
  saved.reset();
  ev.ForgetStand(s);
  return kGoOn;
}

uint8_t opStandForget(TDoEvent& ev) {
  const int32_t s = StandSlot(ev.ReadV());
  if (s < 0 || !ev.Pictures[kStandBackSlot + s]) return kGoOn;
  ev.Pictures[kStandBackSlot + s].reset();
  ev.ForgetStand(s);
  return kGoOn;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The window's operations

void TDoEvent::EndPage(bool waitFirst) {
  if (waitFirst) WaitClick(false);
  ClearTextArea(*this);
  RepaintForm(*this);
  GameFlags->SetOn(gf::PageWaitDone);
  GameFlags->SetOff(gf::TextAdvance);
}

void TDoEvent::DrawMessageButtons(const TIntStack* stack) {
  TBitmapX* mask = Info->WinMask;
  if (!mask) return;
  const TBtnMenu& b = MessageButtons;
  const std::unique_ptr<TBitmapX> sheet = TBitmapX::CreateFromArchive(b.Archive, b.SheetName);
  const int32_t last = std::min<int32_t>(b.LastItem, kBtnMenuItems - 1);
  int32_t row = 0;
  for (int32_t i = 0; i <= last; ++i) {
    const TRect& r = b.ItemRect[i];
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
    if (!b.Hidden[i]) {
      const bool enabled = i == kBtnSave ? SaveOffered(*this, stack) : b.Enabled[i];
      mask->BlitCopy(r.Left, r.Top - b.OriginY, RectLTWH(enabled ? 0 : w, row, w, h), *sheet);
    }
    row += h;
  }
}

void WaitForReader(TDoEvent& ev, int32_t ms) {
  GameFlags->SetOff(gf::LeftDown);
  Pump();
  ReadKeys();
  if (Skipping()) return;
  TDoEventInfo& in = *ev.Info;
  const bool buttons = ev.WindowShown != 0 && in.WinMask && in.Form;
  if (ms > 0 && buttons) {
    MessageButtons.Enabled.fill(false);
    MessageButtons.TimeLimit = ms;
    // Without an interval the menu would post a timer tick on every pass, and a queue that is
    // never empty keeps the wait from ever idling.
    MessageButtons.TickInterval = kTimedWaitTick;
    RunButtonMenu(*in.WinMask, 0, 0, MessageButtons, *in.Form, 0, -1);
  } else if (ms > 0) {
    const int32_t t = StartTimer(ms);
    Pump();
    while (!Flag(gf::LeftDown) && !StopOrQuit(ev) && TimerRunning(t)) WaitForMessages();
    CancelTimer(t);
  } else if (!buttons) {
    WaitForClickOrKey(ev, false);
  } else {
    ButtonWait(ev);
  }
}

void RegisterMessageOps(TOpTable& table) {
  table[148] = opShowWindow;
  table[149] = opClearText;
  table[150] = opWaitClearText;
  table[151] = opHideWindow;
  table[152] = opHideWindowNow;
  table[153] = opWaitHideWindow;
  table[154] = opBakeWindow;
  table[155] = opTypeText;
  table[156] = opTypeTextTimed;
  table[157] = opPutText;
  table[158] = opPutTextSlot;
  table[159] = opSetNameTag;
  table[160] = opReserved;
  table[161] = opStandShow;
  table[162] = opStandPut;
  table[163] = opStandHide;
  table[164] = opStandForget;
}

}  // namespace kiro
