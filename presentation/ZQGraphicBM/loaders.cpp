// The loaders of loose files and program resources, and the choice of decoder by file
// extension and resource type. A missing source never reports anything: the bitmap comes out empty.
#include <algorithm>
#include <string_view>

#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/Resources.h"
#include "core/Streams.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro {

namespace {

// Files larger than this are no picture of ours (a 16 M pixel raw ZQC is about 48 MB).
constexpr int64_t kMaxPictureFile = int64_t{1} << 28;

bool ReadWholeFile(const std::string& name, std::vector<uint8_t>& out) {
  const int64_t size = FileSizeOf(name);
  if (size < 0 || size > kMaxPictureFile) return false;
  out.resize(static_cast<size_t>(size));
  const int32_t got = size > 0 ? ReadFileAt(name, out.data(), static_cast<int32_t>(size), 0) : 0;
  out.resize(static_cast<size_t>(std::max(got, 0)));
  return true;
}

// The extension from the last '.' of the last path component, upper-cased; double-byte
// characters are stepped over, so a trail byte 0x5C is no separator.
std::string UpperExtension(const std::string& name) {
  size_t dot = std::string::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (IsLeadByte(c)) {
      ++i;
    } else if (c == '\\' || c == '/' || c == ':') {
      dot = std::string::npos;
    } else if (c == '.') {
      dot = i;
    }
  }
  return dot == std::string::npos ? std::string() : AsciiUpperCase(std::string_view(name).substr(dot));
}

bool IsZqcType(const std::string& type) { return type == "ZQC" || type == "ZQA"; }

}  // namespace

std::unique_ptr<TBitmapX> TBitmapX::CreateFromFile(const std::string& fileName) {
  auto b = Create();
  if (!FileExistsNotDir(fileName)) return b;
  const std::string ext = UpperExtension(fileName);
  if (ext == ".ZQC" || ext == ".ZQA") {
    b->LoadZqcFromFile(fileName);
  } else {
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(fileName, bytes)) b->LoadBmpFromMemory(bytes.data(), bytes.size());
  }
  return b;
}

std::unique_ptr<TBitmapX> TBitmapX::CreateFromResource(const std::string& resName, const std::string& resType) {
  auto b = Create();
  // A resource the program lacks gives an empty bitmap like any other missing picture.
  if (resType == RT_BITMAP) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (FindResourceData(resName, RT_BITMAP, data, size)) b->LoadDibFromMemory(data, size);
  } else if (IsZqcType(resType)) {
    b->LoadZqcFromResource(resName);
  } else {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (FindResourceData(resName, resType, data, size)) b->LoadBmpFromMemory(data, size);
  }
  return b;
}

void TBitmapX::LoadZqcFromFile(const std::string& fileName) {
  std::vector<uint8_t> bytes;
  if (ReadWholeFile(fileName, bytes)) LoadZqcFromMemory(bytes.data(), bytes.size());
}

void TBitmapX::LoadZqcFromResource(const std::string& resName) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (FindResourceData(resName, "ZQC", data, size)) LoadZqcFromMemory(data, size);
}

}  // namespace kiro
