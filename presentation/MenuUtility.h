// MenuUtility: the game's five modal menu loops and the records that describe them.
//
// A caller fills a menu record (the game keeps one global record per menu and adjusts it before
// each call), calls a loop with the picture to draw on, the menu's position and the window, and
// gets back the chosen item's ItemResult or a negative code:
//   -1 cancelled (right button or Escape with CanCancel, or the quit flag)
//   -2 the time limit ran out
//   -3 a left click on no item with ClickOutside
// Each loop works on a copy of its record: a call never changes the caller's record, but for the
// pictures of source kind 1, which the call takes over (below).
//
// Every loop pumps the message queue on every pass, in its blinks and in its waits, so window
// messages run nested inside a menu and a menu may be opened from a message handler. The
// window (Application::instance()) gets the interface sounds (UM_UI_SOUND, posted), the timer
// messages and the cursor; Control is repainted to show each change.
//
// The implementation is split by topic into presentation/MenuUtility/:
//   records.cpp  MaskColorTable and the game's menu records
//   loop.cpp     the pass every loop shares: pointer and key modes, time limit, sounds
//   buttons.cpp  RunButtonMenu, RunAnimButtonMenu, RunMaskedButtonMenu
//   region.cpp   RunRegionMenu
//   slots.cpp    RunSlotMenu
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Types.h"

