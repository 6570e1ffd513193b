// Sprite opcodes and the screen effects (quake, flash, repaint).
#include "core/Random.h"
#include "platform/Platform.h"
#include "script/EventerII/ops_picture.h"

namespace kiro {

namespace {

int32_t R(const TDoEvent& ev, int32_t r) { return ev.Regs[static_cast<size_t>(r)]; }
bool SpriteIndex(int32_t i) { return i >= 0 && i < kSpriteCount; }
void RepaintForm(const TDoEvent& ev) {
  if (Application* form = ev.Info->Form) form->Repaint();
}

// ---------------------------------------------------------------------------------------------
// Sprites

uint8_t opSpriteLoad(TDoEvent& ev) {
  const std::string name = ev.ReadS();
  const int32_t width = ev.ReadV();
  const int32_t i = ev.ReadV();
  if (!SpriteIndex(i)) return kGoOn;
  TNAF* archive = ev.ArchiveOf(name);
  ev.ResetSprite(i);
  if (!archive) return kGoOn;
  ev.Sprites[i].Picture = TBitmapX::CreateFromArchive(archive, name);
  ev.Sprites[i].Width = width;
  return kGoOn;
}

uint8_t opSpriteFromSlot(TDoEvent& ev) {
  const int32_t s = ev.ReadV();
  const int32_t width = ev.ReadV();
  const int32_t i = ev.ReadV();
  if (!SpriteIndex(i)) return kGoOn;
  ev.ResetSprite(i);
  if (TBitmapX* src = ev.Slot(s, 0, kStandBackSlot - 1)) {
    ev.Sprites[i].Picture = std::make_unique<TBitmapX>(*src);
    ev.Sprites[i].Width = width;
  }
  return kGoOn;
}

uint8_t opSpriteFromRect(TDoEvent& ev) {
  const int32_t s = ev.ReadV();
  ReadIntoRegs(ev, 4);
  const int32_t width = ev.ReadV();
  const int32_t i = ev.ReadV();
  if (!SpriteIndex(i)) return kGoOn;
  ev.ResetSprite(i);
  if (TBitmapX* src = ev.Slot(s, 0, kStandBackSlot - 1)) {
    ev.Sprites[i].Picture = src->CopyRegion(Bounds(R(ev, 3), R(ev, 4), R(ev, 5), R(ev, 6)));
    ev.Sprites[i].Width = width;
  }
  return kGoOn;
}

uint8_t opSpriteFree(TDoEvent& ev) {
  ev.ResetSprite(ev.ReadV());
  return kGoOn;
}

uint8_t opSpriteShow(TDoEvent& ev) {
  ReadIntoRegs(ev, 4);
  const int32_t i = R(ev, 6);
  if (!SpriteIndex(i)) return kGoOn;
  TSprite& s = ev.Sprites[i];
  s.Visible = -1;
  s.NewX = R(ev, 3);
  s.NewY = R(ev, 4);
  s.Mode = R(ev, 5);
  return kGoOn;
}

uint8_t opSpriteHide(TDoEvent& ev) {
  const int32_t i = ev.ReadV();
  if (SpriteIndex(i)) {
    ev.Sprites[i].Visible = 0;
  } else if (i == -1) {
    for (TSprite& s : ev.Sprites) s.Visible = 0;
  }
  return kGoOn;
}

// Every background the last update saved goes back (in reverse order, so overlapping sprites
// unwind), then the visible sprites are drawn in index order over fresh saves.
uint8_t opSpriteUpdate(TDoEvent& ev) {
  TBitmapX* bb = ev.Info->BackBuffer;
  for (int32_t i = kSpriteCount - 1; i >= 0; --i) {
    TSprite& s = ev.Sprites[i];
    if (!s.Background) continue;
    if (bb) bb->BlitCopy(s.X, s.Y, s.Background->BoundsRect(), *s.Background);
    s.Background.reset();
  }
  for (TSprite& s : ev.Sprites) {
    if (s.Visible == 0 || !s.Picture || s.Picture->Empty() || !bb) continue;
    const int32_t h = s.Picture->H();
    s.Background = bb->CopyRegion(Bounds(s.NewX, s.NewY, s.Width, h));
    const TRect src = Bounds(0, 0, s.Width, h);
    switch (s.Mode) {
      case 1:
        bb->BlitKeyedMirror(s.NewX, s.NewY, src, *s.Picture);
        break;
      case 2:
        bb->BlitKeyedFlip(s.NewX, s.NewY, src, *s.Picture);
        break;
      case 3:
        bb->BlitKeyedRotate180(s.NewX, s.NewY, src, *s.Picture);
        break;
      default:
        bb->BlitKeyed(s.NewX, s.NewY, src, *s.Picture);
        break;
    }
    s.X = s.NewX;
    s.Y = s.NewY;
  }
  RepaintForm(ev);
  return kGoOn;
}

// ---------------------------------------------------------------------------------------------
// Screen effects

// Holds the effect's timers and its copy of the screen; whatever way the effect ends, the
// timers are released and the screen drawn back from the copy.
class TEffectScope {
 public:
  TEffectScope(TDoEvent& ev, bool restore) : ev_(ev), restore_(restore) {
    if (TBitmapX* bb = ev.Info->BackBuffer) copy = bb->CopyRegion(bb->BoundsRect());
  }
  ~TEffectScope() {
    if (ev_.EffectTimer != -1) CancelTimer(ev_.EffectTimer);
    ev_.EffectTimer = -1;
    if (total != -1) CancelTimer(total);
    if (restore_ && copy && ev_.Info->BackBuffer) ev_.Info->BackBuffer->DrawBitmap(0, 0, *copy, 0, FormControl(ev_));
  }
  TEffectScope(const TEffectScope&) = delete;
  TEffectScope& operator=(const TEffectScope&) = delete;

