// One attack as the player turn and the enemy AI make it: both sides turn toward each other,
// the map shows the attacker's reach, the stage events may cancel it, and the attack engine
// settles it under a cut-in.
#include "battle/BattleView.h"
#include "battle/Kirobanto.h"

namespace kiro {

int32_t TKirobanto::Attack(int32_t attacker, int32_t defender, int32_t weapon) {
  TBattleUnit* a = Unit(attacker);
  TBattleUnit* d = Unit(defender);
  if (a && d) {
    const uint8_t toward = FacingToward(*a, *d);
    const uint8_t back = FacingToward(*d, *a);
    a->Facing = toward;
    d->Facing = back;
  }
  if (a) DrawMapFocus(a->X, a->Y);
  // A cancelled attack shows nothing: no damage from an earlier one, no status change.
  if (View) {
    View->LastDamage = -1;
    View->PoisonedNow = false;
    View->ParalysedNow = false;
  }
  if (StageEvent(attacker, defender)) return 0;
  TBitmapX* screen = Screen();
  std::unique_ptr<TBitmapX> view =
      screen ? screen->CopyRegion(RectLTWH(0, 0, kViewW, kViewH)) : nullptr;
  const int32_t mask = View ? View->RunAttack(attacker, defender, weapon, ShortAnimations, false) : 0;
  if (screen && view) screen->DrawBitmap(0, 0, *view, 0);
  DrawPanel();
  return mask;
}

}  // namespace kiro