namespace kiro {

class Control;
class TBitmapX;
class TFONT24;
class TNAF;

// A cursor of the window: crDefault is the system's pointer, crHandPoint the hand; other
// values 1 and up are numbers of the program's cursor table.
using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHandPoint = -21;

// Where the pictures of a TBtnMenu come from.
enum : uint8_t {
  kMenuFiles = 0,       // loose picture files named by PanelName, SheetName, AnimName, MaskName
  kMenuOwnBitmaps = 1,  // Panel, Sheet, AnimStrip, HitMask: the call takes them and frees them
  kMenuArchive = 2,     // entries of Archive by the same names
  kMenuLentBitmaps = 3, // Panel, Sheet, AnimStrip, HitMask: lent by the caller, left to it
};

inline constexpr int32_t kBtnMenuItems = 24;  // TBtnMenu items 0..23
inline constexpr int32_t kWBMenuItems = 34;   // TWBMenu items 0..33

// A picture menu: the button menus and the region menu.
struct TBtnMenu {
  uint8_t SourceKind = kMenuFiles;
  const TNAF* Archive = nullptr;  // source kind 2; not owned
  std::string PanelName, SheetName, AnimName, MaskName;
  // Source kinds 1 and 3. With kind 1 a call takes the record's references (they are empty
  // afterwards) and the pictures go when it ends; with kind 3 the record keeps them.
  std::shared_ptr<TBitmapX> Panel, Sheet, AnimStrip, HitMask;
  // Index of the last item; values above 23 count as 23.
  uint8_t LastItem = 0;
  int32_t AnimFrames = 0;  // frames in each row of the animation strip
  std::array<bool, kBtnMenuItems> Hidden{};   // a disabled item gets no disabled image
  std::array<bool, kBtnMenuItems> Enabled{};  // the item can be chosen
  std::array<bool, kBtnMenuItems> Dimmed{};   // the region menu halves a disabled item's brightness
  std::array<TRect, kBtnMenuItems> ItemRect{};  // relative to the menu's position
  std::array<int32_t, kBtnMenuItems> ItemResult{};
  std::array<bool, kBtnMenuItems> SelectEffect{};  // the region menu's selection effect
  // RunButtonMenu only: subtracted from an item's top where the item is drawn (the target's Y
  // on the window), not where it is hit-tested.
  int32_t OriginY = 0;
  int32_t IconOffX = 0, IconOffY = 0;  // the animated icon's place inside its item
  bool CanCancel = false;
  bool ClickOutside = false;
  int32_t AnimInterval = 0;  // milliseconds between icon frames
  bool FrameHighlight = false, BrightenHighlight = false;  // region menu highlight styles
  TColor FrameColor = 0;
  int32_t BlinkCount = 0;  // blinks of the chosen item
  int32_t AfterDelay = 0;  // milliseconds waited after the choice
  bool RestoreItemAfter = false;  // region menu: the chosen item is put back after its effect
  bool SaveBackground = false;    // the area under the panel is put back at the end
  bool PanelShadow = false;
  int32_t TimeLimit = 0;  // milliseconds; 0 or less: none
  bool Silent = false;    // no interface sounds
  TCursor MenuCursor = crDefault;  // while no item is under the pointer
  // RunAnimButtonMenu only: the pointer entered item Index, or -1 it left all items.
  std::function<void(int32_t index)> OnHover;
  bool DrawTimeBar = false;  // the time limit as a bar instead of the timer messages
  int32_t TickInterval = 0;  // milliseconds between time-limit updates
  TRect BarRect{};
  TColor BarColor = 0, BarBackColor = 0;
};

// A text list: the slot menus and the script's text choices.
struct TWBMenu {
  // Index of the last item; values above 33 count as 33, negative ones leave no item.
  int32_t LastItem = 0;
  std::array<bool, kWBMenuItems> Enabled{};
  std::array<TRect, kWBMenuItems> ItemRect{};  // the label's rectangle, relative to (X, Y)
  std::array<int32_t, kWBMenuItems> ItemResult{};
  std::array<std::string, kWBMenuItems> Labels;  // texts of the renderer, codes allowed
  bool CanCancel = false;
  bool ClickOutside = false;
  TColor NormalColor = 0, HighlightColor = 0;
  int32_t LastBlink = 0;  // the chosen label blinks LastBlink + 1 times (none when negative)
  int32_t TimeLimit = 0;
  bool Silent = false;
  TCursor MenuCursor = crDefault;
  bool DrawTimeBar = false;
  int32_t TickInterval = 0;
  TRect BarRect{};
  TColor BarColor = 0, BarBackColor = 0;
};

// The hit mask's colours ($00BBGGRR): a mask pixel of entry n (0..14) belongs to item n. The
// sixteenth entry is never compared.
extern const std::array<TColor, 16> MaskColorTable;

// -----------------------------------------------------------------------------------------------
// The loops. Target is the picture drawn on (the back buffer, or the message band's layer), X and
// Y the menu's position on it; Control is repainted to show changes. Initial is the item first
// highlighted in key mode; KeyMode not 0 allows the arrow keys, Return and Escape. The game
// passes Initial 0 and KeyMode -1.

// Buttons from a sheet over a panel.
int32_t RunButtonMenu(TBitmapX& target, int32_t x, int32_t y, TBtnMenu& menu, Control& control, int32_t initial,
                      int32_t keyMode);
// The same with an animated icon in the highlighted item, and OnHover.
int32_t RunAnimButtonMenu(TBitmapX& target, int32_t x, int32_t y, TBtnMenu& menu, Control& control,
                          int32_t initial, int32_t keyMode);
// Alpha-blended pictures and a hit mask; key mode starts on the first enabled item.
int32_t RunMaskedButtonMenu(TBitmapX& target, int32_t x, int32_t y, TBtnMenu& menu, Control& control,
                            int32_t keyMode);
// Regions of the picture already on Target, highlighted with a frame or by brightening.
int32_t RunRegionMenu(TBitmapX& target, int32_t x, int32_t y, TBtnMenu& menu, Control& control, int32_t initial,
                      int32_t keyMode);
// Text labels drawn with Font on Target, which is then cross-faded onto the window.
int32_t RunSlotMenu(TBitmapX& target, int32_t x, int32_t y, const TWBMenu& menu, TFONT24& font, Control& control,
                    int32_t keyMode);

// -----------------------------------------------------------------------------------------------
// The game's menu records, with their initial contents; the callers set the rest (archives,
// enabled items, labels, counts) before each call.

// The shell: title, settings and in-scene system menus (RunButtonMenu), gallery and scene
// replay (RunRegionMenu), load and save menus (RunSlotMenu).
extern TBtnMenu TitleMenu;
extern TBtnMenu SettingsMenu;
extern TBtnMenu TextSystemMenu;
extern TBtnMenu GalleryMenu;
extern TBtnMenu SceneMenu;
extern TWBMenu LoadMenu;
extern TWBMenu SaveMenu;
// The script engine: the choice window and the text list (RunSlotMenu), the picture regions
// (RunRegionMenu). ChoiceMenu's rectangles depend on the choice picture and are set with it.
extern TWBMenu ChoiceMenu;
extern TWBMenu ListMenu;
extern TBtnMenu RegionMenu;
// The battle: the command and system menus around a unit (RunMaskedButtonMenu) and the skill
// panel (RunAnimButtonMenu, pictures lent by the battle).
extern TBtnMenu CommandMenu;
extern TBtnMenu BattleSystemMenu;
extern TBtnMenu SkillMenu;

}  // namespace kiro
