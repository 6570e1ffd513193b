// The stage files of a battle: the map picture, the attribute words and the composition text;
// the unit set-up of a new battle and the stage half of a resume.
//
// Stage entries come from the archives on disk, so nothing in them is trusted: the attribute
// words are read only when the whole block lies inside the entry, the composition is read from
// the entry's own bytes (never past its end into the next entry), and a unit that cannot stand
// on the map or has no class refuses the stage instead of writing outside the tables. A stage
// that could not be played (no boss, a map smaller than the view) is refused the same way.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/LittleEndian.h"
#include "core/PrjUtils.h"

namespace kiro {

namespace {

bool isBlank(uint8_t c) { return c >= 1 && c <= ' '; }

// One comma-text field starting at p (blanks before it already skipped); p ends on the comma
// or at the end.
std::string readField(const uint8_t* d, size_t n, size_t& p) {
  std::string out;
  if (p < n && d[p] == '"') {
    ++p;
    while (p < n) {
      if (d[p] == '"') {
        if (p + 1 < n && d[p + 1] == '"') {
          out.push_back('"');
          p += 2;
          continue;
        }
        ++p;
        break;
      }
      out.push_back(static_cast<char>(d[p++]));
    }
    // Whatever follows the closing quote up to the comma belongs to the field, blanks aside.
    while (p < n && d[p] != ',') {
      if (!isBlank(d[p])) out.push_back(static_cast<char>(d[p]));
      ++p;
    }
    return out;
  }
  while (p < n && d[p] != ',') out.push_back(static_cast<char>(d[p++]));
  while (!out.empty() && isBlank(static_cast<uint8_t>(out.back()))) out.pop_back();
  return out;
}

void splitCommaText(const uint8_t* d, size_t n, TStageLine& line) {
  size_t p = 0;
  size_t field = 0;
  while (p < n && isBlank(d[p])) ++p;
  if (p >= n) return;  // an empty line has no fields
  for (;;) {
    std::string f = readField(d, n, p);
    if (field < line.f.size()) line.f[field] = std::move(f);
    ++field;
    if (p >= n) return;
    ++p;  // the comma
    while (p < n && isBlank(d[p])) ++p;
  }
}

// A decimal integer with an optional sign, in lo..hi.
bool parseDecimal(const std::string& s, int64_t lo, int64_t hi, int64_t& out) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > (int64_t{1} << 33)) return false;  // far past any accepted value
  }
  if (negative) v = -v;
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

bool parseEntry(const TStageLine& line, TStageEntry& e) {
  // Cells are written 0-based; the stored cell must still be an int32.
  constexpr int64_t kCellLo = std::numeric_limits<int32_t>::min();
  constexpr int64_t kCellHi = int64_t{std::numeric_limits<int32_t>::max()} - 1;
  int64_t column = 0, row = 0, value = 0;
  if (!parseDecimal(line.f[0], kCellLo, kCellHi, column) || !parseDecimal(line.f[1], kCellLo, kCellHi, row) ||
      !parseDecimal(line.f[2], std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(), value))
    return false;
  e.X = static_cast<int32_t>(column + 1);
  e.Y = static_cast<int32_t>(row + 1);
  e.Value = static_cast<uint32_t>(value);
  return true;
}

// One section: lines up to "END", the keyword lines skipped, the others entries.
bool readSection(TStageText& text, TStageLine& line, const char* keyword, std::vector<TStageEntry>& out) {
  while (line.f[0] != "END") {
    if (line.f[0] != keyword) {
      TStageEntry e;
      if (!parseEntry(line, e)) return false;
      out.push_back(e);
    }
    if (!ReadStageLine(text, line)) return false;
  }
  return true;
}

std::string portraitName(int32_t classId) {
  char name[16];
  std::snprintf(name, sizeof name, "NT%2.2d", classId);
  return name;
}

}  // namespace

bool ReadStageLine(TStageText& text, TStageLine& line) {
  for (std::string& f : line.f) f.clear();
  if (text.pos_ >= text.size_) return false;
  const size_t start = text.pos_;
  size_t end = start;
  while (end < text.size_ && text.data_[end] != 13) ++end;
  // The CR and the one byte after it (the LF) are dropped.
  text.pos_ = end + 2 < text.size_ ? end + 2 : text.size_;
  splitCommaText(text.data_ + start, end - start, line);
  return true;
}

bool ParseComposition(const uint8_t* data, size_t size, TComposition& out) {
  out = {};
  TStageText text(data, size);
  TStageLine line;
  // Line 1 is the stage's title.
  if (!ReadStageLine(text, line) || !ReadStageLine(text, line)) return false;
  if (!readSection(text, line, "STATIC", out.Objects) || !ReadStageLine(text, line)) return false;
  if (!readSection(text, line, "KIROBANTO", out.Players) || !ReadStageLine(text, line)) return false;
  return readSection(text, line, "DYNAMIC", out.Enemies);
}

