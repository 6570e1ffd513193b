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
  LoadAttackScript();
  // The scene under the animation and the composed frame live for one cut-in only, and go
  // with the script's sheet also when the playback fails.
  struct Release {
    TBattleView& v;
    ~Release() {
      v.Background.reset();
      v.Composite.reset();
      v.FreeSheet();
    }
  } release{*this};
  const int32_t w = small ? 312 : 624;
  const int32_t h = small ? 192 : 384;
  Background = TBitmapX::CreateSize(w, h, 0xFFFFFF);
  Composite = TBitmapX::CreateSize(w, h, 0xFFFFFF);
  if (small)
    PlaySmall();
  else
    PlayLarge();
}

}  // namespace kiro
