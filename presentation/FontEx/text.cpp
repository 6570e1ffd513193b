// Typing a text: the text state, characters and their pacing, line and page breaks, tabs, the
// line-start rule, page waits and the click wait.
#include <algorithm>
#include <limits>

#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/Messages.h"
#include "core/Random.h"
#include "platform/Canvas.h"
#include "platform/Platform.h"
#include "presentation/FontEx.h"
#include "presentation/FontEx/internal.h"

namespace kiro {

namespace {

using fontex::Moved;

bool InKinsokuTable(uint16_t code, bool wide) {
  const auto* first = KinsokuTable.data() + (wide ? 0 : 12);
  const auto* last = KinsokuTable.data() + (wide ? 12 : KinsokuTable.size());
  return std::find(first, last, code) != last;
}

}  // namespace

bool TFONT24::BeginText(kiro::Canvas& canvas, const TRect& rect, const std::string& text, TColor color,
                        bool shadow, int32_t speed, Application* notifyWnd, uint8_t pageMode,
                        Control* repaintCtrl) {
  if (Busy || text.empty() || text.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max() - 2)) return false;
  Busy = true;
  Canvas = &canvas;
  NotifyWnd = notifyWnd;
  Area = rect;
  RepaintCtrl = repaintCtrl;
  Speed = speed;
  Color = DefaultColor = color;
  Text = text;
  Text.push_back('\0');
  TextLen = static_cast<int32_t>(text.size());
  Shadow = shadow;
  PageMode = notifyWnd ? pageMode : 0;
  PenX = Area.Left;
  PenY = Area.Top;
  Pos = 1;
  Indent = LineSpacing = CharSpacing = HaloMode = Garble = 0;
  WrapPending = Skipping = NoAdvance = KinsokuUsed = NoPacing = HaloLight = Bold = SizeDouble = SizeHalf = false;
  Kinsoku = BracketIndent = true;
  paceSlot_ = -1;
  clickMark_ = false;
  return true;
}

bool TFONT24::BeginHaloText(kiro::Canvas& canvas, const TRect& rect, const std::string& text, TColor color,
                            bool haloLight, int32_t haloMode, int32_t speed, Application* notifyWnd,
                            uint8_t pageMode, Control* repaintCtrl) {
  const bool began = BeginText(canvas, rect, text, color, false, speed, notifyWnd, pageMode, repaintCtrl);
  // Also when a text was already active: that text takes the halo settings.
  HaloMode = haloMode;
  HaloLight = haloLight;
  return began;
}

TFONT24::Next TFONT24::lookAhead() {
  runCodes();
  const uint8_t b = byteAt(Pos);
  switch (b) {
    case 0:
      return Next::End;
    case '#':
      return Next::LineBreak;
    case '|':
      return Next::PageBreak;
    case '$':
      return Next::Tab;
    default:
      break;
  }
  if (!IsLeadByte(b)) return Next::Narrow;
  // A lead byte that the end of the text cuts off is no character.
  if (byteAt(Pos + 1) == 0) {
    ++Pos;
    return Next::End;
  }
  return Next::Wide;
}

uint8_t TFONT24::Step() {
  if (!Busy) return 3;
  const Next next = lookAhead();
  switch (next) {
    case Next::End:
      if (Speed == 0 && RepaintCtrl) RepaintCtrl->Repaint();
      return 3;
    case Next::Wide:
    case Next::Narrow:
      if (next == Next::Wide)
        drawWideChar();
      else
        drawNarrowChar();
      if (!WrapPending) return 0;
      if (!newLine(false)) return 1;
      return pageEnd(false);
    case Next::LineBreak:
      ++Pos;
      if (!newLine(true)) return 1;
      return pageEnd(false);
    case Next::PageBreak:
      ++Pos;
      return pageEnd(true);
    case Next::Tab: {
      ++Pos;
      // Stops every 96 pixels; a pen on a stop goes on to the next one.
      const int64_t stops = ((int64_t{PenX} - Area.Left) / 24 + 4) / 4;
      PenX = Moved(Area.Left, 96 * stops);
      return 0;
    }
  }
  return 3;
}

