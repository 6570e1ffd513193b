// kirotool picture SRC OUT.png: a picture (a loose file, or ARCHIVE.NAF:NAME) decoded as the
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
  if (args.size() != 2) return Usage("picture", "picture: wrong number of arguments");
  const std::string& src = args[0];
  std::string game;  // the game's names are CP932
  try {
    game = ToCp932(src);
  } catch (const std::invalid_argument&) {
    return Fail(src + ": the name has characters the game's code page cannot hold");
  }

  std::unique_ptr<TBitmapX> b;
  std::string why;
  const size_t colon = src.rfind(':');
  if (FileExistsNotDir(game) || colon == std::string::npos) {
    std::string path;
    if (!GameFileArgument(src, path, why)) return Fail(why);
    b = TBitmapX::CreateFromFile(path);
  } else {
    const std::string archiveUtf8 = src.substr(0, colon), entryUtf8 = src.substr(colon + 1);
    std::string archive, entry;
    if (!GameFileArgument(archiveUtf8, archive, why)) return Fail(why);
    TNAF naf(archive);
    if (!naf.Opened()) return Fail(archiveUtf8 + ": not a NAF archive");
    std::string tag;
    int32_t offset = 0, size = 0;
    if (!Utf8ToCp932(entryUtf8, entry) || naf.GetEntryInfo(entry, tag, offset, size) < 0)
      return Fail(archiveUtf8 + ": " + NoEntryNamed(entryUtf8));
    b = TBitmapX::CreateFromArchive(&naf, entry);
    if (b->Empty())
      return Fail(src + ": an entry of type \"" + Cp932ToUtf8Lossy(tag) + "\", which does not decode to a picture");
  }
  if (b->Empty()) return Fail(src + ": does not decode to a picture");
  std::string error;
  if (!WritePng(args[1], b->View(), b->AlphaMap(), &error))
    return Fail(args[1] + ": cannot be written (" + error + ")");
  return 0;
}

int RunPicture(const std::vector<std::string>& args) {
  try {
    return Picture(args);
  } catch (const std::exception& e) {  // an archive that exists but cannot be read
    return Fail(args[0] + ": " + Cp932ToUtf8Lossy(e.what()));
  }
}

const KirotoolCommand kPicture("picture",
                               "picture SRC OUT.png         the picture SRC (a file, or ARCHIVE.NAF:NAME) as PNG",
                               RunPicture);

}  // namespace
}  // namespace kiro::tool
