// The save slots of "SEQUENCE.DAR": their labels, the load and save menus, writing a story or
// battle slot and loading one back. Every field sits at a fixed offset of its slot; the file
// has no magic, version or checksum, so everything read from it is checked before it is used.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/Messages.h"
#include "core/PrjUtils.h"
#include "presentation/FontEx.h"
#include "presentation/MenuUtility.h"
#include "presentation/ZQGraphicBM.h"
#include "script/EventerII.h"
#include "shell/KIRBForm.h"
#include "sound/DDSDPCM.h"

namespace kiro {

const std::array<int32_t, 28> EpisodeOfStep{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4,
                                            5, 5, 5, 6, 6, 6, 7, 7, 7, 7, 7, 8, 8, 8};

namespace {

const JpText kEpisodeMark("話");
const char* const kNoDatum = "---------No Datum---------";

// Offsets from a slot's start. The common header:
constexpr int32_t kKindAt = 0, kDateAt = 4, kStepAt = 28, kScriptVarsAt = 32, kStoryVarsAt = 16416,
                  kPartyStatusAt = 20512;
constexpr int32_t kDateFields = 6;  // year, month, day, hour, minute, second
// The story block:
constexpr int32_t kReadMarkAt = 21028, kStandCountAt = 21032, kStandListAt = 21036, kEventNameAt = 21068,
                  kResumePointAt = 21088, kBackgroundAt = 21092, kStandNamesAt = 21112, kStandParamsAt = 21272,
                  kBGMNumberAt = 21304, kBGMLoopAt = 21308, kWindowVisibleAt = 21312, kNameTagAt = 21316,
                  kStoryEnd = 21320;
constexpr int32_t kStoredStands = 8;
// A name in a slot: its length byte and its first 19 characters.
constexpr int32_t kNameField = 20;
constexpr int32_t kNameChars = kNameField - 1;
constexpr int32_t kNameTagBytes = 4;
constexpr int32_t kResultHoldMs = 1000;

static_assert(kPartyStatusAt + kPartyStatusSize == kSlotHeaderSize);
static_assert(kScriptVarsAt + 4 * kScriptVarCount == kStoryVarsAt);
static_assert(kStoryVarsAt + 4 * kStoryVarCount == kPartyStatusAt);
static_assert(kStandNamesAt + 8 * kNameField == kStandParamsAt);
static_assert(kStoryEnd <= kSaveSlotSize);

bool ValidSlot(int64_t slot) { return slot >= 0 && slot < kSaveSlotCount; }
int32_t SlotBase(int32_t slot) { return slot * kSaveSlotSize; }

void PutInt(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Bytes of one slot read in one go. Whatever lies past the end of the file reads as zero, and
// a word that the file does not hold in full counts as 0.
class SlotBytes {
 public:
  SlotBytes(int32_t slot, int32_t size) : bytes_(static_cast<size_t>(size), 0) {
    got_ = std::max(0, ReadFileAt(SequenceFileName(), bytes_.data(), size, SlotBase(slot)));
  }
  int32_t Int(int32_t offset) const {
    if (offset < 0 || offset > got_ - 4) return 0;
    const uint8_t* p = bytes_.data() + offset;
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
  }
  void Ints(int32_t offset, int32_t* out, int32_t count) const {
    for (int32_t i = 0; i < count; ++i) out[i] = Int(offset + 4 * i);
  }
  const uint8_t* At(int32_t offset) const { return bytes_.data() + offset; }
  // A name field: at most 19 characters, whatever its length byte claims.
  std::string Name(int32_t offset) const {
    const uint8_t* p = At(offset);
    const int32_t n = std::min<int32_t>(p[0], kNameChars);
    return std::string(reinterpret_cast<const char*>(p + 1), static_cast<size_t>(n));
  }

 private:
  std::vector<uint8_t> bytes_;
  int32_t got_ = 0;
};

int32_t SlotKind(int32_t slot) { return SlotBytes(slot, 4).Int(kKindAt); }

// The label and whether the slot holds anything, from one read of its first words.
std::string LabelOf(int32_t slot, int32_t* kindOut) {
  const SlotBytes h(slot, kScriptVarsAt);
  const int32_t kind = h.Int(kKindAt);
  if (kindOut) *kindOut = kind;
  if (kind == skEmpty) return kNoDatum;
  int32_t d[kDateFields];
  h.Ints(kDateAt, d, kDateFields);
  // Steps past the table (the ending, or a damaged slot) show its nearest episode.
  const int32_t step = std::clamp<int32_t>(h.Int(kStepAt), 0, static_cast<int32_t>(EpisodeOfStep.size()) - 1);
  char text[128];
  std::snprintf(text, sizeof text, "%s-%2.2d/%2.2d/%2.2d %2d:%2.2d:%2.2d=%d", kind == skStory ? "ADV" : "SLG",
                d[0] % 1000, d[1], d[2], d[3], d[4], d[5], EpisodeOfStep[static_cast<size_t>(step)]);
  return text + kEpisodeMark.str();
}

void WriteInts(const std::string& file, const int32_t* v, int32_t count, int32_t offset) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 4);
  for (int32_t i = 0; i < count; ++i) PutInt(bytes.data() + 4 * i, v[i]);
  WriteFileAt(file, bytes.data(), static_cast<int32_t>(bytes.size()), offset);
}

// A name as a slot holds it: the length byte (19 at most, the characters that fit) and the
// characters, zero behind them.
std::array<uint8_t, kNameField> NameField(const TName20& name) {
  std::array<uint8_t, kNameField> f{};
  const int32_t n = std::min<int32_t>(std::min<int32_t>(name.Length, TName20::kCapacity), kNameChars);
  f[0] = static_cast<uint8_t>(n);
  std::copy_n(name.Chars, n, f.begin() + 1);
  return f;
}

// The stand list as the slot keeps it. A list longer than the eight places (a chained script
// can list a slot again) keeps each stand slot once, at its last place, so every stand on the
// screen is redrawn in the order it was last put up.
std::vector<int32_t> StoredStands(const std::vector<int32_t>& list) {
  if (static_cast<int32_t>(list.size()) <= kStoredStands) return list;
  std::vector<int32_t> kept;
  for (size_t i = 0; i < list.size(); ++i) {
    const int32_t s = list[i];
    if (s < 0 || s >= kStandSlots) continue;
    if (std::find(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, list.end(), s) == list.end()) kept.push_back(s);
  }
  return kept;
}

// The common header of both kinds: the kind first (this makes the file when it is missing),
// then the date from one snapshot, the step and the three game-state blocks.
void WriteSlotHeader(int32_t slot, int32_t kind, int32_t step) {
  const std::string file = SequenceFileName();
  const int32_t base = SlotBase(slot);
  TakeSnapshot();
  const int32_t date[kDateFields] = {SnapshotYear(), SnapshotMonth(),  SnapshotDay(),
                                     SnapshotHour(), SnapshotMinute(), SnapshotSecond()};
  WriteIntAt(file, kind, base + kKindAt);
  for (int32_t i = 0; i < kDateFields; ++i) WriteIntAt(file, date[i], base + kDateAt + 4 * i);
  WriteIntAt(file, step, base + kStepAt);
  WriteInts(file, ScriptVars, kScriptVarCount, base + kScriptVarsAt);
  WriteInts(file, StoryVars, kStoryVarCount, base + kStoryVarsAt);
  WriteFileAt(file, PartyStatus, kPartyStatusSize, base + kPartyStatusAt);
}

// The scene record's part of a story slot, field by field.
void WriteStoryBlock(int32_t slot, const TDoEventInfo& in) {
  const std::string file = SequenceFileName();
  const int32_t base = SlotBase(slot);
  WriteIntAt(file, in.ReadMark, base + kReadMarkAt);
  const std::vector<int32_t> stands = StoredStands(in.StandList);
  WriteIntAt(file, static_cast<int32_t>(stands.size()), base + kStandCountAt);
  int32_t list[kStoredStands];
  std::fill(std::begin(list), std::end(list), -1);
  std::copy(stands.begin(), stands.end(), list);
  WriteInts(file, list, kStoredStands, base + kStandListAt);
  WriteFileAt(file, NameField(in.EventName).data(), kNameField, base + kEventNameAt);
  WriteIntAt(file, in.ResumePoint, base + kResumePointAt);
  WriteFileAt(file, NameField(in.BackgroundName).data(), kNameField, base + kBackgroundAt);
  std::array<uint8_t, 8 * kNameField> names{};
  for (size_t i = 0; i < in.StandNames.size(); ++i)
    std::copy_n(NameField(in.StandNames[i]).begin(), kNameField, names.begin() + static_cast<std::ptrdiff_t>(i * kNameField));
  WriteFileAt(file, names.data(), static_cast<int32_t>(names.size()), base + kStandNamesAt);
  WriteInts(file, in.StandParams.data(), kStoredStands, base + kStandParamsAt);
  WriteIntAt(file, in.BGMNumber, base + kBGMNumberAt);
  WriteIntAt(file, in.BGMLoop, base + kBGMLoopAt);
  WriteIntAt(file, in.WindowVisible, base + kWindowVisibleAt);
  // The speaker's tag: its length byte and first three characters; nothing reads it back.
  uint8_t tag[kNameTagBytes] = {in.NameTag.Length};
  for (int32_t i = 1; i < kNameTagBytes; ++i)
    tag[i] = i - 1 < in.NameTag.Length ? static_cast<uint8_t>(in.NameTag.Chars[i - 1]) : 0;
  WriteFileAt(file, tag, kNameTagBytes, base + kNameTagAt);
}

// A story slot back into the game state and the scene record; the name tag stays as it is.
void ReadStorySlot(int32_t slot, int32_t& step, TDoEventInfo& in) {
  const SlotBytes b(slot, kStoryEnd);
  step = b.Int(kStepAt);
  b.Ints(kScriptVarsAt, ScriptVars, kScriptVarCount);
  b.Ints(kStoryVarsAt, StoryVars, kStoryVarCount);
  std::copy_n(b.At(kPartyStatusAt), kPartyStatusSize, PartyStatus);
  in.ReadMark = b.Int(kReadMarkAt);
  const int32_t count = std::clamp(b.Int(kStandCountAt), 0, kStoredStands);
  in.StandList.clear();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t s = b.Int(kStandListAt + 4 * i);
    if (s >= 0 && s < kStandSlots) in.StandList.push_back(s);
  }
  in.EventName = b.Name(kEventNameAt);
  in.ResumePoint = b.Int(kResumePointAt);
  in.BackgroundName = b.Name(kBackgroundAt);
  for (size_t i = 0; i < in.StandNames.size(); ++i)
    in.StandNames[i] = b.Name(kStandNamesAt + static_cast<int32_t>(i) * kNameField);
  b.Ints(kStandParamsAt, in.StandParams.data(), kStoredStands);
  in.BGMNumber = b.Int(kBGMNumberAt);
  in.BGMLoop = b.Int(kBGMLoopAt);
  in.WindowVisible = b.Int(kWindowVisibleAt);
}

