// The demo's attack cut-ins: one small script per weapon and outcome. A close weapon's user
// dashes at the defender and strikes; a ranged one shoots a bolt that bursts on the defender; a
// miss ends with the defender stepping aside (or flying up, for the two flying classes). The
// attacker's sprites come from its class's map sheet in the dot archive, the bursts from
// "MiniBomb", the defender is its own map sprite.
#include <cstdio>
#include <deque>
#include <string>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "demo/DemoData.h"
#include "testkit/CutInWriter.h"

namespace kiro::demo {
namespace {

// Sprite cells of a map sheet (48 x 64): columns 1 and 2 walk, 3 stands, 4 recoils; column 0
// holds the strike pose in the rows of the two facings, column 5 the shooting pose (row 0
// facing left, row 3 facing right).
constexpr int32_t kSpriteW = 48, kSpriteH = 64;
constexpr int32_t kFacingLeft = 1, kFacingRight = 2;
TRect SpriteCell(int32_t column, int32_t row) {
  return RectLTWH(column * kSpriteW, row * kSpriteH, kSpriteW, kSpriteH);
}
// The defender's cell as the playback counts them: column * 4 + row.
constexpr int32_t kStandColumn = 3, kRecoilColumn = 4;
int32_t UnitCell(int32_t column, int32_t facing) { return column * 4 + facing; }

// "MiniBomb": 48 x 48 cells. Row 0: eight burst frames, then four slash arcs; row 1: four
// sparks, two bolt frames, the "MISS" banner (two cells wide), a star, a ring, a gust, and the
// smoke puff at (528, 48), which the playback draws with its alpha map from the back layers.
constexpr int32_t kFx = 48;
TRect Burst(int32_t f) { return RectLTWH(kFx * f, 0, kFx, kFx); }
TRect Slash(int32_t f) { return RectLTWH(kFx * (8 + f), 0, kFx, kFx); }
TRect Spark(int32_t f) { return RectLTWH(kFx * f, kFx, kFx, kFx); }
TRect Bolt(int32_t f) { return RectLTWH(kFx * (4 + f), kFx, kFx, kFx); }
TRect MissBanner() { return RectLTWH(kFx * 6, kFx, 2 * kFx, kFx); }
TRect Star() { return RectLTWH(kFx * 8, kFx, kFx, kFx); }
TRect Smoke() { return RectLTWH(528, kFx, kFx, kFx); }

// Positions are in the large cut-in's 624 x 384 view, where sprites are drawn at twice their
// size: the feet of both units stand on the ground band at y 272.
constexpr int32_t kTop = 272 - 2 * kSpriteH;
constexpr int32_t kLeftX = 90, kRightX = 438;
// Layers: 15 is the farthest back (drawn half transparent), 0 the front.
constexpr int32_t kAttackerLayer = 4, kDefenderLayer = 6, kTrailLayer = 15;

// A script: its frames in order (a frame stays where it is while the next ones are added),
// written by the test kit's writer.
class Script {
 public:
  explicit Script(const std::string& sheet) : sheet_(sheet) {}
  testkit::CutInFrame& add(int32_t delay) {
    frames_.emplace_back();
    frames_.back().delay = delay;
    return frames_.back();
  }
  std::vector<uint8_t> bytes() const { return testkit::CutInScript(sheet_, {frames_.begin(), frames_.end()}); }

