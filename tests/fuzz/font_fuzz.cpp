// The bitmap font on a damaged FONT file: cut anywhere, any bits in its glyphs. Byte 0 picks
// the text drawn (bits 0-2) and the way (bits 3-4); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "platform/Canvas.h"
#include "presentation/FontEx.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/HeadlessApp.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

using namespace kiro;

struct Env {
  testkit::HeadlessApp app;
  std::unique_ptr<TBitmapX> bm = TBitmapX::CreateSize(200, 80, 0x102030);
  ViewTarget target{bm->View()};
  Canvas canvas{target};
};

struct NoRepaint : Control {
  void Repaint() override {}
} gCtrl;

// Narrow and wide characters from the start of the file's tables, from its end, and codes that
// change the size, the halo and the colour.
const JpText kTexts[] = {
    JpText("AZaz09 ｱｲｳ"), JpText("、。，．・：；？！"), JpText("漢字の終わり熙"), JpText("@S2大きい@S1小さい"),
    JpText("@C255000000赤#改行|頁"), JpText("ｶﾅ$タブ$"), JpText("龠堯槇遙瑤凜熙"), JpText("\\|@")};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Env env;
  if (size < 1) return 0;
  const std::string& file = fuzz::ScratchFile("font_fuzz");
  if (!fuzz::WriteScratch(file, data + 1, size - 1)) return 0;
  std::unique_ptr<TFONT24> font;
  try {
    font = std::make_unique<TFONT24>(file, nullptr, "", "");
  } catch (const std::exception&) {
    return 0;
  }
  const std::string& text = kTexts[data[0] & 7].str();
  const TRect area{2, 2, 198, 78};
  switch ((data[0] >> 3) & 3) {
    case 0: font->DrawText(env.canvas, area, text, 0xC0C0C0, false, 0, nullptr, 0, nullptr); break;
    case 1: font->DrawText(env.canvas, area, text, 0xC0C0C0, true, 0, nullptr, 0, nullptr); break;
    default: font->DrawHaloString(env.canvas, 4, 4, text, 0xE0E0E0, (data[0] & 0x20) != 0, &gCtrl); break;
  }
  return 0;
}