// The menu's picture over the back buffer, not shown.
void DrawMenuPicture(TBitmapX& back, const std::string& name) {
  if (const std::unique_ptr<TBitmapX> pic = TBitmapX::CreateFromArchive(FindArchive(name), name))
    back.DrawBitmap(0, 0, *pic, 0);
}

// Every label of the save menu in its normal colour, not shown.
void DrawSaveLabels(TBitmapX& back, TFONT24& font) {
  for (int32_t i = 0; i < kSaveSlotCount; ++i)
    font.DrawText(back.GetCanvas(), SaveMenu.ItemRect[i], SaveMenu.Labels[i], SaveMenu.NormalColor, false, 0,
                  nullptr, 0, nullptr);
}

}  // namespace


bool SlotHasData(int32_t slot) { return ValidSlot(slot) && SlotKind(slot) != skEmpty; }

std::string SlotLabel(int32_t slot) { return ValidSlot(slot) ? LabelOf(slot, nullptr) : std::string(kNoDatum); }

bool TKIRBForm::HasSaveData(int32_t slot) {
  if (ValidSlot(slot)) return SlotHasData(slot);
  for (int32_t s = 0; s < kSaveSlotCount; ++s)
    if (SlotHasData(s)) return true;
  return false;
}

int32_t TKIRBForm::RunLoadMenu() {
  for (int32_t s = 0; s < kSaveSlotCount; ++s) {
    int32_t kind = skEmpty;
    LoadMenu.Labels[s] = LabelOf(s, &kind);
    LoadMenu.Enabled[s] = kind != skEmpty;
  }
  int32_t result = -1;
  if (BackBuffer && MainFont) {
    const std::unique_ptr<TBitmapX> copy = BackBuffer->CopyRegion(BackBuffer->BoundsRect());
    DrawMenuPicture(*BackBuffer, "LOADMENU");
    result = RunSlotMenu(*BackBuffer, 0, 0, LoadMenu, *MainFont, App, -1);
    if (copy) BackBuffer->DrawBitmap(0, 0, *copy, 0);
  }
  LastSlot = result;
  return result;
}

