/*
 * Stands in for the game around a battle: each request is written down in order, and menus and
 * stage scripts answer with what the test prepared. Effects registered for a label run inside the
 * stage event, so the battle finds the story values changed when the call returns.
 */
#include "testkit/battle/RecordingHost.h"

#include "core/PrjUtils.h"
#include "platform/Platform.h"

namespace kiro::testkit {

// Members are initialised in the order of their declaration, so backBuffer exists before screen
// borrows its pointer.
RecordingHost::RecordingHost()
    : window(Application::exists() ? &Application::instance() : nullptr),
      backBuffer(TBitmapX::CreateSize(Application::kWidth, Application::kHeight, 0)),
      screen(backBuffer.get()) {}

RecordingHost::~RecordingHost() = default;

int32_t RecordingHost::answer(Menu m) {
  std::deque<int32_t>& list = answers[m];
  if (list.empty()) return -1;
  const int32_t v = list.front();
  list.pop_front();
  return v;
}

void RecordingHost::SetMapInputMode(bool on) {
  mode = on ? 6 : 5;
  calls.push_back(on ? "mode 6" : "mode 5");
}

bool RecordingHost::HasSaveData(int32_t slot) {
  calls.push_back("has data " + std::to_string(slot));
  return hasData;
}

void RecordingHost::SaveBattle() { calls.push_back("save"); }

int32_t RecordingHost::RunLoadMenu() {
  calls.push_back("load");
  // A cancelled load also sets lastSlot to -1.
  lastSlot = answer(kLoad);
  return lastSlot;
}

void RecordingHost::RunSettingsMenu() { calls.push_back("settings"); }

int32_t RecordingHost::RunChoice(int32_t, bool, const std::string& prompt, const std::vector<std::string>&) {
  calls.push_back("choice " + prompt);
  return answer(kChoice);
}

uint8_t RecordingHost::RunStageEvent(const std::string& label) {
  calls.push_back("event " + label);
  labels.push_back(label);
  if (auto it = effects.find(label); it != effects.end())
    for (const std::function<void()>& e : it->second) e();
  return eventResult;
}

void RecordingHost::setsStoryValue(const std::string& label, int32_t byteOffset, int32_t value) {
  // Effects for one label add up and run in the order given.
  effects[label].push_back([byteOffset, value] {
    // The offset counts bytes and the array words: 276 is word 69. Offsets that are negative,
    // unaligned or past the end change nothing.
    if (byteOffset >= 0 && byteOffset % 4 == 0 && byteOffset / 4 < kStoryVarCount) StoryVars[byteOffset / 4] = value;
  });
}

}  // namespace kiro::testkit
