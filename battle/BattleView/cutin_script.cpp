// The cut-in frame tables and the attack scripts that fill them.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "battle/BattleView.h"
#include "core/ArciveFileEx.h"
#include "core/LittleEndian.h"
#include "core/PrjUtils.h"
#include "core/Random.h"
#include "core/Streams.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro {

namespace {

// Layout of an attack script entry: a header, then one record per frame.
constexpr size_t kSheetNameAt = 8;
constexpr size_t kSheetNameSize = 20;
constexpr size_t kHeaderSize = 96;
constexpr int32_t kEndMarker = -1;

// The classes against which a miss has its own script.
constexpr std::array<int32_t, 2> kAirMissClasses = {16, 42};
constexpr int32_t kCriticalVariant = 3;
constexpr int32_t kAirMissVariant = 2;

// Reset values of the tables.
constexpr TPoint kNoPos{kCutInNone, kCutInNone};
constexpr TRect kNoSrc{0, 0, 1, 1};
constexpr int32_t kDefaultUnitLayer = 10;
constexpr int32_t kDefaultDelay = 100;

// Little-endian 32-bit values from the entry's bytes; false once the entry has run out.
class ScriptReader {
 public:
  ScriptReader(const uint8_t* data, size_t size, size_t at) : data_(data), size_(size), at_(at) {}
  bool Int(int32_t& out) {
    if (at_ > size_ || size_ - at_ < 4) return false;
    out = ReadLEInt32(data_ + at_);
    at_ += 4;
    return true;
  }
  // One layer entry: X, and unless X marks an empty layer, Y and the source rectangle.
  bool Layer(TPoint& pos, TRect& src) {
    if (!Int(pos.X)) return false;
    if (pos.X == kCutInNone) return true;
    return Int(pos.Y) && Int(src.Left) && Int(src.Top) && Int(src.Right) && Int(src.Bottom);
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_;
};

// One frame record as read; it goes into the tables only when it is complete.
struct FrameRecord {
  int32_t delay = kDefaultDelay;
  std::array<int32_t, kCutInSounds> sounds{};
  std::array<TPoint, kCutInLayers> layerPos{};
  std::array<TRect, kCutInLayers> layerSrc{};
  std::array<TPoint, kCutInEffects> effectPos{};
  std::array<TRect, kCutInEffects> effectSrc{};
  TPoint unitPos{};
  int32_t unitFrame = kCutInNone;
  int32_t unitLayer = kDefaultUnitLayer;

  FrameRecord() {
    layerPos.fill(kNoPos);
    layerSrc.fill(kNoSrc);
    effectPos.fill(kNoPos);
    effectSrc.fill(kNoSrc);
  }
  bool Read(ScriptReader& in) {
    int32_t unused = 0;
    if (!in.Int(delay)) return false;
    for (int32_t& s : sounds)
      if (!in.Int(s)) return false;
    for (size_t l = 0; l < layerPos.size(); ++l)
      if (!in.Layer(layerPos[l], layerSrc[l])) return false;
    for (size_t e = 0; e < effectPos.size(); ++e)
      if (!in.Layer(effectPos[e], effectSrc[e])) return false;
    return in.Int(unitPos.X) && in.Int(unitPos.Y) && in.Int(unitFrame) && in.Int(unitLayer) && in.Int(unused);
  }
};

std::string ScriptName(const char* pattern, int32_t weapon, int32_t variant) {
  char buf[48];
  std::snprintf(buf, sizeof buf, pattern, weapon, variant);
  return buf;
}

bool Holds(const std::string& name) { return BattlePartsArchive && BattlePartsArchive->HasEntry(name); }

}  // namespace

void TBattleView::ResetFrames() {
  for (auto& layer : LayerPos) layer.fill(kNoPos);
  for (auto& layer : LayerSrc) layer.fill(kNoSrc);
  for (auto& layer : EffectPos) layer.fill(kNoPos);
  for (auto& layer : EffectSrc) layer.fill(kNoSrc);
  UnitPos.fill(kNoPos);
  UnitFrame.fill(kCutInNone);
  UnitLayer.fill(kDefaultUnitLayer);
  FrameDelay.fill(kDefaultDelay);
  for (auto& slot : FrameSound) slot.fill(0);
}

void TBattleView::FreeSheet() { Sheet.reset(); }

bool TBattleView::LoadAttackScript() {
  ResetFrames();
  // The variant draws repeat until they hit a script the archive holds; a weapon that has none
  // of the drawn variants has no script (the critical one still stands in for a hit).
  std::array<std::string, 4> names;
  int32_t v = -1;
  if (Hit) {
    for (int32_t i = 0; i < 4; ++i) names[static_cast<size_t>(i)] = ScriptName("BBB%3.3d-%d", Weapon, i);
    if (Holds(names[0]) || Holds(names[1]) || Holds(names[2])) {
      do v = Random(3);
      while (!Holds(names[static_cast<size_t>(v)]));
    }
    if (Critical && Holds(names[kCriticalVariant])) v = kCriticalVariant;
  } else {
    for (int32_t i = 0; i < 2; ++i) names[static_cast<size_t>(i)] = ScriptName("BBB%3.3dx-%d", Weapon, i);
    if (Holds(names[0]) || Holds(names[1])) {
      do v = Random(13) % 2;
      while (!Holds(names[static_cast<size_t>(v)]));
    }
    const TBattleUnit* d = battle_.Unit(Defender);
    if (d && (d->ClassId == kAirMissClasses[0] || d->ClassId == kAirMissClasses[1])) {
      names[kAirMissVariant] = ScriptName("BBB%3.3dxa-2", Weapon, 0);
      if (Holds(names[kAirMissVariant])) v = kAirMissVariant;
    }
  }
  if (v < 0 || !BattlePartsArchive) return false;

  int32_t size = 0;
  std::unique_ptr<TMemoryStream> entry = BattlePartsArchive->ExtractEntry(names[static_cast<size_t>(v)], size);
  if (!entry) return false;
  const uint8_t* data = entry->Memory();
  const size_t bytes = static_cast<size_t>(entry->Size());

  // The sheet's name ends at its first NUL or with its field; a header cut short has none.
  std::string sheetName;
  if (bytes >= kSheetNameAt + kSheetNameSize) {
    const char* field = reinterpret_cast<const char*>(data + kSheetNameAt);
    sheetName.assign(field, strnlen(field, kSheetNameSize));
  }
  FreeSheet();
  Sheet = TBitmapX::CreateFromArchive(DotArchive, sheetName);

  ScriptReader in(data, bytes, kHeaderSize);
  for (size_t f = 0; f < static_cast<size_t>(kCutInFrames); ++f) {
    int32_t marker = 0;
    FrameRecord r;
    if (!in.Int(marker) || marker == kEndMarker || !r.Read(in)) {
      FrameDelay[f] = kCutInNone;
      break;
    }
    FrameDelay[f] = r.delay;
    for (size_t c = 0; c < FrameSound.size(); ++c) FrameSound[c][f] = r.sounds[c];
    for (size_t l = 0; l < LayerPos.size(); ++l) {
      LayerPos[l][f] = r.layerPos[l];
      LayerSrc[l][f] = r.layerSrc[l];
    }
    for (size_t e = 0; e < EffectPos.size(); ++e) {
      EffectPos[e][f] = r.effectPos[e];
      EffectSrc[e][f] = r.effectSrc[e];
    }
    UnitPos[f] = r.unitPos;
    UnitFrame[f] = r.unitFrame;
    UnitLayer[f] = r.unitLayer;
  }
  return true;
}

}  // namespace kiro
