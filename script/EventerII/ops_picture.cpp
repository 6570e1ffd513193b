// Picture opcodes: the saved screen, fills and wipes, rectangle filters, the background, the
// picture slots, reveals and blits. Sprites and the screen effects are in ops_picture_sprites.cpp.
#include "script/EventerII/ops_picture.h"

#include "platform/Platform.h"
#include "presentation/ZQGraphicEx.h"

namespace kiro {

// Implements the script opcodes that draw and manage pictures, from whole-screen wipes to blits
// between slots. A handler first reads its operands from the script, mostly through ReadIntoRegs
// into registers 3 and up, then looks up its bitmaps, draws and returns kGoOn. Operands are
// consumed before an early return, so the script goes on at the right place even when nothing is
// drawn. The handlers share the picture slots in ev.Pictures, the back buffer and BackgroundName,
// and passing FormControl rather than nullptr is what lets a back buffer draw reach the window.
// RegisterPictureOps ties the handlers to their opcode numbers.
TRect Bounds(int32_t x, int32_t y, int32_t w, int32_t h) {
  // Scripts pass any values: the far corner is taken in 64 bits and held to the int32 range, so
  // the drawing routines see a huge rectangle rather than a wrapped one.
  const auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  // With x = 2147483000 and w = 1000 the sum 2147484000 is held to 2147483647. A negative size
  // passes through: x = 10 and w = -4 put the far side at 6.
  return TRect{x, y, clamp(int64_t{x} + w), clamp(int64_t{y} + h)};
}

namespace {

// Scratch register r as a value (the opcodes read their lists into registers 3 and up).
int32_t R(const TDoEvent& ev, int32_t r) { return ev.Regs[static_cast<size_t>(r)]; }
// `first` is the register of x, with y, width and height in the next three: RegBounds(ev, 3) uses
// registers 3 to 6.
TRect RegBounds(const TDoEvent& ev, int32_t first) {
  return Bounds(R(ev, first), R(ev, first + 1), R(ev, first + 2), R(ev, first + 3));
}
// A script slot (0..49) holding a picture, or null.
TBitmapX* ScriptSlot(const TDoEvent& ev, int32_t s) { return ev.Slot(s, 0, kStandBackSlot - 1); }
// May be null, so callers test it before drawing.
TBitmapX* Back(const TDoEvent& ev) { return ev.Info->BackBuffer; }
// The styles of a transition whose drawing is cut short while Ctrl is held.
uint8_t StyleUnlessSkipping(int32_t style) { return Skipping() ? 0 : static_cast<uint8_t>(style); }

// ---------------------------------------------------------------------------------------------
// Screen, fills and wipes

uint8_t opSaveScreen(TDoEvent& ev) {
  // The old copy goes first, so without a back buffer the slot ends up empty and a later
  // opRestoreScreen does nothing.
  ev.Pictures[kSavedScreenSlot].reset();
  if (TBitmapX* bb = Back(ev)) ev.Pictures[kSavedScreenSlot] = bb->CopyRegion(bb->BoundsRect());
  return kGoOn;
}

uint8_t opRestoreScreen(TDoEvent& ev) {
  TBitmapX* saved = ev.Slot(kSavedScreenSlot);
  if (!saved) return kGoOn;
  if (TBitmapX* bb = Back(ev)) bb->DrawBitmap(0, 0, *saved, 0, FormControl(ev));
  // One save serves one restore: the copy is freed here, and a second restore without a new save
  // finds the slot empty.
  ev.Pictures[kSavedScreenSlot].reset();
  return kGoOn;
}

uint8_t opFillScreen(TDoEvent& ev) {
  const auto colour = static_cast<TColor>(ev.ReadV());
  // The fill covers whatever background the name recorded, so the name goes too, even when there
  // is no back buffer to fill.
  ev.Info->BackgroundName.clear();
  if (TBitmapX* bb = Back(ev)) bb->Wipe(0, 0, 0, colour, FormControl(ev));
  return kGoOn;
}

struct TWipeArgs {
  uint8_t Style;
  int32_t Param, Wait;
};
// Indexed by the operand of opClearScreen, so the row order is part of the script format: k = 3
// gives style 10, param 16, wait 20. Row 0 is the plain clear that skipping falls back to.
constexpr TWipeArgs kClearWipes[] = {{0, 0, 0}, {1, 10, 40}, {2, 10, 40}, {10, 16, 20},
                                     {8, 16, 20}, {16, 2, 0}, {1, 14, 50}};

uint8_t opClearScreen(TDoEvent& ev) {
  int32_t k = ev.ReadV();
  ev.Info->BackgroundName.clear();
  // Comes before the range check: while skipping, a k of 7 or more also becomes row 0, though
  // otherwise it draws nothing. A negative k is left alone and draws nothing either way.
  if (Skipping() && k >= 0) k = 0;
  if (k < 0 || k >= static_cast<int32_t>(std::size(kClearWipes))) return kGoOn;
  const TWipeArgs& w = kClearWipes[k];
  if (TBitmapX* bb = Back(ev)) bb->Wipe(w.Style, w.Param, w.Wait, 0, FormControl(ev));
  return kGoOn;
}

// Registers 3 to 6 hold the box, 7 the colour, 8 the style, 9 the param and 10 the wait. Skipping
// zeroes style and param, but the wait is passed on as read.
uint8_t opWipeBox(TDoEvent& ev) {
  ReadIntoRegs(ev, 8);
  ev.Info->BackgroundName.clear();
  const bool skip = Skipping();
  const uint8_t style = skip ? 0 : static_cast<uint8_t>(R(ev, 8));
  const int32_t param = skip ? 0 : R(ev, 9);
  if (TBitmapX* bb = Back(ev))
    bb->WipeRect(RegBounds(ev, 3), style, param, R(ev, 10), static_cast<TColor>(R(ev, 7)), FormControl(ev));
  return kGoOn;
}

// Same register layout as opWipeBox, with `also` as a ninth operand. The animation goes straight
// to the window's canvas; unless `also` is set, the back buffer keeps its old pixels under the
// box.
uint8_t opCoverBox(TDoEvent& ev) {
  ReadIntoRegs(ev, 8);
  const int32_t also = ev.ReadV();
  ev.Info->BackgroundName.clear();
  const bool skip = Skipping();
  const uint8_t style = skip ? 0 : static_cast<uint8_t>(R(ev, 8));
  const int32_t param = skip ? 0 : R(ev, 9);
  const TRect rect = RegBounds(ev, 3);
  const auto colour = static_cast<TColor>(R(ev, 7));
  if (Application* form = ev.Info->Form) CoverWithColor(style, form->canvas(), rect, param, R(ev, 10), colour, form);
  // Style 0 and no control: the buffer gets the finished colour at once, without a second showing
  // on the window.
  if (also != 0)
    if (TBitmapX* bb = Back(ev)) bb->WipeRect(rect, 0, 0, 0, colour, nullptr);
  return kGoOn;
}

// ---------------------------------------------------------------------------------------------
// Rectangle effects: the even number works on the back buffer, the odd one on a script slot
// named last. None repaints.

template <int32_t kRegs>
TBitmapX* EffectTarget(TDoEvent& ev, bool onSlot) {
  // The register list comes before the slot number in the script, so these two reads cannot be
  // swapped.
  ReadIntoRegs(ev, kRegs);
  // The back buffer form has no slot operand; reading one here would run into whatever follows the
  // opcode.
  if (!onSlot) return Back(ev);
  return ScriptSlot(ev, ev.ReadV());
}

// Registers 3 to 6 hold the box and 7 the colour. The template flag makes one body serve both
// opcodes of the pair, as in the other effects here.
template <bool kSlot>
uint8_t opFill(TDoEvent& ev) {
  if (TBitmapX* b = EffectTarget<5>(ev, kSlot)) b->FillRect(RegBounds(ev, 3), static_cast<TColor>(R(ev, 7)));
  return kGoOn;
}

template <bool kSlot>
uint8_t opShadeAny(TDoEvent& ev) {
  if (TBitmapX* b = EffectTarget<5>(ev, kSlot)) b->Brightness(RegBounds(ev, 3), R(ev, 7), false);
  return kGoOn;
}

// Register 7 is cut to 8 bits, so 257 acts as 1. DrawBalloon needs a rectangle for `text`, which
// is not used after the call.
uint8_t opBalloon(TDoEvent& ev) {
  ReadIntoRegs(ev, 6);
  TRect text{};
  if (TBitmapX* bb = Back(ev))
    DrawBalloon(*bb, RegBounds(ev, 3), static_cast<uint8_t>(R(ev, 7)), static_cast<TColor>(R(ev, 8)), nullptr, text);
  return kGoOn;
}

// The colour is whatever register 8 holds: this opcode has no operand for it.
uint8_t opBalloonSlot(TDoEvent& ev) {
  // Must stay at five: a sixth read would put the slot number into register 8 and take the next
  // script value as the slot.
  ReadIntoRegs(ev, 5);
  TRect text{};
  if (TBitmapX* b = ScriptSlot(ev, ev.ReadV()))
    DrawBalloon(*b, RegBounds(ev, 3), static_cast<uint8_t>(R(ev, 7)), static_cast<TColor>(R(ev, 8)), nullptr, text);
  return kGoOn;
}

template <bool kSlot>
uint8_t opSoftenAny(TDoEvent& ev) {
  if (TBitmapX* b = EffectTarget<4>(ev, kSlot)) b->Blur5(RegBounds(ev, 3));
  return kGoOn;
}

template <bool kSlot>
uint8_t opPixelateAny(TDoEvent& ev) {
  if (TBitmapX* b = EffectTarget<5>(ev, kSlot)) b->Mosaic(RegBounds(ev, 3), 1, R(ev, 7));
  return kGoOn;
}

// Registers 7 and 8 follow the box and go to AddNoise in that order, as the script gave them.
template <bool kSlot>
uint8_t opNoiseAny(TDoEvent& ev) {
  if (TBitmapX* b = EffectTarget<6>(ev, kSlot)) b->AddNoise(RegBounds(ev, 3), R(ev, 7), R(ev, 8));
  return kGoOn;
}

// ---------------------------------------------------------------------------------------------
// Background and picture slots

struct TRevealArgs {
  uint8_t Style;
  int32_t Param, Wait;
};
// By k + 1: k = -1 draws into the back buffer only, 0 plainly with a repaint, 1..9 animated.
constexpr TRevealArgs kBackgroundReveals[] = {{0, 0, 0},   {0, 0, 0},    {13, 16, 10}, {4, 8, 20},
                                              {8, 32, 50}, {11, 16, 20}, {22, 10, 50}, {22, 14, 50},
                                              {4, 14, 50}, {8, 16, 30},  {22, 1, 1}};

uint8_t opSetBackground(TDoEvent& ev) {
  const std::string name = ev.ReadS();
  int32_t k = ev.ReadV();
  // Recorded before the checks below, so the name changes even when the archive is not found or k
  // is out of range and nothing is drawn.
  ev.Info->BackgroundName = name;
  // A k of -1 is kept, because turning it into 0 would repaint a picture meant for the back buffer
  // alone.
  if (Skipping() && k >= 0) k = 0;
  TNAF* archive = ev.ArchiveOf(name);
  // These limits match the 11 rows of kBackgroundReveals; a row added there needs the upper limit
  // raised too.
  if (!archive || k < -1 || k > 9) return kGoOn;
  // For example k = 3 takes row 4: style 8, param 32, wait 50.
  const TRevealArgs& r = kBackgroundReveals[k + 1];
  if (TBitmapX* bb = Back(ev))
    bb->RevealFromArchive(0, 0, archive, name, r.Style, r.Param, r.Wait, k == -1 ? nullptr : FormControl(ev));
  return kGoOn;
}

uint8_t opSlotGrab(TDoEvent& ev) {
  ReadIntoRegs(ev, 4);
  const int32_t s = ev.ReadV();
  // Slots from kStandBackSlot on belong to the stands and are refused; the check also keeps the
  // index below within bounds.
  if (s < 0 || s >= kStandBackSlot) return kGoOn;
  // The previous picture is released even if there is no back buffer to copy from, which leaves
  // the slot empty.
  ev.Pictures[s].reset();
  if (TBitmapX* bb = Back(ev)) ev.Pictures[s] = bb->CopyRegion(RegBounds(ev, 3));
  return kGoOn;
}

uint8_t opSlotLoad(TDoEvent& ev) {
  const std::string name = ev.ReadS();
  const int32_t s = ev.ReadV();
  if (s < 0 || s >= kStandBackSlot) return kGoOn;
  TNAF* archive = ev.ArchiveOf(name);
  // Without an archive the slot keeps its old picture; past this point the old one is gone,
  // whatever the load yields.
  if (!archive) return kGoOn;
  ev.Pictures[s].reset();
  ev.Pictures[s] = TBitmapX::CreateFromArchive(archive, name);
  return kGoOn;
}

uint8_t opSlotLoadFile(TDoEvent& ev) {
  const std::string file = ev.ReadS();
  const int32_t s = ev.ReadV();
  // Raises EFCreateError for a name outside the game folder, and does so before the slot number is
  // checked.
  const std::string name = ScriptFileName(file);
  if (s < 0 || s >= kStandBackSlot || !FileExistsNotDir(name)) return kGoOn;
  ev.Pictures[s].reset();
  ev.Pictures[s] = TBitmapX::CreateFromFile(name);
  return kGoOn;
}

uint8_t opSlotFree(TDoEvent& ev) {
  const int32_t s = ev.ReadV();
  // An empty slot ends here, so ForgetStand runs only when a picture was really freed.
  if (!ev.Slot(s)) return kGoOn;
  ev.Pictures[s].reset();
  // A stand's picture has state beside it that must go as well. Stands count from kStandBackSlot,
  // so slot 50 is stand 0.
  if (s >= kStandBackSlot && s < kStandBackSlot + kStandSlots) ev.ForgetStand(s - kStandBackSlot);
  return kGoOn;
}

// ---------------------------------------------------------------------------------------------
// Reveals and picture draws

uint8_t opRevealSlot(TDoEvent& ev) {
  // Registers 3 and 4 hold the position, 5 the style, 6 the param and 7 the wait; the slot number
  // follows the list. While skipping only the style is zeroed.
  ReadIntoRegs(ev, 5);
  // Uses Slot without the upper bound ScriptSlot sets, so the source is not limited to slots
  // 0..49.
  TBitmapX* src = ev.Slot(ev.ReadV());
  TBitmapX* bb = Back(ev);
  if (src && bb)
    bb->RevealRect(R(ev, 3), R(ev, 4), src->BoundsRect(), *src, StyleUnlessSkipping(R(ev, 5)), R(ev, 6), R(ev, 7),
                   FormControl(ev));
  return kGoOn;
}

uint8_t opRevealSlotKeyed(TDoEvent& ev) {
  ReadIntoRegs(ev, 5);
  TBitmapX* src = ev.Slot(ev.ReadV());
  TBitmapX* bb = Back(ev);
  if (src && bb)
    bb->RevealKeyed(R(ev, 3), R(ev, 4), *src, StyleUnlessSkipping(R(ev, 5)), R(ev, 6), R(ev, 7), FormControl(ev));
  return kGoOn;
}

template <bool kKeyed>
uint8_t opRevealSlotRectAny(TDoEvent& ev) {
  // Registers 3 and 4 are the target position, 5 to 8 the source x, y, width and height, 9 the
  // style, 10 the param and 11 the wait.
  ReadIntoRegs(ev, 9);
  TBitmapX* src = ev.Slot(ev.ReadV());
  TBitmapX* bb = Back(ev);
  if (!src || !bb) return kGoOn;
  const TRect rect = Bounds(R(ev, 5), R(ev, 6), R(ev, 7), R(ev, 8));
  const uint8_t style = StyleUnlessSkipping(R(ev, 9));
  if (kKeyed)
    bb->RevealKeyedRect(R(ev, 3), R(ev, 4), rect, *src, style, R(ev, 10), R(ev, 11), FormControl(ev));
  else
    bb->RevealRect(R(ev, 3), R(ev, 4), rect, *src, style, R(ev, 10), R(ev, 11), FormControl(ev));
  return kGoOn;
}

// Draws from the archive without going through a slot. Unlike opSetBackground it leaves
// BackgroundName alone and passes no control.
uint8_t opDrawPicture(TDoEvent& ev) {
  const std::string name = ev.ReadS();
  ReadIntoRegs(ev, 3);
  TNAF* archive = ev.ArchiveOf(name);
  if (archive)
    if (TBitmapX* bb = Back(ev)) bb->DrawArchivePicture(R(ev, 3), R(ev, 4), archive, name, R(ev, 5));
  return kGoOn;
}

// The opacity is whatever register 9 holds: this opcode has no operand for it.
uint8_t opAlphaSlot(TDoEvent& ev) {
  ReadIntoRegs(ev, 6);
  TBitmapX* src = ScriptSlot(ev, ev.ReadV());
  TBitmapX* bb = Back(ev);
  if (src && bb) bb->BlitAlpha(R(ev, 3), R(ev, 4), Bounds(R(ev, 5), R(ev, 6), R(ev, 7), R(ev, 8)), *src, R(ev, 9));
  return kGoOn;
}

// Shown on the window only; with `also` the back buffer gets the same pixels, unrepainted.
uint8_t opRevealSlotToWindow(TDoEvent& ev) {
  ReadIntoRegs(ev, 5);
  TBitmapX* src = ev.Slot(ev.ReadV());
  const int32_t also = ev.ReadV();
  // Checked only after `also` is read, so an empty slot does not leave that operand behind in the
  // script.
  if (!src) return kGoOn;
  const int32_t x = R(ev, 3), y = R(ev, 4);
  if (Application* form = ev.Info->Form)
    RevealBitmap(StyleUnlessSkipping(R(ev, 5)), form->canvas(), x, y, src->BoundsRect(), *src, R(ev, 6), R(ev, 7),
                 nullptr);
  if (also != 0)
    if (TBitmapX* bb = Back(ev)) bb->BlitCopy(x, y, src->BoundsRect(), *src);
  return kGoOn;
}

uint8_t opRevealSlotRectToWindow(TDoEvent& ev) {
  ReadIntoRegs(ev, 9);
  TBitmapX* src = ev.Slot(ev.ReadV());
  const int32_t also = ev.ReadV();
  if (!src) return kGoOn;
  const int32_t x = R(ev, 3), y = R(ev, 4);
  const TRect rect = Bounds(R(ev, 5), R(ev, 6), R(ev, 7), R(ev, 8));
  if (Application* form = ev.Info->Form)
    RevealBitmap(StyleUnlessSkipping(R(ev, 9)), form->canvas(), x, y, rect, *src, R(ev, 10), R(ev, 11), nullptr);
  // The buffer gets the same source rectangle in its final state: style 0, no wait, no control.
  if (also != 0)
    if (TBitmapX* bb = Back(ev)) bb->RevealRect(x, y, rect, *src, 0, 0, 0, nullptr);
  return kGoOn;
}

// ---------------------------------------------------------------------------------------------
// Blits

using TBlit = void (TBitmapX::*)(int32_t, int32_t, const TRect&, const TBitmapX&);

// Source rectangle of a slot onto the back buffer: x, y, sx, sy, sw, sh in registers 3..8.
template <TBlit kBlit, bool kRepaint>
uint8_t opBlitToBack(TDoEvent& ev) {
  ReadIntoRegs(ev, 6);
  TBitmapX* src = ev.Slot(ev.ReadV());
  TBitmapX* bb = Back(ev);
  if (!src || !bb) return kGoOn;
  (bb->*kBlit)(R(ev, 3), R(ev, 4), Bounds(R(ev, 5), R(ev, 6), R(ev, 7), R(ev, 8)), *src);
  // Reached only after a blit; an empty slot or a missing back buffer has already returned without
  // a repaint.
  if (kRepaint)
    if (Application* form = ev.Info->Form) form->Repaint();
  return kGoOn;
}

// Registers 3 to 6 hold the target slot, x, y and the source slot. The whole source is drawn, so
// there is no rectangle to read.
uint8_t opSlotDraw(TDoEvent& ev) {
  ReadIntoRegs(ev, 4);
  TBitmapX* dst = ScriptSlot(ev, R(ev, 3));
  TBitmapX* src = ScriptSlot(ev, R(ev, 6));
  if (dst && src) dst->DrawBitmap(R(ev, 4), R(ev, 5), *src, 0, nullptr);
  return kGoOn;
}

// Between script slots: dst, x, y, sx, sy, sw, sh, src in registers 3..10.
template <TBlit kBlit>
uint8_t opSlotBlitAny(TDoEvent& ev) {
  // Both slot numbers are part of the list here, so no separate read follows it.
  ReadIntoRegs(ev, 8);
  TBitmapX* dst = ScriptSlot(ev, R(ev, 3));
  TBitmapX* src = ScriptSlot(ev, R(ev, 10));
  if (dst && src) (dst->*kBlit)(R(ev, 4), R(ev, 5), Bounds(R(ev, 6), R(ev, 7), R(ev, 8), R(ev, 9)), *src);
  return kGoOn;
}

// Laid out like opSlotBlitAny with the opacity put in at register 10, which moves the source slot
// to 11. Unlike opAlphaSlot, the opacity is an operand of its own.
uint8_t opSlotAlpha(TDoEvent& ev) {
  ReadIntoRegs(ev, 9);
  TBitmapX* dst = ScriptSlot(ev, R(ev, 3));
  TBitmapX* src = ScriptSlot(ev, R(ev, 11));
  if (dst && src) dst->BlitAlpha(R(ev, 4), R(ev, 5), Bounds(R(ev, 6), R(ev, 7), R(ev, 8), R(ev, 9)), *src, R(ev, 10));
  return kGoOn;
}

}  // namespace

// The indices are the numbers scripts use, so moving an entry changes what existing scripts do.
// Entries 101..103 and 136..144 are left as they were, also by the two functions called from here.
void RegisterPictureOps(TOpTable& table) {
  table[88] = opSaveScreen;
  table[89] = opRestoreScreen;
  table[90] = opFillScreen;
  table[91] = opClearScreen;
  table[92] = opWipeBox;
  table[93] = opCoverBox;
  RegisterSpriteOps(table);
  table[104] = opFill<false>;
  table[105] = opFill<true>;
  table[106] = opShadeAny<false>;
  table[107] = opShadeAny<true>;
  table[108] = opBalloon;
  table[109] = opBalloonSlot;
  table[110] = opSoftenAny<false>;
  table[111] = opSoftenAny<true>;
  table[112] = opPixelateAny<false>;
  table[113] = opPixelateAny<true>;
  table[114] = opNoiseAny<false>;
  table[115] = opNoiseAny<true>;
  table[116] = opSetBackground;
  table[117] = opSlotGrab;
  table[118] = opSlotLoad;
  table[119] = opSlotLoadFile;
  table[120] = opSlotFree;
  table[121] = opRevealSlot;
  table[122] = opRevealSlotKeyed;
  table[123] = opRevealSlotRectAny<false>;
  table[124] = opRevealSlotRectAny<true>;
  table[125] = opDrawPicture;
  table[126] = opAlphaSlot;
  table[127] = opRevealSlotToWindow;
  table[128] = opRevealSlotRectToWindow;
  table[129] = opBlitToBack<&TBitmapX::BlitCopy, false>;
  table[130] = opBlitToBack<&TBitmapX::BlitKeyed, false>;
  // The only one of the three back buffer blits that repaints the form; after 129 and 130 the new
  // pixels stay in the buffer until something else shows them.
  table[131] = opBlitToBack<&TBitmapX::BlitKeyedAdd, true>;
  table[132] = opSlotDraw;
  table[133] = opSlotBlitAny<&TBitmapX::BlitCopy>;
  table[134] = opSlotBlitAny<&TBitmapX::BlitKeyed>;
  table[135] = opSlotAlpha;
  RegisterScreenEffectOps(table);
}

}  // namespace kiro
