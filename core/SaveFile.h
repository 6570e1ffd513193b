// "SEQUENCE.DAR", the save file beside the program: 34 slots of 200000 bytes, slot n at
// n x 200000, little-endian words at fixed offsets and no magic, version or checksum. Every
// slot starts with the common header, which this unit owns:
//
//   0      4      kind: 0 empty, 1 story slot, 2 battle slot
//   4      24     year (four digits), month, day, hour, minute, second
//   28     4      story step
//   32     16384  ScriptVars
//   16416  4096   StoryVars
//   20512  516    PartyStatus
//
// The kind's own block follows from kSlotHeaderSize on: the story block is the shell's, the
// battle block the battle's. A slot is read in one go and written in one go: a save replaces
// the file whole (the old bytes, the slot's range replaced), so that a crash or a full disk
// leaves the old save or the new one and every other slot as it was.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kiro {

constexpr int32_t kSaveSlotCount = 34;
constexpr int32_t kSaveSlotSize = 200000;
constexpr int32_t kSlotHeaderSize = 21028;  // where a kind's block starts
enum : int32_t { skEmpty = 0, skStory = 1, skBattle = 2 };

namespace slotheader {
constexpr int32_t Kind = 0, Date = 4, Step = 28, ScriptVars = 32, StoryVars = 16416, PartyStatus = 20512;
constexpr int32_t kDateFields = 6;
}  // namespace slotheader

bool ValidSaveSlot(int64_t slot);

// The first `size` bytes of a slot, read at once. Whatever lies past the end of the file (or a
// file that cannot be read at all) reads as zero, and a word the file does not hold in full
// counts as 0.
class SlotImage {
 public:
  SlotImage(int32_t slot, int32_t size);
  // How many of the bytes the file held.
  int32_t Got() const { return got_; }
  int32_t Size() const { return static_cast<int32_t>(bytes_.size()); }
  // Whether the file holds the first `size` bytes in full.
  bool Holds(int32_t size) const { return size <= got_; }
  int32_t Int(int32_t offset) const;
  void Ints(int32_t offset, int32_t* out, int32_t count) const;
  // The bytes from `offset` on; null outside the image.
  const uint8_t* At(int32_t offset) const;

 private:
  std::vector<uint8_t> bytes_;
  int32_t got_ = 0;
};

// The kind of a slot, 0 when it cannot be read.
int32_t SlotKind(int32_t slot);

// A slot's bytes from its start as a new save writes them: `image` grows to the header's size
// at least, and the header is put in it: the kind, the date from one snapshot, the step and the
// three game-state blocks.
void PutSlotHeader(std::vector<uint8_t>& image, int32_t kind, int32_t step);
// The header's game state back into ScriptVars, StoryVars and PartyStatus; the step is the
// result. The caller has checked the slot first.
int32_t TakeSlotHeader(const SlotImage& slot);

// Writes `image` (the header and the kind's block) at the start of slot `slot` in one replace
// of the file. A slot outside 0..33 writes nothing. A file that cannot be written raises
// EFCreateError or EFWriteError, and the file stays as it was.
void WriteSaveSlot(int32_t slot, const std::vector<uint8_t>& image);

// Little-endian words in an image.
void PutSlotInt(std::vector<uint8_t>& image, int32_t offset, int32_t value);

}  // namespace kiro
