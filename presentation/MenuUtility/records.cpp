// The hit mask's colour table and the game's menu records with their initial contents.
#include "presentation/MenuUtility.h"

namespace kiro {

// Supplies the mask colours and the ready-made menu records, which are writable globals so that
// archives, enabled items and the like can be set at run time. Each record is built once at
// program start by a Make function, and most button records are filled through Item. An item's
// index ties together its rectangle, its sheet row and, in a masked menu, its entry in the colour
// table, so reordering items or colours means changing the pictures as well. Its result is a
// separate number that the menu returns. LastItem is the highest index in use, not a count.
const std::array<TColor, 16> MaskColorTable = {
    0x000000, 0x800000, 0x000080, 0x800080, 0x008000, 0x808000, 0x008080, 0x808080,
    0xA0A0A0, 0xFF0000, 0x0000FF, 0xFF00FF, 0x00FF00, 0xFFFF00, 0x00FFFF, 0xFFFFFF,
};

namespace {

// Item i of a button record: rectangle (left, top, right, bottom) and result, enabled.
void Item(TBtnMenu& m, int32_t i, TRect rect, int32_t result) {
  m.ItemRect[i] = rect;
  m.ItemResult[i] = result;
  // Enables the item as well, so a menu that starts with items off must clear them after its Item
  // calls.
  m.Enabled[i] = true;
}

TBtnMenu MakeTitleMenu() {
  TBtnMenu m;
  m.SourceKind = kMenuArchive;  // the archive is set at start
  m.PanelName = "MVMenu2";
  m.SheetName = "MVButton2";
  m.LastItem = 5;
  m.AnimInterval = 200;
  m.BlinkCount = 3;
  m.AfterDelay = 200;
  const int32_t results[6] = {0, 1, 2, 3, 4, 16};
  // Six full-width rows of 60: item 5 spans 300 to 360 and returns 16, not 5.
  for (int32_t i = 0; i < 6; ++i) Item(m, i, TRect{0, 60 * i, 640, 60 * i + 60}, results[i]);
  // Load, gallery and scene replay are enabled by the title as the saves and unlocks allow.
  m.Enabled[1] = m.Enabled[3] = m.Enabled[4] = false;
  // While disabled, item 4 shows no disabled image and the pointer passes over it; items 1 and 3
  // do show theirs.
  m.Hidden[4] = true;
  return m;
}

TBtnMenu MakeSettingsMenu() {
  TBtnMenu m;
  m.SourceKind = kMenuArchive;
  m.PanelName = "ConfigMenu";
  m.SheetName = "CFButton";
  m.LastItem = 9;
  m.CanCancel = true;
  m.AnimInterval = 200;
  for (int32_t k = 0; k < 5; ++k) {
    // Five columns, 62 apart, of two buttons each. Column 2 starts at 408 and holds item 4 above
    // item 5, so even indexes form the upper row.
    const int32_t left = 284 + 62 * k;
    Item(m, 2 * k, RectLTWH(left, 54, 50, 66), 2 * k);
    Item(m, 2 * k + 1, RectLTWH(left, 124, 50, 66), 2 * k + 1);
  }
  return m;
}

TBtnMenu MakeTextSystemMenu() {
  TBtnMenu m;
  m.SourceKind = kMenuArchive;
  m.PanelName = "TextSysMenu";
  m.SheetName = "TextSysButton";
  m.LastItem = 2;
  Item(m, 0, TRect{4, 4, 124, 28}, 0);
  Item(m, 1, TRect{4, 28, 124, 52}, 1);
  Item(m, 2, TRect{4, 52, 124, 76}, 16);
  m.CanCancel = true;
  m.AnimInterval = 200;
  m.BlinkCount = 2;
  m.AfterDelay = 200;
  // Goes with the shadow below: the saved area is large enough to take both panel and shadow away.
  m.SaveBackground = true;
  m.PanelShadow = true;
  return m;
}

// The sixteen thumbnail places of the gallery and the scene replay, results 0..15.
TBtnMenu MakePlacesMenu(TColor frameColor) {
  static constexpr TPoint kPlaces[16] = {{10, 80},   {10, 180},  {10, 280},  {10, 380},  {150, 150}, {150, 250},
                                         {150, 350}, {270, 170}, {270, 270}, {390, 150}, {390, 250}, {390, 350},
                                         {530, 80},  {530, 180}, {530, 280}, {530, 380}};
  TBtnMenu m;
  m.SourceKind = kMenuFiles;
  m.FrameHighlight = true;
  m.FrameColor = frameColor;
  // Fills items 0 to 15 but leaves LastItem to the caller, which may add more items after them.
  for (int32_t i = 0; i < 16; ++i) Item(m, i, RectLTWH(kPlaces[i].X, kPlaces[i].Y, 100, 75), i);
  return m;
}

TBtnMenu MakeGalleryMenu() {
  TBtnMenu m = MakePlacesMenu(0xF08080);
  m.LastItem = 18;
  // The extra buttons return 32, 64 and 96, clear of the thumbnails' 0 to 15.
  Item(m, 16, TRect{260, 390, 314, 410}, 32);
  Item(m, 17, TRect{330, 390, 384, 410}, 64);
  Item(m, 18, TRect{294, 430, 344, 450}, 96);
  return m;
}

TBtnMenu MakeSceneMenu() {
  TBtnMenu m = MakePlacesMenu(0xFFFF70);
  m.LastItem = 16;
  // Must follow MakePlacesMenu, which enables all sixteen. The two places stay in the record, so
  // the button after them keeps index 16.
  m.Enabled[14] = m.Enabled[15] = false;  // fourteen scenes
  // Same place and result as item 18 of the gallery.
  Item(m, 16, TRect{294, 430, 344, 450}, 96);
  return m;
}

TWBMenu MakeSlotsMenu(TColor highlight) {
  TWBMenu m;
  m.LastItem = 33;
  // Two columns of 17 rows, 25 high with a pixel between them. Item 20 is row 3 of the right
  // column: top 31 + 26 * 3 = 109, bottom 134.
  for (int32_t i = 0; i < 34; ++i) {
    m.ItemRect[i] = i < 17 ? TRect{8, 31 + 26 * i, 320, 56 + 26 * i}
                           : TRect{325, 31 + 26 * (i - 17), 638, 56 + 26 * (i - 17)};
    m.ItemResult[i] = i;
    m.Enabled[i] = true;
  }
  m.CanCancel = true;
  m.NormalColor = 0xF0F0F0;
  m.HighlightColor = highlight;
  m.LastBlink = 2;
  return m;
}

TWBMenu MakeChoiceMenu() {
  TWBMenu m;
  m.LastItem = 18;
  m.Enabled.fill(true);
  m.ItemResult[0] = 32;  // the save box
  // Results lag the index by one because item 0 is the save box: items 1 to 17 return 0 to 16,
  // clear of its 32.
  for (int32_t i = 1; i <= 17; ++i) m.ItemResult[i] = i - 1;
  m.Labels[0] = "\x81\xD9";  // the save box's mark glyph
  m.NormalColor = 0xDFBFCF;
  m.HighlightColor = 0x00FFFF;
  m.LastBlink = 2;
  return m;
}

TWBMenu MakeListMenu() {
  TWBMenu m;
  m.LastItem = 4;
  for (int32_t i = 0; i <= 4; ++i) {
    m.ItemRect[i] = TRect{0, 24 * i, 520, 24 * i + 24};
    m.ItemResult[i] = i;
  }
  m.Enabled.fill(true);
  m.NormalColor = 0xDFBFCF;
  m.HighlightColor = 0x00FFFF;
  m.LastBlink = 2;
  return m;
}

TBtnMenu MakeRegionMenu() {
  TBtnMenu m;
  m.SourceKind = kMenuFiles;
  // Every slot of the record is ready for use; LastItem and the rectangles are not set here.
  m.Enabled.fill(true);
  for (int32_t i = 0; i < kBtnMenuItems; ++i) {
    m.ItemResult[i] = i;
    // Items 0 to 17 have the effect, later ones do not.
    m.SelectEffect[i] = i <= 17;
  }
  m.FrameHighlight = true;
  m.FrameColor = 0x33FFFF;
  m.BlinkCount = 2;
  m.AfterDelay = 300;
  m.RestoreItemAfter = true;
  m.TickInterval = 100;
  m.BarColor = 0x000000;
  m.BarBackColor = 0x0000FF;
  return m;
}

// The battle's 144 x 144 menus around a unit: four items in the 3 x 3 cell panel.
TBtnMenu MakeRingMenu(const char* stem, const TRect (&rects)[4], const int32_t (&results)[4]) {
  TBtnMenu m;
  m.SourceKind = kMenuArchive;  // the battle's parts archive, set by the battle
  // The four picture names share the stem: SLGMENU also gives SLGMENUBTN, SLGMENUANIM and
  // SLGMENUSPOT.
  m.PanelName = stem;
  m.SheetName = std::string(stem) + "BTN";
  m.AnimName = std::string(stem) + "ANIM";
  m.MaskName = std::string(stem) + "SPOT";
  m.LastItem = 3;
  m.AnimFrames = 8;
  m.AnimInterval = 100;
  for (int32_t i = 0; i < 4; ++i) Item(m, i, rects[i], results[i]);
  m.CanCancel = true;
  m.BlinkCount = 2;
  m.AfterDelay = 100;
  m.SaveBackground = true;
  return m;
}

TBtnMenu MakeSkillMenu() {
  TBtnMenu m;
  m.SourceKind = kMenuLentBitmaps;  // the battle builds the three pictures and frees them
  // LastItem is not set here, though twelve rows of 16 pixels are laid out.
  m.AnimFrames = 7;
  m.AnimInterval = 50;
  for (int32_t i = 0; i < 12; ++i) Item(m, i, TRect{0, 16 * i, 196, 16 * i + 16}, i < 10 ? i : 0);
  m.CanCancel = true;
  return m;
}

}  // namespace

TBtnMenu TitleMenu = MakeTitleMenu();
TBtnMenu SettingsMenu = MakeSettingsMenu();
TBtnMenu TextSystemMenu = MakeTextSystemMenu();
TBtnMenu GalleryMenu = MakeGalleryMenu();
TBtnMenu SceneMenu = MakeSceneMenu();
TWBMenu LoadMenu = MakeSlotsMenu(0x00FF00);
TWBMenu SaveMenu = MakeSlotsMenu(0x3030E0);
TWBMenu ChoiceMenu = MakeChoiceMenu();
TWBMenu ListMenu = MakeListMenu();
TBtnMenu RegionMenu = MakeRegionMenu();
// Items sit in the four corner cells of 48 pixels: top left, bottom left, top right, bottom right.
// Rectangles and results pair up by position.
TBtnMenu CommandMenu = MakeRingMenu("SLGMENU", {{0, 0, 48, 48}, {0, 96, 48, 144}, {96, 0, 144, 48}, {96, 96, 144, 144}},
                                    {0, 1, 16, 32});
// Uses the middle cell of each side instead: bottom, left, right, top.
TBtnMenu BattleSystemMenu = MakeRingMenu(
    "SLGSYSMENU", {{48, 96, 96, 144}, {0, 48, 48, 96}, {96, 48, 144, 96}, {48, 0, 96, 48}}, {0, 1, 2, 32});
TBtnMenu SkillMenu = MakeSkillMenu();

}  // namespace kiro
