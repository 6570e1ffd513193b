// kirotool picture SRC OUT.png: a picture (a loose file, or ARCHIVE.NAF:ENTRY) decoded as the
// game decodes it, written as PNG; the alpha map, when the picture has one, as its alpha.
#include <cstdio>
#include <stdexcept>

#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "platform/Png.h"
#include "platform/Text.h"
#include "presentation/ZQGraphicBM.h"
#include "tools/kirotool/Command.h"

namespace kiro::tool {
namespace {

int Picture(const std::vector<std::string>& args) {
  if (args.size() != 2) {
    std::fputs("usage: kirotool picture SRC OUT.png   (SRC: a file, or ARCHIVE.NAF:ENTRY)\n", stderr);
    return 2;
  }
  const std::string& src = args[0];
  std::string game;  // the game's names are CP932
  try {
    game = ToCp932(src);
  } catch (const std::invalid_argument&) {
    return Fail(src + ": the name has characters the game's names cannot hold");
  }

  std::unique_ptr<TBitmapX> b;
  if (FileExistsNotDir(game)) {
    b = TBitmapX::CreateFromFile(game);
  } else {
    const size_t colon = game.rfind(':');
    if (colon == std::string::npos) return Fail(src + ": no such file");
    const std::string archive = game.substr(0, colon), entry = game.substr(colon + 1);
    const std::string archiveUtf8 = src.substr(0, src.rfind(':'));
    if (!FileExistsNotDir(archive)) return Fail(archiveUtf8 + ": no such file");
    TNAF naf(archive);
    if (!naf.Opened()) return Fail(archiveUtf8 + ": not a NAF archive");
    std::string tag;
    int32_t offset = 0, size = 0;
    if (naf.GetEntryInfo(entry, tag, offset, size) < 0)
      return Fail(archiveUtf8 + ": no entry " + src.substr(src.rfind(':') + 1));
    b = TBitmapX::CreateFromArchive(&naf, entry);
    if (b->Empty())
      return Fail(src + ": entry of type \"" + Cp932ToUtf8Lossy(tag) + "\" does not decode to a picture");
  }
  if (b->Empty()) return Fail(src + ": does not decode to a picture");
  std::string error;
  if (!WritePng(args[1], b->View(), b->AlphaMap(), &error)) return Fail(args[1] + ": " + error);
  return 0;
}

int RunPicture(const std::vector<std::string>& args) {
  try {
    return Picture(args);
  } catch (const std::exception& e) {  // an archive that exists but cannot be read
    return Fail(args[0] + ": " + Cp932ToUtf8Lossy(e.what()));
  }
}

const KirotoolCommand kPicture("picture", "picture SRC OUT.png   (SRC: a file, or ARCHIVE.NAF:ENTRY)", RunPicture);

}  // namespace
}  // namespace kiro::tool
