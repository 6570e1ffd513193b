/*
 * Handles save slots as byte images and moves the game's variable blocks in and out of their
 * common header. A save fills an image with PutSlotHeader and hands it to WriteSaveSlot; a load
 * reads a SlotImage and gives it to TakeSlotHeader. Both header functions work on the global
 * ScriptVars, StoryVars and PartyStatus, so a load overwrites the running state.
 */
#include "core/SaveFile.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/CommonEx.h"
#include "core/LittleEndian.h"
#include "core/PrjUtils.h"

namespace kiro {

// The blocks must lie end to end, the last one closing at 20512 + 516 = 21028. A changed array
// size stops the build here instead of shifting offsets in existing saves.
static_assert(slotheader::ScriptVars + 4 * kScriptVarCount == slotheader::StoryVars);
static_assert(slotheader::StoryVars + 4 * kStoryVarCount == slotheader::PartyStatus);
static_assert(slotheader::PartyStatus + kPartyStatusSize == kSlotHeaderSize);
// 34 x 200000 = 6800000, so slot * kSaveSlotSize fits in 32 bits for every valid slot.
static_assert(int64_t{kSaveSlotCount} * kSaveSlotSize < INT32_MAX);

bool ValidSaveSlot(int64_t slot) { return slot >= 0 && slot < kSaveSlotCount; }

SlotImage::SlotImage(int32_t slot, int32_t size) : bytes_(static_cast<size_t>(std::clamp(size, 0, kSaveSlotSize)), 0) {
  if (!ValidSaveSlot(slot) || bytes_.empty()) return;
  // A file that exists but cannot be opened holds no slot the game can use.
  try {
    got_ = std::max(0, ReadFileAt(SequenceFileName(), bytes_.data(), Size(), slot * kSaveSlotSize));
  } catch (const std::exception&) {
    std::fill(bytes_.begin(), bytes_.end(), uint8_t{0});
    got_ = 0;
  }
}

int32_t SlotImage::Int(int32_t offset) const {
  // Tested against got_, not Size(): with 30 bytes read, offset 26 is the last full word and 28
  // gives 0.
  if (offset < 0 || offset > got_ - 4) return 0;
  return ReadLEInt32(bytes_.data() + offset);
}

void SlotImage::Ints(int32_t offset, int32_t* out, int32_t count) const {
  for (int32_t i = 0; i < count; ++i) out[i] = Int(offset + 4 * i);
}

const uint8_t* SlotImage::At(int32_t offset) const {
  // Bounded by the image, not by got_, so the result may point at zeros the file did not hold.
  return offset >= 0 && offset < Size() ? bytes_.data() + offset : nullptr;
}

int32_t SlotKind(int32_t slot) { return SlotImage(slot, 4).Int(slotheader::Kind); }

void PutSlotInt(std::vector<uint8_t>& image, int32_t offset, int32_t value) {
  if (offset < 0) return;
  // Grows with zeros as needed: offset 100 in an empty image makes it 104 bytes long.
  if (image.size() < static_cast<size_t>(offset) + 4) image.resize(static_cast<size_t>(offset) + 4, 0);
  WriteLE32(image.data() + offset, static_cast<uint32_t>(value));
}

void PutSlotHeader(std::vector<uint8_t>& image, int32_t kind, int32_t step) {
  if (image.size() < static_cast<size_t>(kSlotHeaderSize)) image.resize(kSlotHeaderSize, 0);
  // One snapshot for the six fields: they can never straddle a refresh.
  TakeSnapshot();
  const int32_t date[slotheader::kDateFields] = {SnapshotYear(), SnapshotMonth(),  SnapshotDay(),
                                                 SnapshotHour(), SnapshotMinute(), SnapshotSecond()};
  PutSlotInt(image, slotheader::Kind, kind);
  for (int32_t i = 0; i < slotheader::kDateFields; ++i) PutSlotInt(image, slotheader::Date + 4 * i, date[i]);
  PutSlotInt(image, slotheader::Step, step);
  for (int32_t i = 0; i < kScriptVarCount; ++i) PutSlotInt(image, slotheader::ScriptVars + 4 * i, ScriptVars[i]);
  for (int32_t i = 0; i < kStoryVarCount; ++i) PutSlotInt(image, slotheader::StoryVars + 4 * i, StoryVars[i]);
  std::memcpy(image.data() + slotheader::PartyStatus, PartyStatus, kPartyStatusSize);
}

int32_t TakeSlotHeader(const SlotImage& slot) {
  slot.Ints(slotheader::ScriptVars, ScriptVars, kScriptVarCount);
  slot.Ints(slotheader::StoryVars, StoryVars, kStoryVarCount);
  // PartyStatus is left alone when the image is shorter than the header.
  if (const uint8_t* p = slot.Size() >= kSlotHeaderSize ? slot.At(slotheader::PartyStatus) : nullptr)
    std::memcpy(PartyStatus, p, kPartyStatusSize);
  return slot.Int(slotheader::Step);
}

void WriteSaveSlot(int32_t slot, const std::vector<uint8_t>& image) {
  // A longer image would run into the next slot.
  if (!ValidSaveSlot(slot) || image.empty() || image.size() > static_cast<size_t>(kSaveSlotSize)) return;
  ReplaceFileAt(SequenceFileName(), image.data(), static_cast<int32_t>(image.size()), slot * kSaveSlotSize);
}

}  // namespace kiro
