// The stage of battle 1: a river with two crossings between the enemies on the left and the
// heroes on the right (the battle's default facings: heroes look left, enemies right), a wood
// on either bank and a stretch of sand.
#include <string>

#include "demo/DemoData.h"
#include "testkit/StageWriter.h"

namespace kiro::demo {
namespace {

// Terrain bytes (bits 8..15 of the word): one set bit is one terrain class; $40 and up, or the
// low four bits 15, cannot be entered.
constexpr uint16_t kPlain = 0x0100, kWood = 0x0200, kRoad = 0x0400, kSand = 0x0800, kRiver = 0x4000;

}  // namespace

uint16_t StageAttribute(int32_t x, int32_t y) {
  if (x == 9) return (y == 4 || y == 9) ? kRoad : kRiver;
  if ((x >= 3 && x <= 5 && y >= 2 && y <= 3) || (x >= 11 && x <= 13 && y >= 9 && y <= 11)) return kWood;
  if (x >= 11 && x <= 14 && y >= 2 && y <= 3) return kSand;
  if (y == 4 || y == 9) return kRoad;
  return kPlain;
}

std::vector<uint8_t> BuildStage(const std::string& name) {
  if (name == "aMap1") return testkit::AttributeFile(kStageWidth, kStageHeight, StageAttribute);
  if (name == "cMap1") {
    testkit::CompositionWriter c;
    c.title = "demo stage 1";
    // Heroes 0 and 1 on the right bank.
    c.player(15, 6, testkit::PlayerValue(0, 0)).player(15, 8, testkit::PlayerValue(1, 1));
    // Class 8 (an ordinary enemy) twice, and a boss of class 40 marked elite.
    c.enemy(3, 5, testkit::EnemyValue(8, 8)).enemy(3, 9, testkit::EnemyValue(8, 9));
    c.enemy(2, 7, testkit::EnemyValue(40, 10, 0, 0, true));
    return c.bytes();
  }
  return {};
}

}  // namespace kiro::demo