void TFONT24::drawWideChar() {
  int32_t code = byteAt(Pos) << 8 | byteAt(Pos + 1);
  Pos += 2;
  clickMark_ = false;
  if (Garble > 0 && code != 0x8175 && code != 0x8176) {
    do {
      const int32_t range = std::min(Random(Garble), kWideGlyphRangeCount - 1);
      code = WideGlyphRanges[static_cast<size_t>(range)].First + Random(48);
    } while (WideGlyphOffset(code) == kWideGlyphBase);
  }
  paceSlot_ = Speed != 0 ? StartTimer(Speed) : -1;
  const int64_t sizeStep = (SizeDouble ? 24 : 0) - (SizeHalf ? 12 : 0);
  if (BracketIndent) {
    // 「 indents the following lines to just after itself; 」 ends the indent.
    if (code == 0x8175)
      Indent = Moved(PenX, int64_t{24} + CharSpacing - Area.Left + sizeStep);
    else if (code == 0x8176)
      Indent = 0;
  }
  drawGlyph(code, true);
  if (NoAdvance)
    NoAdvance = false;
  else
    PenX = Moved(PenX, int64_t{24} + CharSpacing);
  PenX = Moved(PenX, sizeStep);
  wrapTestAndShow(true);
}

void TFONT24::drawNarrowChar() {
  uint8_t b = byteAt(Pos);
  Pos += 1;
  const bool click = clickMark_ && (b == 'K' || b == 'k');
  clickMark_ = false;
  if (click) return clickWait();
  if (b >= 1 && b <= 31) b = '#';
  if (Garble > 0) {
    do {
      b = static_cast<uint8_t>(32 + Random(Garble * 5 / 2));
    } while (NarrowGlyphOffset(b) == kHeaderSize);
  }
  if (b == '`') b = ' ';
  paceSlot_ = Speed != 0 ? StartTimer(Speed / 2) : -1;
  drawGlyph(b, false);
  if (NoAdvance)
    NoAdvance = false;
  else
    PenX = Moved(PenX, int64_t{12} + CharSpacing);
  PenX = Moved(PenX, (SizeDouble ? 12 : 0) - (SizeHalf ? 6 : 0));
  wrapTestAndShow(false);
}

void TFONT24::drawGlyph(int32_t code, bool wide) {
  if (!Canvas) return;
  kiro::Canvas& c = *Canvas;
  if (SizeDouble || SizeHalf) {
    wide ? DrawWideGlyphScaled(c, code, PenX, PenY, Color) : DrawNarrowGlyphScaled(c, code, PenX, PenY, Color);
  } else if (HaloMode != 0) {
    wide ? DrawWideGlyphHalo(c, code, PenX, PenY, Color) : DrawNarrowGlyphHalo(c, code, PenX, PenY, Color);
  } else if (Shadow) {
    wide ? DrawWideGlyphShadow(c, code, PenX, PenY, Color) : DrawNarrowGlyphShadow(c, code, PenX, PenY, Color);
  } else {
    wide ? DrawWideGlyph(c, code, PenX, PenY, Color) : DrawNarrowGlyph(c, code, PenX, PenY, Color);
  }
}

void TFONT24::wrapTestAndShow(bool wide) {
  // Codes after the character are carried out now, before its pacing wait.
  const Next next = lookAhead();
  int32_t w = next == Next::Narrow ? 12 : 24;
  if (SizeDouble) w *= 2;
  if (SizeHalf) w /= 2;
  if (int64_t{PenX} + w > Area.Right) {
    bool overhang = false;
    if (Kinsoku && !KinsokuUsed && next == Next::Wide)
      overhang = InKinsokuTable(static_cast<uint16_t>(byteAt(Pos) << 8 | byteAt(Pos + 1)), true);
    else if (Kinsoku && !KinsokuUsed && next == Next::Narrow)
      overhang = InKinsokuTable(byteAt(Pos), false);
    // One character of the table may stand past the right edge of each line.
    if (overhang)
      KinsokuUsed = true;
    WrapPending = !overhang;
  } else {
    WrapPending = false;
  }

  if (Speed != 0) {
    if (RepaintCtrl) {
      Application::instance().post(UM_TEXT_CHAR, w, wide ? 1 : 0);
      RepaintCtrl->Repaint();
    }
    WaitTimer(paceSlot_, true);
  } else {
    // A code after the character may have turned pacing off: its slot is given back.
    CancelTimer(paceSlot_);
    if (!Skipping && RepaintCtrl) RepaintCtrl->Repaint();
  }
  paceSlot_ = -1;
}

void TFONT24::endPacing() {
  CancelTimer(paceSlot_);
  paceSlot_ = -1;
}

