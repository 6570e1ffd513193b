// Waves from entries of the effect archive.
#include <cstdio>

#include "core/Cp932.h"
#include "sound/ddsd.h"

namespace kiro {
namespace {

const JpText kArchiveOpenFailed("アーカイブファイル %s からの %s のオープンに失敗しました");

}  // namespace

void TDDSDGenWave::InitFromArchive(TDDSD* dd, const std::string& ArchiveFile, const std::string& ID, bool Is3D) {
  DDSD = dd;
  (void)Is3D;
  // Until the archive reader lands every entry is missing.
  char text[1024];
  std::snprintf(text, sizeof text, kArchiveOpenFailed.str().c_str(), ArchiveFile.c_str(), ID.c_str());
  throw EDDSD(text);
}

}  // namespace kiro
