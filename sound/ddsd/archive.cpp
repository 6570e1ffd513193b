// Waves from entries of the effect archive, decoded straight from the expanded entry: no
// temporary file to leave behind.
#include <cstdio>
#include <exception>
#include <string>

#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/QDArc.h"
#include "sound/ddsd.h"

namespace kiro {
namespace {

const JpText kArchiveOpenFailed("アーカイブファイル %s からの %s のオープンに失敗しました");

std::string archiveOpenFailed(const std::string& archive, const std::string& id) {
  const std::string& f = kArchiveOpenFailed.str();
  std::string out;
  size_t arg = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] == '%' && i + 1 < f.size() && f[i + 1] == 's') {
      out += arg++ == 0 ? archive : id;
      ++i;
    } else {
      out += f[i];
    }
  }
  return out;
}

}  // namespace

void TDDSDGenWave::InitFromArchive(TDDSD* dd, const std::string& ArchiveFile, const std::string& ID, bool Is3D) {
  DDSD = dd;
  std::unique_ptr<TMemoryStream> entry;
  // Whatever the archive reader raises (a missing archive, entry or corrupt data) becomes the
  // component's own error, whatever the debug option says.
  try {
    entry = LoadQDAEntry(ArchiveFile, ID);
  } catch (const std::exception&) {
    throw EDDSD(archiveOpenFailed(ShownFileName(ArchiveFile), ID));
  }
  if (!entry) throw EDDSD(archiveOpenFailed(ShownFileName(ArchiveFile), ID));
  InitWAVImage(dd, entry->Bytes(), ID, Is3D);
}

}  // namespace kiro