bool ReadStageMap(int32_t battleNo, TStageMap& out) {
  const TBattleMap* names = BattleMapOf(battleNo);
  if (!names) return false;
  std::unique_ptr<TBitmapX> picture = TBitmapX::CreateFromArchive(FindArchive(names->Map), names->Map);
  const int32_t w = picture->W() / kCellSize;
  const int32_t h = picture->H() / kCellSize;
  // The view shows 13 x 8 cells from its origin; a smaller map would put the origin before
  // the first cell and leave part of the view undrawn.
  if (w < kViewColumns || h < kViewRows) return false;
  // The whole block of words must lie inside the attribute entry.
  const TNAF* attrArchive = FindArchive(names->Attributes);
  std::string type;
  int32_t offset = 0, size = 0;
  if (!attrArchive || attrArchive->GetEntryInfo(names->Attributes, type, offset, size) < 0) return false;
  const int64_t need = kAttributeHeaderSize + int64_t{2} * w * h;
  if (size < need) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(need));
  if (!attrArchive->ReadEntryData(names->Attributes, bytes.data(), static_cast<int32_t>(need))) return false;
  out.Picture = std::move(picture);
  out.Width = w;
  out.Height = h;
  out.Words.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (size_t i = 0; i < out.Words.size(); ++i) {
    const size_t at = kAttributeHeaderSize + 2 * i;
    out.Words[i] = ReadLE16(bytes.data() + at);
  }
  return true;
}

bool ReadStageComposition(int32_t battleNo, TComposition& c) {
  const TBattleMap* names = BattleMapOf(battleNo);
  if (!names) return false;
  const TNAF* archive = FindArchive(names->Composition);
  if (!archive) return false;
  int32_t size = 0;
  std::unique_ptr<TMemoryStream> bytes = archive->ExtractEntry(names->Composition, size);
  if (!bytes) return false;
  return ParseComposition(bytes->Memory(), static_cast<size_t>(bytes->Size()), c);
}

bool TKirobanto::BuildMap() {
  TStageMap map;
  if (!ReadStageMap(BattleNo, map)) return false;
  ApplyStageMap(std::move(map));
  return true;
}

void TKirobanto::ApplyStageMap(TStageMap&& map) {
  const int32_t w = map.Width, h = map.Height;
  MapPicture = std::move(map.Picture);
  MapWidth = w;
  MapHeight = h;
  MiniMap = TBitmapX::CreateSize(2 * w + 3, 2 * h + 3, 0xFFFFFF);
  const int32_t gw = w + 2, gh = h + 2;
  AttrGrid.Resize(gw, gh);
  CostGrid.Resize(gw, gh);
  AttackReach.Map.Resize(gw, gh);
  HealReach.Map.Resize(gw, gh);
  DetoxReach.Map.Resize(gw, gh);
  EffectiveCost.Resize(gw, gh);
  ScoreGrid.Resize(gw, gh);
  MoveGrid.Resize(gw, gh);
  ObjectGrid.Resize(gw, gh, kNoObject);
  UnitGrid.Resize(gw, gh, kNoUnit);
  if (map.Words.size() == static_cast<size_t>(w) * static_cast<size_t>(h))
    for (int32_t x = 1; x <= w; ++x)
      for (int32_t y = 1; y <= h; ++y) AttrGrid.Set(x, y, map.Words[static_cast<size_t>((x - 1) * h + (y - 1))]);
  for (int32_t x = 0; x < gw; ++x)
    for (int32_t y = 0; y < gh; ++y) {
      const uint16_t attr = AttrGrid.Get(x, y);
      const bool border = x == 0 || y == 0 || x == gw - 1 || y == gh - 1;
      int16_t cost = kBlocked;
      if (!border && (attr & 0xC000) == 0 && (attr & 0x0F) != 15)
        cost = static_cast<int16_t>(TerrainMoveCost[TerrainClass(attr)]);
      CostGrid.Set(x, y, cost);
    }
}

