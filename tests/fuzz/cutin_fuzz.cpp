// The attack cut-in scripts: any bytes as the script entry of the battle-parts archive, read
// into the frame tables and played, small or large, on a back buffer; every frame's layers,
// rectangles, sounds and delays come from the input. Byte 0: bit 0 plays the large cut-in,
// bit 1 a critical hit, bit 2 a miss; the rest is the entry.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/BattleView.h"
#include "battle/Kirobanto.h"
#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "presentation/ZQGraphicBM.h"
#include "script/EventerII.h"
#include "testkit/BmpWriter.h"
#include "testkit/Files.h"
#include "testkit/HeadlessApp.h"
#include "testkit/NafWriter.h"

namespace {

using namespace kiro;

constexpr int32_t kWeapon = 70;

// A sheet of four cells a unit's script may draw from, and the pictures a cut-in reads.
std::vector<uint8_t> Sheet() {
  std::vector<uint8_t> px(64 * 32);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i % 3);
  return testkit::WriteBmp(64, 32, px, {{0, 0, 0}, {255, 0, 255}, {40, 200, 90}}, {.bits = 8});
}

struct Env {
  Env() {
    AppDir = dir.path() + "/";
    testkit::NafWriter dot;
    dot.add("SHEET", "BMP", Sheet());
    dot.add("MiniBomb", "BMP", Sheet());
    dot.write(dir.file("DOT.NAF"));
    dotArchive = std::make_unique<TNAF>(dir.file("DOT.NAF"));
    DotArchive = dotArchive.get();
    EventInfo.BackBuffer = back.get();
    battle.View = std::make_unique<TBattleView>(battle);
    TBattleView& v = *battle.View;
    v.BackBuffer = back.get();
    v.Form = &h.app();
    v.Weapon = kWeapon;
    v.Defender = kFirstEnemy;
    battle.MapWidth = 13;
    battle.MapHeight = 8;
    battle.MapPicture = TBitmapX::CreateSize(13 * kCellSize, 8 * kCellSize, 0x406080);
  }
  testkit::HeadlessApp h;
  testkit::TempDir dir{"cutin-fuzz"};
  std::unique_ptr<TNAF> dotArchive;
  std::unique_ptr<TBitmapX> back = TBitmapX::CreateSize(640, 480, 0);
  TKirobanto battle{1};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Env env;
  if (size < 1) return 0;
  const uint8_t how = data[0];
  testkit::NafWriter parts;
  const bool hit = (how & 4) == 0;
  parts.add(hit ? "BBB070-0" : "BBB070x-0", "DAT", std::vector<uint8_t>(data + 1, data + size));
  parts.write(env.dir.file("PARTS.NAF"));
  auto archive = std::make_unique<TNAF>(env.dir.file("PARTS.NAF"));
  BattlePartsArchive = archive.get();
  TBattleView& v = *env.battle.View;
  v.Hit = hit;
  v.Critical = (how & 2) != 0;
  if (v.LoadAttackScript()) {
    if (how & 1)
      v.PlayLarge();
    else
      v.PlaySmall();
  }
  v.FreeSheet();
  BattlePartsArchive = nullptr;
  // What the cut-in left queued.
  env.h.app().processMessages();
  return 0;
}
