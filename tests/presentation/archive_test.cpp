// Pictures from archive entries: the decoder by the entry's type tag, compared exactly.
#include <gtest/gtest.h>

#include "core/ArciveFileEx.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/BmpWriter.h"
#include "testkit/Files.h"
#include "testkit/NafWriter.h"
#include "testkit/ZqcWriter.h"

namespace kiro {
namespace {

using Bytes = std::vector<uint8_t>;

// A picture one row high with all colour bytes 0x40. The width is what the tests recognise an
// entry by, and the alpha map, if wanted, is 200 throughout; left empty, the picture has no map.
Bytes Zqc(int32_t w, bool alpha) {
  testkit::ZqcImage img{w, 1, Bytes(static_cast<size_t>(3 * w), 0x40), {}};
  if (alpha) img.alpha.assign(static_cast<size_t>(w), 200);
  return testkit::WriteZqc(img);
}

Bytes Bmp(int32_t w) { return testkit::WriteBmp(w, 1, Bytes(static_cast<size_t>(3 * w), 0x80), {}); }

// Writes an archive with one entry for each combination of type tag and content, then opens it for
// the test. The entries all differ in width, so W() shows which one was decoded. naf_ is declared
// after dir_ and is therefore destroyed before it.
class Archive : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::NafWriter w;
    // The order of these calls gives the entries their index, and kCases must list them in the
    // same order.
    w.add("PZQC", "ZQC", Zqc(2, false));
    w.add("PZQA", "ZQA", Zqc(3, true));
    w.add("PBMP", "BMP", Bmp(4));
    // A bitmap stored under the ZQW tag, which is expected to load like one tagged BMP.
    w.add("PZQW", "ZQW", Bmp(5));
    w.add("LOWZQC", "zqc", Zqc(6, false));
    w.add("LOWBMP", "bmp", Bmp(7));
    w.add("PXYZ", "XYZ", Zqc(8, false));
    w.add("ZQAASZQC", "ZQC", Zqc(9, true));  // the tag is only the loader's choice
    w.add("BMPASZQC", "ZQC", Bmp(10));       // not ZQC data: the bitmap stays empty
    w.add("ZQCASBMP", "BMP", Zqc(11, false));
    // The header claims 1000 packed bytes for the map of a 12-pixel picture. The colours must
    // still load, only without alpha.
    w.add("CUTZQA", "ZQA", [] {
      Bytes b = Zqc(12, true);
      testkit::PutI32(b, testkit::zqc::kAlphaPackedSize, 1000);
      return b;
    }());
    // The file must be complete before TNAF opens it; a failed assertion here keeps the test body
    // from running.
    ASSERT_TRUE(w.write(dir_.file("CG.NAF")));
    naf_ = std::make_unique<TNAF>(dir_.file("CG.NAF"));
    ASSERT_TRUE(naf_->Opened());
  }
  testkit::TempDir dir_{"archive"};
  std::unique_ptr<TNAF> naf_;
};

struct Case {
  const char* name;
  int32_t width;  // 0: empty
  bool alpha;
};
constexpr Case kCases[] = {
    {"PZQC", 2, false},     {"PZQA", 3, true},      {"PBMP", 4, false},  {"PZQW", 5, false},
    {"LOWZQC", 0, false},   {"LOWBMP", 0, false},   {"PXYZ", 0, false},  {"ZQAASZQC", 9, true},
    {"BMPASZQC", 0, false}, {"ZQCASBMP", 0, false}, {"CUTZQA", 12, false},
};