int32_t TKIRBForm::RunSaveMenu() {
  for (int32_t s = 0; s < kSaveSlotCount; ++s) {
    SaveMenu.Labels[s] = LabelOf(s, nullptr);
    SaveMenu.Enabled[s] = true;
  }
  int32_t result = -1;
  if (BackBuffer && MainFont) {
    const std::unique_ptr<TBitmapX> copy = BackBuffer->CopyRegion(BackBuffer->BoundsRect());
    DrawMenuPicture(*BackBuffer, "SAVEMENU");
    result = RunSlotMenu(*BackBuffer, 0, 0, SaveMenu, *MainFont, App, -1);
    if (ValidSlot(result)) {
      // The choice stays on the screen a moment, the list drawn afresh without the highlight.
      DrawMenuPicture(*BackBuffer, "SAVEMENU");
      SaveMenu.Labels[result] = LabelOf(result, nullptr);
      DrawSaveLabels(*BackBuffer, *MainFont);
      App.Repaint();
      WaitOrClick(kResultHoldMs);
    }
    if (copy) BackBuffer->DrawBitmap(0, 0, *copy, 0);
  }
  LastSlot = result;
  return result;
}

void TKIRBForm::ShowSaveMenuResult() {
  for (int32_t s = 0; s < kSaveSlotCount; ++s) SaveMenu.Labels[s] = LabelOf(s, nullptr);
  if (!BackBuffer || !MainFont) return;
  const std::unique_ptr<TBitmapX> copy = BackBuffer->CopyRegion(BackBuffer->BoundsRect());
  DrawMenuPicture(*BackBuffer, "SAVEMENU");
  DrawSaveLabels(*BackBuffer, *MainFont);
  App.Repaint();
  WaitOrClick(kResultHoldMs);
  if (copy) BackBuffer->DrawBitmap(0, 0, *copy, 0);
}

