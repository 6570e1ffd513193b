// The large and the small cut-in: the scene under the animation, the frames paced by their
// delays, and the weapon's name flown in as the large one's title.
#include <array>
#include <string>

#include "battle/BattleView.h"
#include "battle/Kirobanto/internal.h"
#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/PrjUtils.h"
#include "platform/Platform.h"
#include "presentation/ZQGraphicBM.h"
#include "sound/DDSDPCM.h"

namespace kiro {

namespace {

// The ground under the two units, and the overlay over it.
constexpr int32_t kStripW = 48;
constexpr int32_t kStripH = 16;
constexpr int32_t kStripTop = 32;  // the bottom 16 rows of the 48 x 48 cell
constexpr int32_t kGroundTop = 248;
constexpr int32_t kGroundH = 32;
constexpr int32_t kNearGroundW = 312;
constexpr int32_t kFarGroundW = 305;
constexpr int32_t kFarRightGroundX = 319;
constexpr int32_t kBaseTop = 244;
constexpr int32_t kSmallGroundW = 156;
constexpr int32_t kSmallGroundH = 192;
constexpr int32_t kSmallBaseTop = 122;
constexpr int32_t kFullOpacity = 100;

// After the last frame: how long the last picture stands.
constexpr int32_t kLargeEndHold = 500;
constexpr int32_t kSmallEndHold = 100;
// The small cut-in runs four times faster.
constexpr int32_t kSmallSpeed = 4;

// The title: the weapon's name, glyph by glyph, flown in through six stages, each a step behind
// the one before; the last stage leaves the glyph standing.
constexpr int32_t kTitleStages = 6;
constexpr int32_t kTitleCell = 60;       // the finished glyph's width and spacing
constexpr int32_t kTitleStepMs = 40;     // less one per further glyph
constexpr int32_t kTitleHold = 200;
enum class TitleDraw : uint8_t { Keyed, KeyedZoom2, Blend50, Blend50Zoom2 };
struct TTitleStage {
  uint8_t picture;  // index into the four title pictures below
  TitleDraw draw;
  int32_t dx;       // from X0 + 60 k
  int32_t y;
};
// The title pictures: the tag itself and its "a", "b" and "c" strips, square cells of these sizes.
constexpr std::array<const char*, 4> kTitleSuffixes = {"", "a", "b", "c"};
constexpr std::array<int32_t, 4> kTitleCellSizes = {60, 90, 120, 240};
constexpr std::array<TTitleStage, kTitleStages> kTitleStagesTable = {{
    {3, TitleDraw::Blend50Zoom2, -210, -75},
    {3, TitleDraw::Blend50, -90, -45},
    {1, TitleDraw::KeyedZoom2, -60, -15},
    {2, TitleDraw::Keyed, -30, 15},
    {1, TitleDraw::Keyed, -15, 30},
    {0, TitleDraw::Keyed, 0, 45},
}};

// Characters of CP932 text, a double-byte character counting one.
int32_t CharCount(const std::string& text) {
  int32_t n = 0;
  for (size_t i = 0; i < text.size(); ++i, ++n)
    if (IsLeadByte(text[i]) && i + 1 < text.size()) ++i;
  return n;
}

void DrawTitleGlyph(TBitmapX& dst, const TTitleStage& stage, const TBitmapX& strip, int32_t k, int32_t x0) {
  const int32_t size = kTitleCellSizes[stage.picture];
  const TRect src = RectLTWH(k * size, 0, size, size);
  const int32_t x = x0 + stage.dx + kTitleCell * k;
  switch (stage.draw) {
    case TitleDraw::Keyed: dst.BlitKeyed(x, stage.y, src, strip); break;
    case TitleDraw::KeyedZoom2: dst.BlitKeyedZoom2(x, stage.y, src, strip); break;
    case TitleDraw::Blend50: dst.BlitKeyedBlend50(x, stage.y, src, strip); break;
    case TitleDraw::Blend50Zoom2: dst.BlitKeyedZoom2Blend50(x, stage.y, src, strip); break;
  }
}

}  // namespace

std::unique_ptr<TBitmapX> TBattleView::GroundStrip(TPoint cell) const {
  const TRect r = RectLTWH((cell.X - 1) * kCellSize, (cell.Y - 1) * kCellSize + kStripTop, kStripW, kStripH);
  if (battle_.MapPicture) return battle_.MapPicture->CopyRegion(r);
  return TBitmapX::CreateSize(kStripW, kStripH, 0xFFFFFF);
}

void TBattleView::GroundStrips(std::unique_ptr<TBitmapX>& enemySide, std::unique_ptr<TBitmapX>& heroSide) const {
  const TBattleUnit* a = battle_.Unit(Attacker);
  const TBattleUnit* d = battle_.Unit(Defender);
  const TPoint ac = a ? a->Cell() : TPoint{0, 0};
  const TPoint dc = d ? d->Cell() : TPoint{0, 0};
  const bool enemyAttacks = Attacker >= kFirstEnemy;
  enemySide = GroundStrip(enemyAttacks ? ac : dc);
  heroSide = GroundStrip(enemyAttacks ? dc : ac);
}

void TBattleView::PlayLarge() {
  if (!Background || !Composite) return;
  if (BackBuffer) Background->BlitHalf(0, 0, kCutInMapView, *BackBuffer);

  std::unique_ptr<TBitmapX> left, right;
  GroundStrips(left, right);
  const int32_t groundW = Near ? kNearGroundW : kFarGroundW;
  if (auto l = left->Resized(groundW, kGroundH, true)) Background->BlitCopy(0, kGroundTop, l->BoundsRect(), *l);
  if (auto r = right->Resized(groundW, kGroundH, true))
    Background->BlitCopy(Near ? kNearGroundW : kFarRightGroundX, kGroundTop, r->BoundsRect(), *r);
  if (const TBitmapX* base = (Near ? NearBase : FarBase).get())
    Background->BlitAlpha(0, kBaseTop, base->BoundsRect(), *base, kFullOpacity);

  DrawFrameLarge(0);
  PlayTitle();

  for (int32_t f = 1; f < kCutInFrames; ++f) {
    const int32_t slot = StartTimer(FrameDelay[static_cast<size_t>(f)]);
    if (DrawFrameLarge(f) == kCutInNone) {
      CancelTimer(slot);
      Wait(kLargeEndHold, true);
      return;
    }
    WaitTimer(slot, true);
  }
}

void TBattleView::PlayTitle() {
  if (!BackBuffer) return;
  const TWeapon* w = WeaponOf(Weapon);
  const int32_t n = (w && w->Name ? CharCount(*w->Name) : 0) - 1;
  const int32_t x0 = 312 - (n + 1) * kTitleCell / 2;  // the name centred
  const std::string tag = w && w->TitleTag ? w->TitleTag : "";
  std::array<std::unique_ptr<TBitmapX>, kTitleSuffixes.size()> pictures;
  for (size_t i = 0; i < pictures.size(); ++i)
    pictures[i] = TBitmapX::CreateFromArchive(BattlePartsArchive, tag + kTitleSuffixes[i]);
  std::unique_ptr<TBitmapX> saved = BackBuffer->CopyRegion(kCutInMapView);
  std::unique_ptr<TBitmapX> work = BackBuffer->CopyRegion(kCutInMapView);
  if (!saved || !work) return;

  for (int32_t s = 0; s <= n + kTitleStages - 1; ++s) {
    StartFrameTimer(kTitleStepMs - n);
    work->Assign(*saved);
    for (int32_t stage = 0; stage < kTitleStages; ++stage) {
      const int32_t k = s - stage;
      if (k < 0 || k > n) continue;
      const TTitleStage& st = kTitleStagesTable[static_cast<size_t>(stage)];
      const TBitmapX& strip = *pictures[st.picture];
      DrawTitleGlyph(*work, st, strip, k, x0);
      if (stage == kTitleStages - 1) DrawTitleGlyph(*saved, st, strip, k, x0);
    }
    BackBuffer->DrawBitmap(0, 0, *work, 0, Form);
    WaitFrameTimer(true);
  }
  StartFrameTimer(kTitleHold);
  WaitFrameTimer(true);
}

void TBattleView::PlaySmall() {
  if (!Background || !Composite) return;
  SavedScreen = BackBuffer ? BackBuffer->CopyRegion(kCutInMapView) : nullptr;

  std::unique_ptr<TBitmapX> enemySide, heroSide;
  GroundStrips(enemySide, heroSide);
  if (auto e = enemySide->Resized(kSmallGroundW, kSmallGroundH, true)) Background->BlitCopy(0, 0, e->BoundsRect(), *e);
  if (auto h = heroSide->Resized(kSmallGroundW, kSmallGroundH, true))
    Background->BlitCopy(kSmallGroundW, 0, h->BoundsRect(), *h);
  Background->HalveBrightness(Background->BoundsRect(), false);
  if (const TBitmapX* base = (Near ? NearBase2 : FarBase2).get())
    Background->BlitAlpha(0, kSmallBaseTop, base->BoundsRect(), *base, kFullOpacity);

  for (int32_t f = 1; f < kCutInFrames; ++f) {
    const int32_t slot = StartTimer(FrameDelay[static_cast<size_t>(f)] / kSmallSpeed);
    if (DrawFrameSmall(f) == kCutInNone) {
      CancelTimer(slot);
      Wait(kSmallEndHold, true);
      break;
    }
    WaitTimer(slot, true);
  }
  StopSound(SoundCtrl, 255);
  SavedScreen.reset();
}

}  // namespace kiro
