// One frame of a cut-in: composed into Composite, its sounds, shown on the back buffer.
#include <vector>

#include "battle/BattleView.h"
#include "core/CommonEx.h"
#include "core/QDArc.h"
#include "core/Random.h"
#include "platform/Platform.h"
#include "presentation/ZQGraphicBM.h"
#include "sound/DDSDPCM.h"

namespace kiro {

namespace {

// Effect layers 0 and 1 go in with sprite layers 2 and 3; 2 and 3 behind everything, with
// sprite layer 15.
constexpr int32_t kFrontEffectLayer = 2;
constexpr int32_t kBackLayer = 15;
// An effect whose source starts here is drawn by its alpha map, not added.
constexpr TPoint kAlphaEffectSource{528, 48};
// Values of a sound slot: 0 and 1 nothing; from 2 an entry of the sound archive (value - 1).
constexpr int32_t kFirstSound = 2;
constexpr int32_t kSmallLastSound = 132;
constexpr int32_t kFirstFrameLastSound = 2943;
constexpr int32_t kFirstFrameHold = 1200;
// A unit's map sprite cell.
constexpr int32_t kUnitCellW = 48;
constexpr int32_t kUnitCellH = 64;
// Where the small cut-in stands on the map view, and its shadow.
constexpr TPoint kSmallAt{160, 96};
constexpr int32_t kShadowOffset = 8;
constexpr int32_t kShadowPercent = 25;

bool Present(const TPoint& p) { return p.X != kCutInNone; }

// Small cut-ins halve every position, truncating toward zero.
TPoint Place(const TPoint& p, bool large) { return large ? p : TPoint{p.X / 2, p.Y / 2}; }

}  // namespace

bool TBattleView::ComposeFrame(int32_t frame, bool large) {
  const size_t f = static_cast<size_t>(frame);
  Composite->Assign(*Background);
  TBitmapX& out = *Composite;
  // A sheet or picture that is not there draws nothing, but its layers still count.
  static const TBitmapX kEmpty;
  const TBitmapX& bomb = MiniBomb ? *MiniBomb : kEmpty;
  const TBitmapX& sheet = Sheet ? *Sheet : kEmpty;
  bool drawn = false;

  auto addEffect = [&](size_t e) {
    const TPoint at = Place(EffectPos[e][f], large);
    const TRect& src = EffectSrc[e][f];
    if (large)
      out.BlitKeyedZoom2Add(at.X, at.Y, src, bomb);
    else
      out.BlitKeyedAdd(at.X, at.Y, src, bomb);
  };

  // The defender's own map sprite; its sheet is the sprite cache entry of its class.
  const TBattleUnit* defender = battle_.Unit(Defender);
  const TBitmapX* unitSheet = nullptr;
  if (defender && defender->SpriteSlot >= 0 && defender->SpriteSlot < kSpriteCacheSize)
    unitSheet = battle_.SpriteCache[static_cast<size_t>(defender->SpriteSlot)].Sheet.get();

  for (int32_t l = kCutInLayers - 1; l >= 0; --l) {
    const size_t layer = static_cast<size_t>(l);
    if (l == kFrontEffectLayer || l == kFrontEffectLayer + 1) {
      const size_t e = layer - kFrontEffectLayer;
      if (Present(EffectPos[e][f])) {
        addEffect(e);
        drawn = true;
      }
    }
    if (l == kBackLayer) {
      for (size_t e = 2; e < kCutInEffects; ++e) {
        if (!Present(EffectPos[e][f])) continue;
        const TRect& src = EffectSrc[e][f];
        if (src.Left == kAlphaEffectSource.X && src.Top == kAlphaEffectSource.Y) {
          const TPoint at = Place(EffectPos[e][f], large);
          if (large)
            out.BlitAlphaZoom2(at.X, at.Y, src, bomb);
          else
            out.BlitAlpha(at.X, at.Y, src, bomb, 100);
        } else {
          addEffect(e);
        }
        drawn = true;
      }
    }
    if (Present(LayerPos[layer][f])) {
      const TPoint at = Place(LayerPos[layer][f], large);
      const TRect& src = LayerSrc[layer][f];
      // The front and the back layer are see-through.
      if (l == 0 || l == kBackLayer) {
        if (large)
          out.BlitKeyedZoom2Blend50(at.X, at.Y, src, sheet);
        else
          out.BlitKeyedBlend50(at.X, at.Y, src, sheet);
      } else if (large) {
        out.BlitKeyedZoom2(at.X, at.Y, src, sheet);
      } else {
        out.BlitKeyed(at.X, at.Y, src, sheet);
      }
      drawn = true;
    }
    const int32_t cell = UnitFrame[f];
    if (cell >= 0 && cell < kCutInUnitCells && UnitLayer[f] == l) {
      if (unitSheet) {
        const TPoint at = Place(UnitPos[f], large);
        const TRect src = RectLTWH(cell / 4 * kUnitCellW, cell % 4 * kUnitCellH, kUnitCellW, kUnitCellH);
        if (large)
          out.BlitKeyedZoom2(at.X, at.Y, src, *unitSheet);
        else
          out.BlitKeyed(at.X, at.Y, src, *unitSheet);
      }
      drawn = true;
    }
  }
  return drawn;
}

bool TBattleView::PlayCutInSound(int32_t channel, int32_t value) {
  // The entry number comes from the script: one outside the sound archive plays nothing, and
  // the attack goes on to its outcome.
  try {
    return PlaySEByIndex(SoundCtrl, SEArchivePath, channel, value - 1, false, true);
  } catch (const EQDAError&) {
    return false;
  }
}

void TBattleView::StopCutInSound(int32_t channel) { StopSound(SoundCtrl, static_cast<uint8_t>(channel)); }

void TBattleView::FirstFrameSound() {
  // One of the frame's sounds, on the channel after those the set slots would take.
  int32_t set = 0;
  std::vector<int32_t> choices;
  for (const auto& slot : FrameSound) {
    const int32_t v = slot[0];
    if (v >= kFirstSound) ++set;
    if (v >= kFirstSound && v <= kFirstFrameLastSound) choices.push_back(v);
  }
  // A frame 0 with only stop marks (or values beyond the range) plays nothing.
  if (set == 0 || choices.empty()) return;
  const int32_t v = choices[static_cast<size_t>(Random(static_cast<int32_t>(choices.size())))];
  if (PlayCutInSound(set + 1, v)) Wait(kFirstFrameHold, true);
}

void TBattleView::FrameSounds(int32_t frame, bool large) {
  if (frame == 0) {
    if (large) FirstFrameSound();
    return;
  }
  for (size_t c = 0; c < FrameSound.size(); ++c) {
    const int32_t v = FrameSound[c][static_cast<size_t>(frame)];
    const int32_t channel = static_cast<int32_t>(c) + 1;
    if (v == kCutInNone)
      StopCutInSound(channel);
    else if (v >= kFirstSound && (large || v <= kSmallLastSound))
      PlayCutInSound(channel, v);
  }
}

void TBattleView::ShowFrame(bool large) {
  if (!BackBuffer) return;
  if (large) {
    BackBuffer->DrawBitmap(0, 0, *Composite, 0, Form);
    return;
  }
  if (SavedScreen) BackBuffer->DrawBitmap(0, 0, *SavedScreen, 0);
  BackBuffer->DropShadow(RectLTWH(kSmallAt.X, kSmallAt.Y, Composite->W(), Composite->H()), kShadowOffset,
                         kShadowPercent);
  BackBuffer->DrawBitmap(kSmallAt.X, kSmallAt.Y, *Composite, 0, Form);
}

int32_t TBattleView::DrawFrame(int32_t frame, bool large) {
  if (frame < 0 || frame >= kCutInFrames || !Background || !Composite) return kCutInNone;
  const int32_t delay = FrameDelay[static_cast<size_t>(frame)];
  if (delay == kCutInNone) return kCutInNone;
  const bool drawn = ComposeFrame(frame, large);
  FrameSounds(frame, large);
  ShowFrame(large);
  return drawn ? delay : kCutInNone;
}

int32_t TBattleView::DrawFrameLarge(int32_t frame) { return DrawFrame(frame, true); }
int32_t TBattleView::DrawFrameSmall(int32_t frame) { return DrawFrame(frame, false); }

}  // namespace kiro