 private:
  std::string sheet_;
  std::deque<testkit::CutInFrame> frames_;
};

// A sound of the effect archive as a frame's sound slot holds it: the entry's index plus one.
int32_t Sound(const char* name) {
  const int32_t i = EffectIndex(name);
  return i >= 0 ? i + 1 : 0;
}

enum class Outcome : uint8_t { Hit, Critical, Miss, Dodge, FlyingMiss };

struct Staging {
  bool heroSide;     // the attacker stands on the right, facing left
  bool close;        // the weapon strikes from the next cell
  int32_t variant;   // 0 or 1: two looks of the same attack
  Outcome outcome;
  int32_t shots = 1;  // bolts fired one after another (the finisher fires three)
};

using testkit::CutInFrame;
using testkit::CutInLayer;

// The attacker at (x, y) drawn with a cell of its sheet, on its layer.
void Attacker(CutInFrame& f, int32_t x, int32_t y, TRect cell) { f.layers[kAttackerLayer] = CutInLayer{{x, y}, cell}; }
void Defender(CutInFrame& f, int32_t x, int32_t y, int32_t cell) {
  f.unitX = x;
  f.unitY = y;
  f.unitCell = cell;
  f.unitLayer = kDefenderLayer;
}
void Effect(CutInFrame& f, int32_t layer, int32_t x, int32_t y, TRect src) { f.effects[layer] = CutInLayer{{x, y}, src}; }

std::vector<uint8_t> Build(const std::string& sheet, const Staging& s) {
  Script sc(sheet);
  const int32_t facing = s.heroSide ? kFacingLeft : kFacingRight;
  const int32_t defFacing = s.heroSide ? kFacingRight : kFacingLeft;
  const int32_t ax = s.heroSide ? kRightX : kLeftX;
  const int32_t dx = s.heroSide ? kLeftX : kRightX;
  const int32_t toward = s.heroSide ? -1 : 1;
  const int32_t stand = UnitCell(kStandColumn, defFacing);
  const int32_t recoil = UnitCell(kRecoilColumn, defFacing);
  const TRect standCell = SpriteCell(kStandColumn, facing);
  const bool miss = s.outcome == Outcome::Miss || s.outcome == Outcome::Dodge || s.outcome == Outcome::FlyingMiss;
  // Where the defender goes when it is missed: a step back, a step up, or a flight.
  const int32_t dodgeX = s.outcome == Outcome::Dodge ? 0 : -toward * 40;
  const int32_t dodgeY = s.outcome == Outcome::FlyingMiss ? -110 : s.outcome == Outcome::Dodge ? -36 : 0;
  const int32_t big = s.outcome == Outcome::Critical ? 2 : 1;
  // The defender's sprite at twice its size covers 96 x 128 from its place; its middle:
  const int32_t hitX = dx + kSpriteW - kFx, hitY = kTop + kSpriteH - kFx;

  CutInFrame& first = sc.add(200);
  Attacker(first, ax, kTop, standCell);
  Defender(first, dx, kTop, stand);

  int32_t x = ax;
  if (s.close) {
    // The dash: walking cells, a half-transparent trail behind.
    const int32_t stop = dx - toward * 2 * kSpriteW + toward * 8;
    const int32_t steps = 4;
    for (int32_t i = 1; i <= steps; ++i) {
      const int32_t nx = ax + (stop - ax) * i / steps;
      CutInFrame& f = sc.add(55);
      Attacker(f, nx, kTop, SpriteCell(1 + i % 2, facing));
      f.layers[kTrailLayer] = CutInLayer{{x, kTop}, SpriteCell(1 + (i + 1) % 2, facing)};
      Defender(f, dx, kTop, stand);
      if (i == 1) f.sounds[0] = Sound("BtlSwing");
      x = nx;
    }
    // The strike.
    CutInFrame& strike = sc.add(90);
    Attacker(strike, x, kTop - 6, SpriteCell(0, facing));
    Defender(strike, dx + (miss ? dodgeX / 2 : 0), kTop + (miss ? dodgeY / 2 : 0), stand);
    Effect(strike, 0, hitX, hitY, s.variant == 0 ? Slash(0) : Spark(0));
    strike.sounds[1] = Sound(miss ? "BtlMiss" : "BtlHit");
  } else {
    for (int32_t shot = 0; shot < s.shots; ++shot) {
      CutInFrame& aim = sc.add(shot == 0 ? 120 : 60);
      Attacker(aim, ax, kTop, SpriteCell(5, facing == kFacingLeft ? 0 : 3));
      Defender(aim, dx, kTop, stand);
      Effect(aim, 1, ax + (s.heroSide ? -24 : 2 * kSpriteW - 24), kTop + 40, Star());
      aim.sounds[0] = Sound("BtlShot");
      // The bolt flies to the defender in five frames.
      const int32_t fromX = ax + (s.heroSide ? -kFx : 2 * kSpriteW - kFx);
      const int32_t toX = hitX + (miss ? -toward * 30 : 0);
      const int32_t boltY = kTop + 40 + (miss && s.outcome != Outcome::Dodge ? -10 : 0);
      for (int32_t i = 1; i <= 5; ++i) {
        CutInFrame& f = sc.add(40);
        Attacker(f, ax, kTop, SpriteCell(5, facing == kFacingLeft ? 0 : 3));
        const bool dodging = miss && i >= 3;
        Defender(f, dx + (dodging ? dodgeX : 0), kTop + (dodging ? dodgeY : 0), stand);
        Effect(f, 0, fromX + (toX - fromX) * i / 5, boltY + (miss ? (i - 3) * 12 : 0), Bolt(i % 2));
        if (i > 1) Effect(f, 1, fromX + (toX - fromX) * (i - 1) / 5, boltY, Bolt((i + 1) % 2));
      }
    }
  }

  if (miss) {
    // The defender out of the way, the banner over its place, and back.
    for (int32_t i = 0; i < 4; ++i) {
      CutInFrame& f = sc.add(i == 0 ? 120 : 90);
      Attacker(f, x, kTop, s.close ? SpriteCell(0, facing) : standCell);
      Defender(f, dx + dodgeX, kTop + dodgeY, stand);
      Effect(f, 0, hitX - kFx / 2, hitY - 60 - 4 * i, MissBanner());
      if (s.outcome == Outcome::FlyingMiss) Effect(f, 2, dx + kFx / 2, kTop + 2 * kSpriteH - kFx, Smoke());
    }
  } else {
    // The burst: eight frames over the recoiling defender, larger and with smoke behind on a
    // critical hit.
    for (int32_t i = 0; i < 8; ++i) {
      CutInFrame& f = sc.add(55);
      Attacker(f, x, kTop, s.close ? SpriteCell(0, facing) : standCell);
      const int32_t shake = i < 4 ? (i % 2 ? 6 : -6) : 0;
      Defender(f, dx + shake - toward * 3 * i, kTop, recoil);
      const bool burst = (s.variant == 0) != s.close;
      Effect(f, 0, hitX, hitY, burst ? Burst(i) : (i < 4 ? Spark(i) : Burst(i)));
      if (big > 1) {
        Effect(f, 1, hitX - 30, hitY - 40, Burst((i + 3) % 8));
        Effect(f, 2, hitX - 60 + 10 * i, hitY - 30, Smoke());
        Effect(f, 3, hitX + 40 - 6 * i, hitY - 50, Smoke());
      }
      if (i == 0) f.sounds[1] = Sound(big > 1 ? "BtlFinish" : s.close ? "BtlHit" : "BtlBlast");
    }
  }

  // Everyone back in place.
  CutInFrame& end = sc.add(260);
  Attacker(end, ax, kTop, standCell);
  Defender(end, dx, kTop, miss ? stand : recoil);
  return sc.bytes();
}

// The weapons held by hero classes (0..4) or by nobody but enemies.
bool HeroWeapon(int32_t weapon) {
  for (int32_t cls = 0; cls <= 4; ++cls)
    for (const auto& battle : CharaTable[static_cast<size_t>(cls)].Weapons)
      for (uint8_t w : battle)
        if (w == weapon) return true;
  return weapon == kBossFinisher;
}

std::string Name(const char* pattern, int32_t weapon, int32_t variant) {
  char buf[32];
  std::snprintf(buf, sizeof buf, pattern, weapon, variant);
  return buf;
}

}  // namespace

std::string CutInSheet(int32_t weapon) {
  if (weapon == kBossFinisher) return CharaTable[0].SpriteSheet;
  for (const TCharaTable& row : CharaTable)
    for (const auto& battle : row.Weapons)
      for (uint8_t w : battle)
        if (w == weapon && row.Id != kFirstAlly && row.SpriteSheet[0]) return row.SpriteSheet;
  return {};
}

std::vector<std::string> CutInNames(int32_t weapon) {
  std::vector<std::string> names = {Name("BBB%3.3d-%d", weapon, 0), Name("BBB%3.3d-%d", weapon, 1)};
  if (weapon == kBossFinisher) {
    // The finisher always hits; its critical look is the one a lucky roll picks.
    names.push_back(Name("BBB%3.3d-%d", weapon, 3));
    return names;
  }
  names.push_back(Name("BBB%3.3dx-%d", weapon, 0));
  names.push_back(Name("BBB%3.3dx-%d", weapon, 1));
  // Only the heroes attack the two flying classes.
  if (HeroWeapon(weapon)) names.push_back(Name("BBB%3.3dxa-2", weapon, 0));
  return names;
}

std::vector<uint8_t> BuildCutIn(const std::string& name) {
  int32_t weapon = -1, variant = -1;
  char miss[4] = {};
  if (std::sscanf(name.c_str(), "BBB%3d%3[xa]-%d", &weapon, miss, &variant) != 3 &&
      std::sscanf(name.c_str(), "BBB%3d-%d", &weapon, &variant) != 2)
    return {};
  bool known = false;
  for (const std::string& n : CutInNames(weapon)) known = known || n == name;
  const TWeapon* w = WeaponOf(weapon);
  if (!known || !w) return {};
  Staging s{};
  s.heroSide = HeroWeapon(weapon);
  s.close = w->RangeMin <= 1 && w->RangeMax <= 2;
  s.variant = variant % 2;
  const std::string kind = miss;
  s.outcome = kind == "xa" ? Outcome::FlyingMiss
              : kind == "x" ? (variant == 0 ? Outcome::Miss : Outcome::Dodge)
              : variant == 3 ? Outcome::Critical
                             : Outcome::Hit;
  if (weapon == kBossFinisher) {
    s.close = false;
    s.shots = 3;
  }
  return Build(CutInSheet(weapon), s);
}

}  // namespace kiro::demo