TEST_F(Archive, TypeTagDecidesTheDecoder) {
  for (const Case& c : kCases) {
    auto b = TBitmapX::CreateFromArchive(naf_.get(), c.name);
    EXPECT_EQ(b->W(), c.width) << c.name;
    EXPECT_EQ(b->HasAlpha(), c.alpha) << c.name;
  }
  // Looks entries up by position, so a new entry needs its row in kCases at the same place.
  for (int32_t i = 0; i < naf_->Count(); ++i) {
    auto b = TBitmapX::CreateFromArchiveIndex(naf_.get(), i);
    EXPECT_EQ(b->W(), kCases[i].width) << kCases[i].name;
    EXPECT_EQ(b->HasAlpha(), kCases[i].alpha) << kCases[i].name;
  }
  // Only names ignore case: the entries tagged "zqc" and "bmp" in small letters stay empty.
  EXPECT_EQ(TBitmapX::CreateFromArchive(naf_.get(), "pzqa")->W(), 3);  // names in any case
  EXPECT_EQ(TBitmapX::CreateFromArchive(naf_.get(), "PZQC")->GetPixelColor(1, 0), 0x404040u);
}

TEST_F(Archive, MissingEntriesAndArchivesGiveEmptyBitmaps) {
  EXPECT_TRUE(TBitmapX::CreateFromArchive(naf_.get(), "NONE")->Empty());
  EXPECT_TRUE(TBitmapX::CreateFromArchive(nullptr, "PZQC")->Empty());
  // -1 and Count() are the nearest indices on either side of the valid range.
  EXPECT_TRUE(TBitmapX::CreateFromArchiveIndex(naf_.get(), -1)->Empty());
  EXPECT_TRUE(TBitmapX::CreateFromArchiveIndex(naf_.get(), naf_->Count())->Empty());
  EXPECT_TRUE(TBitmapX::CreateFromArchiveIndex(nullptr, 0)->Empty());
  TNAF closed(dir_.file("MISSING.NAF"));
  EXPECT_TRUE(TBitmapX::CreateFromArchive(&closed, "PZQC")->Empty());
  EXPECT_TRUE(TBitmapX::CreateFromArchiveIndex(&closed, 0)->Empty());

  // The loaders leave the picture alone when the entry is absent.
  auto b = TBitmapX::CreateSize(3, 3, 0x00FF00);
  // A missing entry, a null archive and an unopened one all keep the 3 x 3 green picture, unlike
  // an entry that exists but cannot be decoded, which empties it.
  b->LoadZqcFromArchive(naf_.get(), "NONE");
  b->LoadZqcFromArchiveIndex(naf_.get(), 99);
  b->LoadBmpFromArchive(naf_.get(), "NONE");
  b->LoadBmpFromArchiveIndex(naf_.get(), -5);
  b->LoadBmpFromArchive(nullptr, "PBMP");
  b->LoadZqcFromArchive(&closed, "PZQC");
  EXPECT_EQ(b->W(), 3);
  EXPECT_EQ(b->GetPixelColor(2, 2), 0x00FF00u);
}

TEST_F(Archive, EachLoadReplacesPictureAndAlpha) {
  auto b = TBitmapX::Create();
  b->LoadZqcFromArchive(naf_.get(), "PZQA");
  ASSERT_TRUE(b->HasAlpha());
  b->LoadZqcFromArchive(naf_.get(), "PZQC");  // a picture without a map drops the old one
  EXPECT_EQ(b->W(), 2);
  EXPECT_FALSE(b->HasAlpha());
  // Index 1 is PZQA, so the alpha map comes back and the next load has one to drop.
  b->LoadZqcFromArchiveIndex(naf_.get(), 1);
  EXPECT_TRUE(b->HasAlpha());
  b->LoadBmpFromArchive(naf_.get(), "PBMP");
  EXPECT_EQ(b->W(), 4);
  EXPECT_FALSE(b->HasAlpha());
  // Index 3 is PZQW: the bitmap loader called directly goes by the data, whatever the tag.
  b->LoadBmpFromArchiveIndex(naf_.get(), 3);
  EXPECT_EQ(b->W(), 5);
  b->LoadBmpFromArchive(naf_.get(), "PZQC");  // not a bitmap: refused, empty
  EXPECT_TRUE(b->Empty());
}

}  // namespace
}  // namespace kiro
