// The picture gallery and the scene replay: pages of sixteen thumbnails, of which the unlocked
// ones can be chosen, the gallery's to see a picture whole, the replay's to run a scene again.
#include <cstdio>
#include <exception>
#include <string>

#include "core/CommonEx.h"
#include "core/PrjUtils.h"
#include "presentation/MenuUtility.h"
#include "presentation/N2rGraphicUtil.h"
#include "presentation/ZQGraphicBM.h"
#include "script/EventerII.h"
#include "shell/KIRBForm.h"

namespace kiro {

namespace {

constexpr int32_t kPlaces = 16;
constexpr int32_t kGalleryPages = 9;  // 144 pictures
constexpr int32_t kReplayScenes = 14;
constexpr int32_t kThumbW = 100, kThumbH = 75;
// What the menus' own items give.
constexpr int32_t kPreviousPage = 32, kNextPage = 64, kLeave = 96;

// A picture from the first archive that holds it, drawn at once and not shown.
void DrawPicture(TBitmapX& back, int32_t x, int32_t y, const std::string& name, uint8_t style) {
  back.RevealFromArchive(x, y, FindArchive(name), name, style, 0, 0, nullptr);
}

// The thumbnail of place i: as it is when unlocked, the place then enabled; inverted and
// darkened otherwise, the place disabled.
void PutThumbnail(TBitmapX& back, TBtnMenu& menu, int32_t place, const std::string& picture, bool unlocked) {
  const TRect& r = menu.ItemRect[static_cast<size_t>(place)];
  const std::string name = "mini" + picture;
  if (unlocked) {
    DrawPicture(back, r.Left, r.Top, name, 0);
  } else {
    DrawPicture(back, r.Left, r.Top, name, 37);
    back.HalveBrightness(RectLTWH(r.Left, r.Top, kThumbW, kThumbH), false);
  }
  menu.Enabled[static_cast<size_t>(place)] = unlocked;
}

// The menus of both screens have no cancel; a negative result comes only from the quit flag
// (the window is closing), which ends the screen like its exit item.
bool Leaves(int32_t result) { return result < 0 || result == kLeave; }

}  // namespace

bool TKIRBForm::AnyCGUnlocked() const {
  for (int32_t i = 0; i < kCGCount; ++i)
    if (OptionsBlock[static_cast<size_t>(opt::CGFlags + i)] != 0) return true;
  return false;
}

bool TKIRBForm::AnySceneUnlocked() const {
  for (int32_t i = 1; i <= kReplayScenes; ++i)
    if (OptionsBlock[static_cast<size_t>(opt::SceneFlags + i)] != 0) return true;
  return false;
}

void TKIRBForm::RunCGMode() {
  int32_t page = 1;
  for (;;) {
    char pageName[16];
    std::snprintf(pageName, sizeof pageName, "CGMODE%2.2d", page);
    DrawPicture(*BackBuffer, 0, 0, pageName, 0);
    const int32_t first = (page - 1) * kPlaces;
    for (int32_t i = 0; i < kPlaces; ++i) {
      const int32_t entry = first + i;
      PutThumbnail(*BackBuffer, GalleryMenu, i, CGTable[static_cast<size_t>(entry)].Picture,
                   OptionsBlock[static_cast<size_t>(opt::CGFlags + entry)] != 0);
    }
    int32_t result;
    // A picture seen brings the same page back as it was.
    while ((result = RunRegionMenu(*BackBuffer, 0, 0, GalleryMenu, App, 0, -1)) >= 0 && result < kPlaces) {
      const std::string& picture = CGTable[static_cast<size_t>(first + result)].Picture;
      SaveScreenCopy(*BackBuffer);
      const TNAF* archive = FindArchive(picture);
      if (picture == "V-1s00")
        BackBuffer->RevealFromArchiveRect(0, 0, RectLTWH(0, 480, 640, 480), archive, picture, 13, 20, 20, &App);
      else
        BackBuffer->RevealFromArchive(0, 0, archive, picture, 13, 20, 20, &App);
      WaitClick(false);
      RestoreScreenCopy(*BackBuffer, &App);
    }
    if (Leaves(result)) return;
    if (result == kPreviousPage) StepClamp(page, -1, 1, kGalleryPages, true);
    if (result == kNextPage) StepClamp(page, 1, 1, kGalleryPages, true);
  }
}

void TKIRBForm::RunSceneMode() {
  int32_t result;
  do {
    DrawPicture(*BackBuffer, 0, 0, "SCENEMODE", 0);
    for (int32_t i = 0; i < kReplayScenes; ++i)
      PutThumbnail(*BackBuffer, SceneMenu, i, SceneTable[static_cast<size_t>(i)].Picture,
                   OptionsBlock[static_cast<size_t>(opt::SceneFlags + i + 1)] != 0);
    result = RunRegionMenu(*BackBuffer, 0, 0, SceneMenu, App, 0, -1);
    // The replay mode: the scene cannot load a game and its choices have no save box.
    if (result >= 0 && result < kReplayScenes) {
      try {
        Event->RunEvent(SceneTable[static_cast<size_t>(result)].Script, false, 1, 0, 1);
      } catch (const std::exception& e) {
        // A replay that fails says why and comes back to the scene list: carried out of this
        // loop, the error would leave the replay's last picture on a screen that takes no input.
        App.showMessage(e.what());
      }
    }
    PlayTitleMusic();
  } while (!Leaves(result));
}

}  // namespace kiro
