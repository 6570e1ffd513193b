// The briefing that opens a new battle: the stage picture, the party's status windows and the
// conditions of victory and defeat, held until the player clicks.
#include <array>

#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "platform/Platform.h"
#include "presentation/FontEx.h"

namespace kiro {

namespace {

constexpr std::array<int32_t, 4> kWindowRows = {24, 138, 252, 366};
constexpr TColor kTextColor = 0xFFFFFF;

}  // namespace

void TKirobanto::ShowBriefing() {
  TBitmapX* screen = Screen();
  if (!screen) return;
  const bool known = BattleNo >= 1 && BattleNo <= kBattleCount;
  const size_t b = known ? static_cast<size_t>(BattleNo - 1) : 0;

  if (known) {
    const std::string& picture = PrestagePictures[b];
    screen->ShowArchivePicture(0, 0, FindArchive(picture), picture, 0, 0, 0, nullptr);
  }

  // Who joins the first battles.
  std::vector<int32_t> party = {0, 1, 2, 3};
  if (BattleNo == 1) party = {0, 2, 3};
  if (BattleNo == 4) party = {0, 2};
  if (BattleNo == 7) party = {0, 1, 2};
  for (size_t i = 0; i < party.size(); ++i) DrawStatusWindow(0, kWindowRows[i], party[i], false, false);

  if (known && MainFont) {
    Canvas& canvas = screen->GetCanvas();
    MainFont->DrawText(canvas, RectLTWH(460, 54, 188, 78), WinConditions[b], kTextColor, false, 0, nullptr, 0,
                       nullptr);
    MainFont->DrawText(canvas, RectLTWH(460, 164, 188, 78), LoseConditions[b], kTextColor, false, 0, nullptr, 0,
                       nullptr);
  }

  RepaintWindow();
  Wait(500, true);
  WaitRelease(true, true, true);
  WaitClick(false);
}

}  // namespace kiro