void TKIRBForm::UMSaveStory() {
  const int32_t slot = RunSaveMenu();
  if (!ValidSlot(slot)) return;
  WriteSlotHeader(slot, skStory, Step);
  WriteStoryBlock(slot, EventInfo);
  ShowSaveMenuResult();
}

void TKIRBForm::UMSaveBattle() {
  // Only a running battle asks for this; without one there is nothing to put behind the header.
  if (!Battle) return;
  const int32_t slot = RunSaveMenu();
  if (!ValidSlot(slot)) return;
  WriteSlotHeader(slot, skBattle, Step);
  WriteBattleSaveBlock(*Battle, slot);
}

void TKIRBForm::UMLoadSlot(intptr_t wParam, intptr_t) {
  if (!ValidSlot(wParam)) return;
  const auto slot = static_cast<int32_t>(wParam);
  const int32_t kind = SlotKind(slot);
  Mode = gmIdle;
  if (kind == skEmpty) return;
  if (kind == skStory) {
    Mode = gmStory;
    ReadStorySlot(slot, Step, EventInfo);
    const uint8_t result =
        Event ? RunStoryEvent(Event->SavedScriptName(EventInfo.EventName.str()), EventInfo.ResumePoint)
              : static_cast<uint8_t>(erNotFound);
    FollowStoryResult(result);
    return;
  }
  Mode = gmBattle;
  Battle = CreateBattle(slot + 32);
  if (Battle)
    StartBattle(*Battle);
  else
    Mode = gmIdle;  // no battle to run: the title comes back
}

}  // namespace kiro
