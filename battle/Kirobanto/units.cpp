// The unit record: its stat row, the heroes' rows in the party block, and the 149-byte save
// layout.
#include <cstring>

#include "battle/Kirobanto.h"
#include "battle/Kirobanto/internal.h"
#include "core/LittleEndian.h"
#include "core/PrjUtils.h"

namespace kiro {

namespace {

// Moves unit data between memory and two little-endian byte layouts: the party block, with a
// 32-byte row of eight stats per hero, and the save record of a whole unit. PackUnit and
// UnpackUnit mirror each other offset by offset, and ReadPartyRow and WritePartyRow do the same
// for a row, so a change on one side needs its twin on the other. The stats keep one order
// throughout, from Lv to EXP.
void put32(uint8_t* out, size_t at, int32_t v) { WriteLE32(out + at, static_cast<uint32_t>(v)); }
int32_t get32(const uint8_t* in, size_t at) { return ReadLEInt32(in + at); }

// The byte offset of a hero's row, or -1 when it lies outside the block.
int32_t partyRowOffset(int32_t group, int32_t hero) {
  // Only the two known group offsets pass. Hero 2's row starts at group + 64. Callers must test
  // for -1 before using the result as an index.
  if ((group != kPartyStartRows && group != kPartyEndRows) || hero < 0 || hero >= kHeroCount) return -1;
  return group + 32 * hero;
}

}  // namespace

TStatRow ReadPartyRow(int32_t group, int32_t hero) {
  const int32_t at = partyRowOffset(group, hero);
  if (at < 0) return {};
  const size_t o = static_cast<size_t>(at);
  return {get32(PartyStatus, o),      get32(PartyStatus, o + 4),  get32(PartyStatus, o + 8),
          get32(PartyStatus, o + 12), get32(PartyStatus, o + 16), get32(PartyStatus, o + 20),
          get32(PartyStatus, o + 24), get32(PartyStatus, o + 28)};
}

// A row outside the block is dropped without a sign to the caller, while ReadPartyRow answers the
// same case with an empty row.
void WritePartyRow(int32_t group, int32_t hero, const TStatRow& r) {
  const int32_t at = partyRowOffset(group, hero);
  if (at < 0) return;
  const int32_t v[8] = {r.Lv, r.MaxHP, r.Ranged, r.Close, r.Defence, r.MaxMP, r.Speed, r.EXP};
  for (size_t i = 0; i < 8; ++i) put32(PartyStatus, static_cast<size_t>(at) + 4 * i, v[i]);
}

// Sets the limits, not the current values: HP and MP stay as they were, so a caller that wants a
// fresh unit fills them afterwards.
void TBattleUnit::SetStats(const TStatRow& row) {
  Lv = row.Lv;
  MaxHP = row.MaxHP;
  Ranged = row.Ranged;
  Close = row.Close;
  Defence = row.Defence;
  MaxMP = row.MaxMP;
  Speed = row.Speed;
  EXP = row.EXP;
}

void PackUnit(const TBattleUnit& u, uint8_t* out) {
  // Clearing first gives the bytes that no field writes, 145 to 148, a fixed value of 0.
  std::memset(out, 0, TBattleUnit::kPackedSize);
  put32(out, 0, u.UnitId);
  put32(out, 4, u.Tag2);
  put32(out, 8, u.ClassId);
  put32(out, 12, u.SpriteSlot);
  put32(out, 16, u.X);
  put32(out, 20, u.Y);
  put32(out, 24, u.HP);
  put32(out, 28, u.Barrier);
  put32(out, 32, u.BarrierMax);
  put32(out, 36, u.Reserved36);
  put32(out, 40, u.MP);
  out[44] = u.Facing;
  out[45] = u.Present;
  out[46] = u.Reserved46;
  // The three single bytes before it put this value at 47, off any 4-byte boundary, so the record
  // cannot be overlaid with a plain struct of aligned integers.
  put32(out, 47, u.Poison);
  out[51] = u.Paralysed;
  put32(out, 52, u.Reserved52);
  const TStatRow s = u.Stats();
  const int32_t row[8] = {s.Lv, s.MaxHP, s.Ranged, s.Close, s.Defence, s.MaxMP, s.Speed, s.EXP};
  for (size_t i = 0; i < 8; ++i) put32(out, 56 + 4 * i, row[i]);
  for (size_t i = 0; i < u.Uses.size(); ++i) put32(out, 88 + 4 * i, u.Uses[i]);
  put32(out, 128, u.HealUses);
  put32(out, 132, u.DetoxUses);
  put32(out, 136, u.AIType);
  out[140] = u.Kind;
  put32(out, 141, u.Reserved141);
  // 145..148: the portrait's reference, meaningless outside the running program.
}

void UnpackUnit(const uint8_t* in, TBattleUnit& u) {
  u.UnitId = get32(in, 0);
  u.Tag2 = get32(in, 4);
  u.ClassId = get32(in, 8);
  u.SpriteSlot = get32(in, 12);
  u.X = get32(in, 16);
  u.Y = get32(in, 20);
  u.HP = get32(in, 24);
  u.Barrier = get32(in, 28);
  u.BarrierMax = get32(in, 32);
  u.Reserved36 = get32(in, 36);
  u.MP = get32(in, 40);
  u.Facing = in[44];
  u.Present = in[45];
  u.Reserved46 = in[46];
  u.Poison = get32(in, 47);
  u.Paralysed = in[51];
  u.Reserved52 = get32(in, 52);
  u.SetStats({get32(in, 56), get32(in, 60), get32(in, 64), get32(in, 68), get32(in, 72), get32(in, 76),
              get32(in, 80), get32(in, 84)});
  // The counters have the bytes from 88 up to HealUses at 128, which is room for ten.
  for (size_t i = 0; i < u.Uses.size(); ++i) u.Uses[i] = get32(in, 88 + 4 * i);
  u.HealUses = get32(in, 128);
  u.DetoxUses = get32(in, 132);
  u.AIType = get32(in, 136);
  u.Kind = in[140];
  u.Reserved141 = get32(in, 141);
}

}  // namespace kiro