int32_t TKirobanto::CacheUnitSprite(int32_t classId) {
  for (size_t i = 0; i < SpriteCache.size(); ++i) {
    TSpriteCacheEntry& e = SpriteCache[i];
    if (e.Class == classId) return static_cast<int32_t>(i);
    if (e.Class == -1) {
      e.Class = classId;
      const TCharaTable* row = CharaOf(classId);
      // A class without a sheet keeps an empty picture, which draws nothing.
      e.Sheet = row && row->SpriteSheet[0] ? TBitmapX::CreateFromArchive(DotArchive, row->SpriteSheet)
                                           : TBitmapX::Create();
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

int32_t TKirobanto::FindBoss(const std::array<TBattleUnit, kUnitSlots>& units, int32_t lastUnit) {
  for (int32_t i = std::min(lastUnit, kUnitSlots - 1); i >= 0; --i) {
    const TBattleUnit& u = units[static_cast<size_t>(i)];
    if (u.UnitId != -1 && u.Kind == kKindBoss) return i;
  }
  return -1;
}

bool TKirobanto::CompositionFits(const TComposition& c, int32_t w, int32_t h,
                                 const std::array<TBattleUnit, kUnitSlots>* saved) {
  const auto onMap = [&](int32_t x, int32_t y) { return x >= 1 && y >= 1 && x <= w && y <= h; };
  if (c.Enemies.size() > static_cast<size_t>(kUnitSlots - kFirstEnemy)) return false;
  for (const TStageEntry& e : c.Enemies)
    if (!CharaOf(static_cast<int32_t>(stagevalue::Low(e.Value))) || (!saved && !onMap(e.X, e.Y))) return false;
  if (saved) {
    // A saved unit on the map must stand on it, and the battle needs its boss: without one
    // the barrier would count as gone from the first tick and the boss music would play.
    for (const TBattleUnit& u : *saved)
      if (u.UnitId != -1 && u.Present && !onMap(u.X, u.Y)) return false;
    return FindBoss(*saved, kFirstEnemy - 1 + static_cast<int32_t>(c.Enemies.size())) >= 0;
  }
  for (const TStageEntry& e : c.Players)
    if (stagevalue::Low(e.Value) < static_cast<uint32_t>(kFirstEnemy) && !onMap(e.X, e.Y)) return false;
  // The battle is won by the boss's fall; a stage without one cannot be played.
  for (const TStageEntry& e : c.Enemies)
    if ((e.Value & stagevalue::kElite) && stagevalue::Low(e.Value) >= 40) return true;
  return false;
}

bool TKirobanto::PlaceComposition(const TComposition& c, bool resume) {
  const auto onMap = [&](int32_t x, int32_t y) { return x >= 1 && y >= 1 && x <= MapWidth && y <= MapHeight; };
  // Everything is checked before anything is set, so a refused stage leaves the table as the
  // preparation left it.
  if (!CompositionFits(c, MapWidth, MapHeight, resume ? &Units : nullptr)) return false;
  // A unit that starts absent is marked on its cell too, but never over a present unit that
  // the file placed there first: that unit would vanish from the grid (no longer drawn,
  // blocking nor targeted) while it stands on the map.
  const auto setUnitCell = [&](int32_t x, int32_t y, int32_t slot) {
    if (!onMap(x, y)) return;
    const TBattleUnit* there = Unit(UnitGrid.Get(x, y, kNoUnit));
    if (!Units[static_cast<size_t>(slot)].Present && there && there->Present) return;
    UnitGrid.Set(x, y, slot);
  };

  for (const TStageEntry& e : c.Objects)
    if (onMap(e.X, e.Y)) ObjectGrid.Set(e.X, e.Y, static_cast<int32_t>(e.Value & 0xFF));

  for (const TStageEntry& e : c.Players) {
    const int32_t s = static_cast<int32_t>(stagevalue::Low(e.Value));
    if (s >= kFirstEnemy) continue;
    TBattleUnit& u = Units[static_cast<size_t>(s)];
    if (!resume) {
      u.UnitId = stagevalue::UnitId(e.Value);
      u.Tag2 = stagevalue::Tag2(e.Value);
      u.Present = (e.Value & stagevalue::kAbsent) == 0;
      u.X = e.X;
      u.Y = e.Y;
    }
    u.ClassId = s;
    u.SpriteSlot = CacheUnitSprite(s);
    u.Portrait = TBitmapX::CreateFromArchive(BasicCGArchive, portraitName(s));
    if (!resume) {
      // The fifth hero joins only in the last two battles, and only on the second route.
      if (s == 4) u.Present = BattleNo >= 9 && StoryVars[1] == 2;
      u.Kind = s < kFirstAlly ? kKindHero : kKindAlly;
    }
    // As with the enemies: a resumed unit stands in the grid only while it is on the map. A
    // waiting one at its old cell would take that cell from whoever stands there now.
    if (!resume || u.Present) setUnitCell(u.X, u.Y, s);
  }

  EnemyCount = -1;
  int32_t j = kFirstEnemy;
  for (const TStageEntry& e : c.Enemies) {
    ++EnemyCount;
    TBattleUnit& u = Units[static_cast<size_t>(j)];
    const int32_t cls = static_cast<int32_t>(stagevalue::Low(e.Value));
    if (!resume) {
      u.UnitId = stagevalue::UnitId(e.Value);
      u.Tag2 = stagevalue::Tag2(e.Value);
      u.Present = (e.Value & stagevalue::kAbsent) == 0;
      u.X = e.X;
      u.Y = e.Y;
      u.AIType = stagevalue::AIType(e.Value);
      if (e.Value & stagevalue::kElite)
        u.Kind = cls >= 40 ? kKindBoss : kKindEliteEnemy;
      else
        u.Kind = u.Tag2 != 0 ? kKindTaggedEnemy : kKindEnemy;
    }
    u.ClassId = cls;
    u.SpriteSlot = CacheUnitSprite(cls);
    u.Portrait = TBitmapX::CreateFromArchive(BasicCGArchive, portraitName(cls));
    // Every unit of a new stage stands in the unit grid, present or not; a resumed one only
    // while it is on the map.
    if (!resume || u.Present) setUnitCell(u.X, u.Y, j);
    ++j;
  }
  LastUnit = j - 1;
  return true;
}

bool TKirobanto::LoadStage() {
  ClearUnits();
  if (!BuildMap()) return false;
  for (TBattleUnit& u : Units) {
    u.UnitId = -1;
    u.Present = 0;
    u.ClassId = -1;
  }
  TComposition c;
  return ReadStageComposition(BattleNo, c) && PlaceComposition(c, false);
}

bool TKirobanto::ReloadStage() {
  TStageMap map;
  TComposition c;
  if (!ReadStageMap(BattleNo, map) || !ReadStageComposition(BattleNo, c)) return false;
  return ReloadStageFrom(std::move(map), c);
}

bool TKirobanto::ReloadStageFrom(TStageMap&& map, const TComposition& c) {
  if (!CompositionFits(c, map.Width, map.Height, &Units)) return false;
  // The saved sprite entries and portrait references mean nothing in this run.
  const int32_t last = LastUnit < kUnitSlots ? LastUnit : kUnitSlots - 1;
  for (int32_t i = 0; i <= last; ++i) {
    Units[static_cast<size_t>(i)].SpriteSlot = -1;
    Units[static_cast<size_t>(i)].Portrait.reset();
  }
  for (TSpriteCacheEntry& e : SpriteCache) {
    e.Class = -1;
    e.Sheet.reset();
  }
  ApplyStageMap(std::move(map));
  return PlaceComposition(c, true);
}

void TKirobanto::InitUnits() {
  const size_t battle = static_cast<size_t>(BattleNo - 1);
  if (BattleNo < 1 || BattleNo > kBattles) return;
  for (int32_t i = 0; i < kHeroCount; ++i) {
    const TStatRow row = BattleNo == 1
                             ? HeroLevelTable[static_cast<size_t>(i)][static_cast<size_t>(HeroStartLevels[static_cast<size_t>(i)])]
                             : ReadPartyRow(kPartyEndRows, i);
    Units[static_cast<size_t>(i)].SetStats(row);
    WritePartyRow(kPartyStartRows, i, row);
  }
  const int32_t last = LastUnit < kUnitSlots ? LastUnit : kUnitSlots - 1;
  for (int32_t i = kFirstEnemy; i <= last; ++i) {
    TBattleUnit& u = Units[static_cast<size_t>(i)];
    if (const TCharaTable* row = CharaOf(u.ClassId)) u.SetStats(row->Stats);
  }
  const auto usesOf = [](uint8_t weapon) {
    const TWeapon* w = weapon == kNoWeapon ? nullptr : WeaponOf(weapon);
    return w ? w->UsesPerBattle : kNoUses;
  };
  for (int32_t i = 0; i <= last; ++i) {
    TBattleUnit& u = Units[static_cast<size_t>(i)];
    if (u.UnitId == -1) continue;
    u.HP = u.MaxHP;
    u.Reserved36 = 0;
    u.MP = u.MaxMP;
    if (u.Kind == kKindBoss) {
      u.BarrierMax = u.Barrier = EnemyCount * 50;
      Boss = i;
    } else {
      u.BarrierMax = 0;
    }
    u.Poison = 0;
    u.Paralysed = 0;
    u.Reserved141 = 0;
    const TCharaTable* row = CharaOf(u.ClassId);
    for (size_t s = 0; s < u.Uses.size(); ++s) u.Uses[s] = row ? usesOf(row->Weapons[battle][s]) : kNoUses;
    u.HealUses = row ? usesOf(row->HealItem) : kNoUses;
    u.DetoxUses = row ? usesOf(row->DetoxItem) : kNoUses;
    u.Reserved52 = u.ClassId == 36 ? 3 : 0;
  }
  if (BattleNo == 1)
    for (int32_t hero : {0, 2, 3}) Units[static_cast<size_t>(hero)].DetoxUses = 0;
  Tick = 0;
  PlayerTimeLine.fill(kNoUnit);
  EnemyTimeLine.fill(kNoUnit);
  BossExposed = 0;
}

}  // namespace kiro
