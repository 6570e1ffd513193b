// The menu loops: idle passes (pump and hit test) with the headless pump, highlight changes
// (the old item drawn normal, the new one highlighted, each repainted through a paint handler
// that copies the back buffer onto the window), and the slot menu's set-up (34 labels and the
// cross-fade frames; the headless clock makes the waits free).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "platform/Platform.h"
#include "presentation/FontEx.h"
#include "presentation/MenuUtility.h"
#include "presentation/ZQGraphicBM.h"
#include "testkit/Files.h"
#include "testkit/FontWriter.h"
#include "testkit/HeadlessApp.h"

namespace {

using kiro::TBitmapX;
using kiro::TBtnMenu;
using kiro::TRect;

const kiro::JpText kEpisode("話");

struct Window : kiro::testkit::InputHandler {
  void paint() override {
    kiro::PixelView s = kiro::Application::instance().surface();
    for (int32_t y = 0; y < 480; ++y) std::copy_n(back->GetRow(y), 640 * 3, s.row(y));
  }
  TBitmapX* back = nullptr;
};

struct Env {
  Env() : back(TBitmapX::CreateSize(640, 480, 0x203040)) {
    app.setHandler(&window);
    window.back = back.get();
  }
  kiro::testkit::HeadlessApp app;
  Window window;
  std::unique_ptr<TBitmapX> back;
};

// The title menu's shape: a full-width panel and a sheet, here with all 24 items, the pointer
// over the last one, so every pass scans the whole list.
TBtnMenu Buttons() {
  TBtnMenu m;
  m.SourceKind = kiro::kMenuLentBitmaps;
  m.LastItem = 23;
  for (int32_t i = 0; i < 24; ++i) {
    m.ItemRect[i] = kiro::RectLTWH(20 + 300 * (i / 12), 10 + 38 * (i % 12), 280, 36);
    m.Enabled[i] = true;
    m.ItemResult[i] = i;
  }
  m.Panel = TBitmapX::CreateSize(640, 470, 0x405060);
  m.Sheet = TBitmapX::CreateSize(4 * 280, 24 * 36, 0x8090A0);
  return m;
}

void MenuIdlePass(benchmark::State& state) {
  Env e;
  TBtnMenu m = Buttons();
  m.TimeLimit = 2000;
  m.TickInterval = 1000000;
  m.DrawTimeBar = true;
  e.app.backend().moveAt(0, 330, 460);
  uint64_t passes = 0;
  for (auto _ : state) {
    // A pass rests until something happens: the pointer stirs over the last item every
    // virtual millisecond, so that there is one pass a millisecond.
    const uint64_t t0 = e.app.now();
    for (uint64_t k = 1; k < 2000; ++k) e.app.backend().moveAt(t0 + k, 330 + static_cast<int32_t>(k % 2), 460);
    const uint64_t before = e.app.app().pumpCount();
    kiro::RunButtonMenu(*e.back, 0, 0, m, e.app.app(), 0, -1);
    passes += e.app.app().pumpCount() - before;
  }
  state.SetItemsProcessed(static_cast<int64_t>(passes));
}
BENCHMARK(MenuIdlePass)->Unit(benchmark::kMillisecond);

// 100 changes: the pointer moves to the other of two items on every pass.
void MenuHighlight100Changes(benchmark::State& state) {
  Env e;
  TBtnMenu m = Buttons();
  m.TimeLimit = 100;
  m.TickInterval = 1000000;
  m.DrawTimeBar = true;
  for (auto _ : state) {
    const uint64_t t0 = e.app.now();
    for (int32_t k = 0; k < 100; ++k) e.app.backend().moveAt(t0 + static_cast<uint64_t>(k), 160, k % 2 ? 30 : 68);
    kiro::RunButtonMenu(*e.back, 0, 0, m, e.app.app(), 0, -1);
  }
}
BENCHMARK(MenuHighlight100Changes)->Unit(benchmark::kMillisecond);

// Glyphs with about a quarter of their pixels inked, in strokes, like real ones.
std::vector<uint8_t> DenseFont() {
  return kiro::testkit::WriteFont([](uint32_t code, bool wide, kiro::testkit::GlyphRows& rows) {
    std::mt19937 rng(code);
    const uint32_t mask = wide ? 0xFFFFFFu : 0xFFFu;
    for (int y = 1; y < 23; ++y) {
      if (rng() % 3 == 0) rows[static_cast<size_t>(y)] = (0x7FFu << (rng() % 8)) & mask;
      rows[static_cast<size_t>(y)] |= (1u << (rng() % (wide ? 22 : 11))) * 3;
    }
  });
}

// The load menu: 34 slot labels drawn, the screen cross-faded onto the window; the menu then
// ends on its first pass (the quit flag).
void MenuSlotSetUp(benchmark::State& state) {
  Env e;
  kiro::testkit::TempDir dir("menu_bench");
  kiro::TFONT24 font(dir.write("FONT", DenseFont()), nullptr, "", "");
  kiro::TWBMenu m = kiro::LoadMenu;
  for (int32_t i = 0; i < 34; ++i) m.Labels[i] = "ADV-03/03/05 " + std::to_string(i % 24) + ":07:04=4" + kEpisode.str();
  kiro::GameFlags->SetOn(kiro::gf::Quit);
  for (auto _ : state) kiro::RunSlotMenu(*e.back, 0, 0, m, font, e.app.app(), -1);
}
BENCHMARK(MenuSlotSetUp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
