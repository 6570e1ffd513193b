// The loaders of archive entries and the choice of decoder by the entry's type tag, compared
// exactly. An absent entry never reports anything: the bitmap comes out empty.
#include "core/ArciveFileEx.h"
#include "core/Streams.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro {

namespace {

// Looks up an entry's tag, picks the matching loader, and lets that loader extract the entry by
// the same name or index and decode it. The creating methods return a bitmap object even on
// failure, so callers must test for emptiness, not for null. The loaders can also be called
// directly, and then no tag is checked.
bool IsZqcTag(const std::string& tag) { return tag == "ZQC" || tag == "ZQA"; }
bool IsBmpTag(const std::string& tag) { return tag == "BMP" || tag == "ZQW"; }

}  // namespace

std::unique_ptr<TBitmapX> TBitmapX::CreateFromArchive(const TNAF* archive, const std::string& name) {
  auto b = Create();
  if (!archive) return b;
  std::string tag;
  int32_t offset = 0, size = 0;
  // A negative result means no such entry; the lookup by index reports the same with false.
  if (archive->GetEntryInfo(name, tag, offset, size) < 0) return b;
  if (IsZqcTag(tag))
    b->LoadZqcFromArchive(archive, name);
  else if (IsBmpTag(tag))
    b->LoadBmpFromArchive(archive, name);
  // An entry with some other tag is not extracted, and the bitmap stays empty.
  return b;
}

std::unique_ptr<TBitmapX> TBitmapX::CreateFromArchiveIndex(const TNAF* archive, int32_t index) {
  auto b = Create();
  if (!archive) return b;
  std::string name, tag;
  int32_t offset = 0, size = 0;
  if (!archive->GetEntryInfoByIndex(index, name, tag, offset, size)) return b;
  if (IsZqcTag(tag))
    b->LoadZqcFromArchiveIndex(archive, index);
  else if (IsBmpTag(tag))
    b->LoadBmpFromArchiveIndex(archive, index);
  return b;
}

void TBitmapX::LoadBmpFromArchive(const TNAF* archive, const std::string& name) {
  if (!archive) return;
  int32_t size = 0;
  // If extraction fails, the picture already held stays as it was; bytes that extract but do not
  // decode as a bitmap replace it with an empty one.
  if (auto s = archive->ExtractEntry(name, size)) LoadBmpFromMemory(s->Memory(), static_cast<size_t>(s->Size()));
}

void TBitmapX::LoadBmpFromArchiveIndex(const TNAF* archive, int32_t index) {
  if (!archive) return;
  int32_t size = 0;
  if (auto s = archive->ExtractEntryByIndex(index, size)) LoadBmpFromMemory(s->Memory(), static_cast<size_t>(s->Size()));
}

void TBitmapX::LoadZqcFromArchive(const TNAF* archive, const std::string& name) {
  if (!archive) return;
  int32_t size = 0;
  if (auto s = archive->ExtractEntry(name, size)) LoadZqcFromStream(*s);
}

void TBitmapX::LoadZqcFromArchiveIndex(const TNAF* archive, int32_t index) {
  if (!archive) return;
  int32_t size = 0;
  if (auto s = archive->ExtractEntryByIndex(index, size)) LoadZqcFromStream(*s);
}

}  // namespace kiro