  std::unique_ptr<TBitmapX> copy;
  int32_t total = -1;

 private:
  TDoEvent& ev_;
  bool restore_;
};

// The screen drawn at random offsets within the amplitudes, one frame every `frame` ms, for
// 1..duration ms; black shows where the picture moved away. Durations and counts come from the
// script and may be years long: a stop requested meanwhile ends the effect (here and in the
// flash), as it would end the script after it.
uint8_t opQuake(TDoEvent& ev) {
  ReadIntoRegs(ev, 4);
  const int32_t ampX = R(ev, 3), ampY = R(ev, 4), frame = R(ev, 5), duration = R(ev, 6);
  TBitmapX* bb = ev.Info->BackBuffer;
  if (Skipping() || !bb) return kGoOn;
  TEffectScope scope(ev, true);
  if (!scope.copy) return kGoOn;
  // Random(duration) is at most 2^31 - 2, so the sum stays in range.
  scope.total = StartTimer(Random(duration) + 1);
  do {
    ev.EffectTimer = StartTimer(frame);
    const int32_t dx = Random(ampX) - ampX / 2;
    const int32_t dy = Random(ampY) - ampY / 2;
    bb->Clear(0, nullptr);
    bb->DrawBitmap(dx, dy, *scope.copy, 0, FormControl(ev));
    AwaitSlot(ev, ev.EffectTimer);
    ev.EffectTimer = -1;
  } while (TimerRunning(scope.total) && !StopOrQuit(ev));
  CancelTimer(scope.total);
  scope.total = -1;
  return kGoOn;
}

// The screen filled with the colour and drawn back, count times.
uint8_t opFlash(TDoEvent& ev) {
  ReadIntoRegs(ev, 2);
  const int32_t count = R(ev, 3);
  const auto colour = static_cast<TColor>(R(ev, 4));
  TBitmapX* bb = ev.Info->BackBuffer;
  TEffectScope scope(ev, false);
  if (!bb || !scope.copy) return kGoOn;
  const int32_t ms = Skipping() ? 0 : 80;
  for (int32_t n = 0; n < count && !StopOrQuit(ev); ++n) {
    ev.EffectTimer = StartTimer(ms);
    bb->FillRect(bb->BoundsRect(), colour, FormControl(ev));
    WaitTimer(ev.EffectTimer, true);
    ev.EffectTimer = StartTimer(ms - 10);
    bb->DrawBitmap(0, 0, *scope.copy, 0, FormControl(ev));
    WaitTimer(ev.EffectTimer, true);
  }
  ev.EffectTimer = -1;
  return kGoOn;
}

uint8_t opRepaintWindow(TDoEvent& ev) {
  RepaintForm(ev);
  return kGoOn;
}

}  // namespace

void RegisterSpriteOps(TOpTable& table) {
  table[94] = opSpriteLoad;
  table[95] = opSpriteFromSlot;
  table[96] = opSpriteFromRect;
  table[97] = opSpriteFree;
  table[98] = opSpriteShow;
  table[99] = opSpriteHide;
  table[100] = opSpriteUpdate;
}

void RegisterScreenEffectOps(TOpTable& table) {
  table[145] = opQuake;
  table[146] = opFlash;
  table[147] = opRepaintWindow;
}

}  // namespace kiro
