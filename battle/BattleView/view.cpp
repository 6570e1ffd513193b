// The attack engine's creation and destruction, and the frame of a cut-in.
#include "battle/BattleView.h"
#include "core/PrjUtils.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro {

TBattleView::TBattleView(TKirobanto& battle) : battle_(battle) {
  ResolveDataFile("DATA\\SE.QDA", SEArchivePath);
  NearBase = TBitmapX::CreateFromArchive(BattlePartsArchive, "NearBase");
  FarBase = TBitmapX::CreateFromArchive(BattlePartsArchive, "FarBase");
  NearBase2 = TBitmapX::CreateFromArchive(BattlePartsArchive, "NearBase2");
  FarBase2 = TBitmapX::CreateFromArchive(BattlePartsArchive, "FarBase2");
  MiniBomb = TBitmapX::CreateFromArchive(DotArchive, "MiniBomb");
}

TBattleView::~TBattleView() = default;

void TBattleView::PlayCutIn(bool small) {
  // The scene under the animation and the composed frame live for one cut-in only; the
  // loading and playback of the attack scripts draw into them.
  const int32_t w = small ? 312 : 624;
  const int32_t h = small ? 192 : 384;
  Background = TBitmapX::CreateSize(w, h, 0xFFFFFF);
  Composite = TBitmapX::CreateSize(w, h, 0xFFFFFF);
  Background.reset();
  Composite.reset();
  Sheet.reset();
}

}  // namespace kiro
