// TBattleHost: what a battle reaches of the main window that owns it. The battle library links
// no shell code: the shell implements this interface over its window, its menus and its script
// engine, and hands it to the battle before the start, next to its sound control; tests put a
// recording host in its place (testkit/battle/RecordingHost.h).
//
// Without a host (null) the battle draws nowhere, posts and pumps nothing, runs no stage
// script and takes every menu as cancelled.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kiro {

class Application;
class TBitmapX;

class TBattleHost {
 public:
  virtual ~TBattleHost() = default;

  // The main window: the battle posts its messages to it (UM_BATTLE_STEP and the endings),
  // pumps its queue, repaints it and draws the frames of walks, explosions and cursors straight
  // onto its canvas. Null: no window.
  virtual Application* Window() = 0;
  // The window's 640 x 480 back buffer, which every battle drawing composes into. Null: none.
  virtual TBitmapX* BackBuffer() = 0;

  // The window's mode while a cursor loop waits for map input: 6 (on), which lets the window's
  // mouse-move handler call TKirobanto::ShowHoverInfo, and back to 5 (off).
  virtual void SetMapInputMode(bool on) = 0;

  // TKIRBForm.HasSaveData: slot 0..33 holds data; -1 asks whether any slot does.
  virtual bool HasSaveData(int32_t slot) = 0;
  // The battle menu's save: UM_SAVE_BATTLE (0, 0) sent to the window (its save menu and the
  // slot writer), then TKIRBForm.ShowSaveMenuResult.
  virtual void SaveBattle() = 0;
  // TKIRBForm.RunLoadMenu: the slot picked, or -1 when cancelled. The window keeps the pick as
  // its last slot.
  virtual int32_t RunLoadMenu() = 0;
  // TKIRBForm.RunSettingsMenu.
  virtual void RunSettingsMenu() = 0;
  // The slot chosen in the window's last load or save menu (-1 cancelled), which the tick
  // hands back with UM_BATTLE_RELOAD.
  virtual int32_t LastSlot() = 0;

  // TDoEvent.RunChoice, the quit question: the index of the item picked, -1 when cancelled.
  virtual int32_t RunChoice(int32_t y, bool canCancel, const std::string& prompt,
                            const std::vector<std::string>& items) = 0;
  // A stage script by label (TDoEvent.RunEvent with the screen kept, in the mode that offers
  // neither load, save nor the system menu); returns when the script has ended, with the
  // engine's result code.
  virtual uint8_t RunStageEvent(const std::string& label) = 0;
};

}  // namespace kiro
