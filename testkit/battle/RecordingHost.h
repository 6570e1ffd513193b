// A battle host for tests: a 640 x 480 back buffer of its own, the headless window, and a
// record of everything the battle asked of it. Stage scripts run nothing but what the test
// tells them to (the story values a script would set); menus answer from a table.
//
//   testkit::RecordingHost host;
//   host.setsStoryValue("bt207", 276, 1);   // "bt207" sets the story word at byte 276
//   host.answers[testkit::RecordingHost::kLoad] = {4};
//   battle.Host = &host;
//   ...
//   EXPECT_EQ(host.labels, (std::vector<std::string>{"bt200", "bt207"}));
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/BattleHost.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro::testkit {

class RecordingHost : public TBattleHost {
 public:
  // The menus whose answers come from the table.
  enum Menu { kLoad, kChoice };

  // The window is the running Application when there is one (the headless one of a test).
  RecordingHost();
  ~RecordingHost() override;

  Application* Window() override { return window; }
  TBitmapX* BackBuffer() override { return screen; }
  void SetMapInputMode(bool on) override;
  bool HasSaveData(int32_t slot) override;
  void SaveBattle() override;
  int32_t RunLoadMenu() override;
  void RunSettingsMenu() override;
  int32_t LastSlot() override { return lastSlot; }
  int32_t RunChoice(int32_t y, bool canCancel, const std::string& prompt, const std::vector<std::string>& items) override;
  uint8_t RunStageEvent(const std::string& label) override;

  // A stage script that sets the StoryVars word at a byte offset, as the real one would.
  void setsStoryValue(const std::string& label, int32_t byteOffset, int32_t value);

  // The window and the back buffer the battle gets; the back buffer is the host's own unless
  // a test puts another (or none) here.
  Application* window = nullptr;
  std::unique_ptr<TBitmapX> backBuffer;
  TBitmapX* screen = nullptr;
  // The labels of the stage scripts run, in order.
  std::vector<std::string> labels;
  // Every request in order: "mode 6", "mode 5", "has data -1", "save", "load", "settings",
  // "choice PROMPT", "event LABEL".
  std::vector<std::string> calls;
  // Answers, taken in order; an empty list answers -1 (cancelled).
  std::map<Menu, std::deque<int32_t>> answers;
  // What HasSaveData answers, and the last slot (set by a load answer as the window does).
  bool hasData = false;
  int32_t lastSlot = -1;
  uint8_t mode = 5;
  // What each stage script does beyond being recorded, by label.
  std::map<std::string, std::vector<std::function<void()>>> effects;
  // The result every stage script returns (the engine's "ended").
  uint8_t eventResult = 4;

 private:
  int32_t answer(Menu m);
};

}  // namespace kiro::testkit
