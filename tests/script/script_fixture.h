// What the script engine's tests share: a headless main window that records the messages it
// gets and shows the back buffer when it paints, the engine's pictures and variable blocks, the
// five archives written from NafWriter entries on first use, and probe opcodes: handlers of the
// test's own lent to unassigned opcode numbers, to look at the engine from inside a run.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "core/Messages.h"
#include "core/PrjUtils.h"
#include "platform/Platform.h"
#include "script/EventerII.h"
#include "script/EventerII/ops.h"
#include "testkit/BmpWriter.h"
#include "testkit/Files.h"
#include "testkit/HeadlessApp.h"
#include "testkit/NafWriter.h"
#include "testkit/ScriptAssembler.h"

namespace kiro::scripttest {

using testkit::ScriptAssembler;

// The opcodes the run cycle is tested with.
inline constexpr uint16_t kOpEnd = 2, kOpEndToTitle = 3, kOpNop = 5, kOpChain = 9, kOpLet = 35;
// Unassigned numbers lent to probes.
inline constexpr std::array<uint16_t, 4> kProbeOps{20, 21, 31, 32};

inline TColor Rgb(int r, int g, int b) {
  return static_cast<TColor>(r) | static_cast<TColor>(g) << 8 | static_cast<TColor>(b) << 16;
}

// A Windows bitmap of one colour.
inline std::vector<uint8_t> SolidBmp(int32_t w, int32_t h, TColor c) {
  std::vector<uint8_t> px;
  px.reserve(static_cast<size_t>(w) * h * 3);
  for (int32_t i = 0; i < w * h; ++i) {
    px.push_back(static_cast<uint8_t>(c >> 16));
    px.push_back(static_cast<uint8_t>(c >> 8));
    px.push_back(static_cast<uint8_t>(c));
  }
  return testkit::WriteBmp(w, h, px, {});
}

struct Received {
  uint32_t msg;
  intptr_t wParam, lParam;
};

class Window : public testkit::InputHandler {
 public:
  explicit Window(testkit::HeadlessApp& h) : h_(h) {}
  void paint() override {
    ++paints;
    if (!back) return;
    PixelView s = h_.app().surface();
    for (int32_t y = 0; y < std::min(back->H(), s.height); ++y)
      std::copy_n(back->GetRow(y), 3 * std::min(back->W(), s.width), s.row(y));
  }
  bool TakesEffects = false;
  intptr_t message(uint32_t msg, intptr_t w, intptr_t l) override {
    received.push_back(Received{msg, w, l});
    // As the main window does, when a test asks for it: an effect request is taken, and a stop
    // of all channels clears their marks. Off by default, so that tests can see the marks the
    // script left.
    if (msg == UM_PLAY_SE && TakesEffects) {
      if (l >= 0 && l < kSEChannels) SEPending[l] = false;
      if (l < 0)
        for (int32_t c = 1; c < kSEChannels; ++c) SEPending[c] = false;
    }
    if (onMessage) onMessage(msg, w, l);
    return 0;
  }
  std::vector<Received> of(uint32_t msg) const {
    std::vector<Received> r;
    for (const Received& m : received)
      if (m.msg == msg) r.push_back(m);
    return r;
  }

  TBitmapX* back = nullptr;
  uint64_t paints = 0;
  std::vector<Received> received;
  std::function<void(uint32_t, intptr_t, intptr_t)> onMessage;

 private:
  testkit::HeadlessApp& h_;
};

using Probe = std::function<uint8_t(TDoEvent&)>;

class ScriptTest : public ::testing::Test {
 protected:
  ScriptTest()
      : window(h),
        back(TBitmapX::CreateSize(640, 480, 0)),
        winBack(TBitmapX::CreateSize(640, 136, 0)),
        winMask(TBitmapX::CreateSize(640, 136, 0)),
        scriptVars(kScriptVarCount),
        storyVars(kStoryVarCount),
        stringVars(kStringVarCount) {
    h.setHandler(&window);
    window.back = back.get();
    info.ScreenWidth = 640;
    info.ScreenHeight = 480;
    info.ScriptVars = scriptVars.data();
    info.StoryVars = storyVars.data();
    info.StringVars = stringVars.data();
    info.BackBuffer = back.get();
    info.WinBack = winBack.get();
    info.WinMask = winMask.get();
    info.Form = &h.app();
    for (int32_t c = 0; c < kSEChannels; ++c) {
      SENames[c].clear();
      SEPending[c] = false;
    }
  }
  ~ScriptTest() override {
    for (uint16_t n : kProbeOps) OpTable()[n] = nullptr;
    probes().fill(nullptr);
  }

  // The engine, made on first use after the archives have been written.
  TDoEvent& engine() {
    if (!ev) {
      openArchives();
      ev = std::make_unique<TDoEvent>(&info);
    }
    return *ev;
  }
  // Writes the archives that have entries and opens them in the record; again before every
  // run, so entries added after the engine was made are found.
  void openArchives() {
    const std::pair<testkit::NafWriter*, TNAF**> all[] = {{&aux, &info.AuxArchive},
                                                          {&standCG, &info.StandCGArchive},
                                                          {&basicCG, &info.BasicCGArchive},
                                                          {&cg, &info.CGArchive},
                                                          {&scenario, &info.ScenarioArchive}};
    int n = 0;
    for (const auto& [writer, slot] : all) {
      if (writer->size() == 0) continue;
      const std::string path = dir.file("A" + std::to_string(n++) + "_" + std::to_string(archives.size()) + ".NAF");
      writer->write(path);
      archives.push_back(std::make_unique<TNAF>(path));
      *slot = archives.back().get();
    }
  }

  uint8_t run(const std::string& name, int32_t resume = 0, bool saveScreen = false, uint8_t mode = 0) {
    TDoEvent& e = engine();
    openArchives();
    return e.RunEvent(name, saveScreen, 0, resume, mode);
  }
  // The script in the Aux archive under `name`, then run.
  uint8_t runScript(const ScriptAssembler& a, const std::string& name = "EvTest") {
    aux.add(name, "EVT", a.finish());
    return run(name);
  }

  // Lends probe opcode kProbeOps[i] to f for the rest of the test.
  void probe(size_t i, Probe f) {
    probes()[i] = std::move(f);
    static constexpr std::array<TOpHandler, 4> trampolines{
        [](TDoEvent& e) { return probes()[0](e); }, [](TDoEvent& e) { return probes()[1](e); },
        [](TDoEvent& e) { return probes()[2](e); }, [](TDoEvent& e) { return probes()[3](e); }};
    OpTable()[kProbeOps[i]] = trampolines[i];
  }
  static std::array<Probe, 4>& probes() {
    static std::array<Probe, 4> p;
    return p;
  }

  TColor backAt(int32_t x, int32_t y) const { return back->GetPixelColor(x, y); }
  TColor windowAt(int32_t x, int32_t y) {
    PixelView s = h.app().surface();
    const uint8_t* p = s.row(y) + 3 * x;
    return Rgb(p[2], p[1], p[0]);
  }
  uint64_t now() { return h.now(); }

  testkit::HeadlessApp h;
  Window window;
  testkit::TempDir dir{"script"};
  std::unique_ptr<TBitmapX> back, winBack, winMask;
  std::vector<int32_t> scriptVars, storyVars;
  std::vector<std::string> stringVars;
  TDoEventInfo info;
  testkit::NafWriter aux, standCG, basicCG, cg, scenario;
  std::vector<std::unique_ptr<TNAF>> archives;
  std::unique_ptr<TDoEvent> ev;
};

}  // namespace kiro::scripttest
