// The save slots of "SEQUENCE.DAR": their labels, the load and save menus, writing a story or
// battle slot and loading one back. Every field sits at a fixed offset of its slot; the file
// has no magic, version or checksum, so everything read from it is checked before it is used.
#include <algorithm>
#include <exception>
#include <cstdio>
#include <memory>
#include <vector>

#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/Messages.h"
#include "core/PrjUtils.h"
#include "core/SaveFile.h"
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

// Offsets from a slot's start: the story block behind the common header.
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

static_assert(kReadMarkAt == kSlotHeaderSize);
static_assert(kStandNamesAt + 8 * kNameField == kStandParamsAt);
static_assert(kStoryEnd <= kSaveSlotSize);

// The label and whether the slot holds anything, from one read of its first words.
std::string LabelOf(int32_t slot, int32_t* kindOut) {
  const SlotImage h(slot, slotheader::ScriptVars);
  const int32_t kind = h.Int(slotheader::Kind);
  if (kindOut) *kindOut = kind;
  if (kind == skEmpty) return kNoDatum;
  int32_t d[slotheader::kDateFields];
  h.Ints(slotheader::Date, d, slotheader::kDateFields);
  // Steps past the table (the ending, or a damaged slot) show its nearest episode.
  const int32_t step =
      std::clamp<int32_t>(h.Int(slotheader::Step), 0, static_cast<int32_t>(EpisodeOfStep.size()) - 1);
  char text[128];
  std::snprintf(text, sizeof text, "%s-%2.2d/%2.2d/%2.2d %2d:%2.2d:%2.2d=%d", kind == skStory ? "ADV" : "SLG",
                d[0] % 1000, d[1], d[2], d[3], d[4], d[5], EpisodeOfStep[static_cast<size_t>(step)]);
  return text + kEpisodeMark.str();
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

void PutInts(std::vector<uint8_t>& image, int32_t offset, const int32_t* v, int32_t count) {
  for (int32_t i = 0; i < count; ++i) PutSlotInt(image, offset + 4 * i, v[i]);
}

void PutBytes(std::vector<uint8_t>& image, int32_t offset, const uint8_t* p, size_t n) {
  std::copy_n(p, n, image.begin() + offset);
}

// The scene record's part of a story slot, behind the header.
void PutStoryBlock(std::vector<uint8_t>& image, const TDoEventInfo& in) {
  image.resize(kStoryEnd, 0);
  PutSlotInt(image, kReadMarkAt, in.ReadMark);
  const std::vector<int32_t> stands = StoredStands(in.StandList);
  PutSlotInt(image, kStandCountAt, static_cast<int32_t>(stands.size()));
  int32_t list[kStoredStands];
  std::fill(std::begin(list), std::end(list), -1);
  std::copy(stands.begin(), stands.end(), list);
  PutInts(image, kStandListAt, list, kStoredStands);
  PutBytes(image, kEventNameAt, NameField(in.EventName).data(), kNameField);
  PutSlotInt(image, kResumePointAt, in.ResumePoint);
  PutBytes(image, kBackgroundAt, NameField(in.BackgroundName).data(), kNameField);
  for (size_t i = 0; i < in.StandNames.size(); ++i)
    PutBytes(image, kStandNamesAt + static_cast<int32_t>(i) * kNameField, NameField(in.StandNames[i]).data(), kNameField);
  PutInts(image, kStandParamsAt, in.StandParams.data(), kStoredStands);
  PutSlotInt(image, kBGMNumberAt, in.BGMNumber);
  PutSlotInt(image, kBGMLoopAt, in.BGMLoop);
  PutSlotInt(image, kWindowVisibleAt, in.WindowVisible);
  // The speaker's tag: its length byte and first three characters; nothing reads it back.
  uint8_t tag[kNameTagBytes] = {in.NameTag.Length};
  for (int32_t i = 1; i < kNameTagBytes; ++i)
    tag[i] = i - 1 < in.NameTag.Length ? static_cast<uint8_t>(in.NameTag.Chars[i - 1]) : 0;
  PutBytes(image, kNameTagAt, tag, kNameTagBytes);
}

// The slot written in one go; a file that cannot be written is said so, and the game goes on
// with the file as it was.
bool WriteSlot(Application& app, int32_t slot, const std::vector<uint8_t>& image) {
  try {
    WriteSaveSlot(slot, image);
    return true;
  } catch (const std::exception& e) {
    app.showMessage(e.what());
    return false;
  }
}

// A name field: at most 19 characters, whatever its length byte claims.
std::string NameAt(const SlotImage& b, int32_t offset) {
  const uint8_t* p = b.At(offset);
  const int32_t n = std::min<int32_t>(p[0], kNameChars);
  return std::string(reinterpret_cast<const char*>(p + 1), static_cast<size_t>(n));
}

// A story slot back into the game state and the scene record; the name tag stays as it is.
void ReadStorySlot(int32_t slot, int32_t& step, TDoEventInfo& in) {
  const SlotImage b(slot, kStoryEnd);
  step = TakeSlotHeader(b);
  in.ReadMark = b.Int(kReadMarkAt);
  const int32_t count = std::clamp(b.Int(kStandCountAt), 0, kStoredStands);
  in.StandList.clear();
  for (int32_t i = 0; i < count; ++i) {
    const int32_t s = b.Int(kStandListAt + 4 * i);
    if (s >= 0 && s < kStandSlots) in.StandList.push_back(s);
  }
  in.EventName = NameAt(b, kEventNameAt);
  in.ResumePoint = b.Int(kResumePointAt);
  in.BackgroundName = NameAt(b, kBackgroundAt);
  for (size_t i = 0; i < in.StandNames.size(); ++i)
    in.StandNames[i] = NameAt(b, kStandNamesAt + static_cast<int32_t>(i) * kNameField);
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


bool SlotHasData(int32_t slot) { return ValidSaveSlot(slot) && SlotKind(slot) != skEmpty; }

std::string SlotLabel(int32_t slot) { return ValidSaveSlot(slot) ? LabelOf(slot, nullptr) : std::string(kNoDatum); }

bool TKIRBForm::HasSaveData(int32_t slot) {
  if (ValidSaveSlot(slot)) return SlotHasData(slot);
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
    if (ValidSaveSlot(result)) {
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
  if (!ValidSaveSlot(slot)) return;
  std::vector<uint8_t> image;
  PutSlotHeader(image, skStory, Step);
  PutStoryBlock(image, EventInfo);
  if (WriteSlot(App, slot, image)) ShowSaveMenuResult();
}

void TKIRBForm::UMSaveBattle() {
  // Only a running battle asks for this; without one there is nothing to put behind the header.
  if (!Battle) return;
  const int32_t slot = RunSaveMenu();
  if (!ValidSaveSlot(slot)) return;
  // The header and the battle's block in one replace of the file.
  std::vector<uint8_t> image;
  PutSlotHeader(image, skBattle, Step);
  Battle->PutSaveBlock(image);
  WriteSlot(App, slot, image);
}

void TKIRBForm::UMLoadSlot(intptr_t wParam, intptr_t) {
  if (!ValidSaveSlot(wParam)) return;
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
