// A battle save slot and its resume: any slot (see battle_slot_input.h) is checked, and one that
// passes resumes over the stage of its battle and is drawn as the resumed battle's first tick
// shows it: the map, the panel, the strip of the coming turns, the mini-map and the hover box.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleView.h"
#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "core/SaveFile.h"
#include "presentation/ZQGraphicBM.h"
#include "script/EventerII.h"
#include "testkit/BmpWriter.h"
#include "testkit/Files.h"
#include "testkit/HeadlessApp.h"
#include "testkit/NafWriter.h"
#include "testkit/StageWriter.h"
#include "tests/fuzz/battle_slot_input.h"

namespace {

using namespace kiro;

constexpr int32_t kW = 7, kH = 5;

std::vector<uint8_t> Picture(int32_t w, int32_t h) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>((i / 7) % 2);
  return testkit::WriteBmp(w, h, px, {{10, 20, 30}, {200, 100, 50}}, {.bits = 1});
}

struct Env {
  Env() {
    AppDir = dir.path() + "/";
    // Every battle's stage entries: the same small map, two heroes, an enemy, a boss.
    testkit::CompositionWriter c;
    c.object(4, 4, 9);
    c.player(6, 2, testkit::PlayerValue(0, 0)).player(6, 4, testkit::PlayerValue(1, 1));
    c.enemy(1, 2, testkit::EnemyValue(8, 8)).enemy(2, 3, testkit::EnemyValue(40, 10, 0, 0, true));
    testkit::NafWriter map;
    for (int32_t b = 1; b <= kBattles; ++b) {
      const TBattleMap* names = BattleMapOf(b);
      map.add(names->Map, "BMP", Picture(kW * kCellSize, kH * kCellSize));
      map.add(names->Attributes, "DAT",
              testkit::AttributeFile(kW, kH, [](int32_t x, int32_t y) { return uint16_t(0x0100 | (x << 4) | (y & 14)); }));
      map.add(names->Composition, "TXT", c.bytes());
    }
    map.write(dir.file("MAP.NAF"));
    mapArchive = std::make_unique<TNAF>(dir.file("MAP.NAF"));
    MapArchive = mapArchive.get();
    testkit::NafWriter dot, basic;
    for (const char* name : {"R_BASIC", "B_BASIC", "Me_Basic", "Chin_Basic"}) dot.add(name, "BMP", Picture(4, 2));
    for (const char* name : {"NT00", "NT01", "NT08", "NT40"}) basic.add(name, "BMP", Picture(4, 2));
    dot.write(dir.file("DOT.NAF"));
    basic.write(dir.file("BASIC.NAF"));
    dotArchive = std::make_unique<TNAF>(dir.file("DOT.NAF"));
    basicArchive = std::make_unique<TNAF>(dir.file("BASIC.NAF"));
    DotArchive = dotArchive.get();
    BasicCGArchive = basicArchive.get();
    EventInfo.BackBuffer = back.get();
  }
  testkit::HeadlessApp h;
  testkit::TempDir dir{"battle-slot-fuzz"};
  std::unique_ptr<TNAF> mapArchive, dotArchive, basicArchive;
  std::unique_ptr<TBitmapX> back = TBitmapX::CreateSize(640, 480, 0);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Env env;
  const std::vector<uint8_t> slot = battleslotfuzz::SlotImage(data, size);
  // Slot 3 of the file, the slots before it empty.
  std::vector<uint8_t> file(3 * static_cast<size_t>(kSaveSlotSize), 0);
  file.insert(file.end(), slot.begin(), slot.end());
  if (!testkit::WriteFileBytes(SequenceFileName(), file)) return 0;

  TKirobanto battle(TKirobanto::kResumeBase + 3);
  int32_t step = -1;
  if (battle.ResumeFromSlot(step)) {
    battle.View = std::make_unique<TBattleView>(battle);
    battle.View->BackBuffer = env.back.get();
    battle.View->Form = &env.h.app();
    battle.CenterViewOn(TPoint{battle.Units[0].X, battle.Units[0].Y});
    battle.DrawMap(0, false, 0, 0, false, false);
    battle.DrawPanel();
    battle.DrawTurnStrip();
    battle.DrawMiniMap();
    for (const TPoint p : {TPoint{10, 10}, TPoint{300, 200}, TPoint{600, 370}, TPoint{-5, 479}}) battle.ShowHoverInfo(p);
  }
  env.h.app().processMessages();
  return 0;
}