void TFONT24::clickWait() {
  if (Skipping || !Canvas) return;
  TFlag& flags = *GameFlags;
  flags.SetOff(gf::Decide);
  const int32_t x = Moved(PenX, 24), y = PenY;
  readCell(*Canvas, x, y, 24, 24, *GlyphCell);
  uint64_t nextFrame = Clock64();
  int32_t frame = 0;
  // The window closing ends the wait too: nobody is left to click.
  while (!flags.Get(gf::Decide) && !flags.Get(gf::Quit)) {
    if (CursorStrip && Clock64() >= nextFrame) {
      CursorCell->BlitCopy(0, 0, TRect{0, 0, 24, 24}, *GlyphCell);
      CursorCell->BlitKeyed(0, 0, TRect{24 * frame, 0, 24 * frame + 24, 24}, *CursorStrip);
      writeCell(*Canvas, x, y, 24, 24, *CursorCell);
      frame = (frame + 1) % 8;
      nextFrame = Clock64() + 200;
    }
    // The rest ends with the reader's input, or when the cursor's next frame is due.
    WaitForMessages(CursorStrip ? nextFrame : Application::kForever);
  }
  writeCell(*Canvas, x, y, 24, 24, *GlyphCell);
  flags.SetOff(gf::Decide);
  flags.SetOff(gf::TextAdvance);
}

bool TFONT24::newLine(bool explicitBreak) {
  KinsokuUsed = false;
  if (PenX == Area.Left && PenY == Area.Top) return false;
  // A '#' right after an automatic wrap makes no empty line.
  if (explicitBreak && WrapPending) {
    WrapPending = false;
    return false;
  }
  const int64_t bottom = int64_t{PenY} + 48 + LineSpacing + (SizeDouble ? 48 : 0) - (SizeHalf ? 24 : 0);
  if (bottom > Area.Bottom) {
    WrapPending = false;
    return true;
  }
  PenY = Moved(PenY, int64_t{24} + LineSpacing + (SizeDouble ? 24 : 0) - (SizeHalf ? 12 : 0));
  PenX = Moved(Area.Left, Indent);
  return false;
}

uint8_t TFONT24::pageEnd(bool explicitBreak) {
  if (PageMode != 0) {
    pageWait(explicitBreak);
    return 2;
  }
  // Page mode 0: the text ends at its first page end.
  Pos = static_cast<int32_t>(Text.size());
  return 3;
}

void TFONT24::pageWait(bool explicitBreak) {
  KinsokuUsed = false;
  if ((PenX == Area.Left && PenY == Area.Top) || lookAhead() == Next::End) return;
  PenX = Moved(Area.Left, Indent);
  PenY = Area.Top;
  if (!explicitBreak && RepaintCtrl) RepaintCtrl->Repaint();
  TFlag& flags = *GameFlags;
  flags.SetOff(gf::PageWaitDone);
  // The receiver clears the page, waits for the reader and sets the flag.
  if (NotifyWnd) NotifyWnd->send(UM_TEXT_PAGE_WAIT, 0, 0);
  while (!flags.Get(gf::PageWaitDone)) WaitForMessages();
  flags.SetOff(gf::Decide);
}

bool TFONT24::Finish() {
  if (!Busy) return false;
  Skipping = true;
  NoPacing = true;
  Speed = 0;
  endPacing();
  while (Busy && Step() != 3) {
  }
  if (RepaintCtrl) RepaintCtrl->Repaint();
  EndText();
  return true;
}

bool TFONT24::EndText() {
  if (!Busy) return false;
  Busy = false;
  Text.clear();
  NotifyWnd = nullptr;
  RepaintCtrl = nullptr;
  endPacing();
  return true;
}

bool TFONT24::DrawText(kiro::Canvas& canvas, const TRect& rect, const std::string& text, TColor color,
                       bool shadow, int32_t speed, Application* notifyWnd, uint8_t pageMode,
                       Control* repaintCtrl) {
  if (!BeginText(canvas, rect, text, color, shadow, speed, notifyWnd, pageMode, repaintCtrl)) return false;
  return Finish();
}

bool TFONT24::DrawHaloString(kiro::Canvas& canvas, int32_t x, int32_t y, const std::string& text, TColor color,
                             bool haloLight, Control* repaintCtrl) {
  const int64_t width = std::min<int64_t>(12 * static_cast<int64_t>(text.size()) + 100, int64_t{1} << 30);
  const TRect area{x, y, Moved(x, width), Moved(y, 256)};
  // A text already running keeps going: it is not finished from here.
  if (!BeginHaloText(canvas, area, text, color, haloLight, 1, 0, nullptr, 0, repaintCtrl)) return false;
  return Finish();
}

}  // namespace kiro
