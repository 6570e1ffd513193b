// The font: plain and haloed glyphs, a three-page message typed out at once under Finish, and
// the 34 slot labels of the save menu. The plain glyph path must not allocate.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>

#include "core/CommonEx.h"
#include "core/Messages.h"
#include "platform/Canvas.h"
#include "presentation/FontEx.h"
#include "testkit/Files.h"
#include "testkit/FontWriter.h"
#include "testkit/HeadlessApp.h"

namespace {

std::atomic<uint64_t> gAllocations{0};

}  // namespace

// Every allocation of the program is counted. The compiler cannot see that these replace the
// standard ones and would warn about malloc and delete meeting.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using kiro::TColor;
using kiro::TFONT24;
using kiro::TRect;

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

struct Env {
  Env() {
    kiro::testkit::TempDir dir("font_bench");
    font = std::make_unique<TFONT24>(dir.write("FONT", DenseFont()), nullptr, "", "");
    app.setHandler(&handler);
  }
  // Answers page waits at once, as a reader who clicks straight away.
  struct Handler : kiro::testkit::InputHandler {
    intptr_t message(uint32_t msg, intptr_t, intptr_t) override {
      if (msg == kiro::UM_TEXT_PAGE_WAIT) kiro::GameFlags->SetOn(kiro::gf::PageWaitDone);
      return 0;
    }
  } handler;
  kiro::testkit::HeadlessApp app;
  std::unique_ptr<TFONT24> font;
};

Env& env() {
  static Env e;
  return e;
}

struct Picture {
  Picture(int32_t w, int32_t h) : bm(kiro::TBitmapX::CreateSize(w, h, 0x203040)), target(bm->View()), canvas(target) {}
  std::unique_ptr<kiro::TBitmapX> bm;
  kiro::ViewTarget target;
  kiro::Canvas canvas;
};

// A code of the kanji ranges, the n-th.
int32_t Kanji(int n) { return 0x889F + (n % 90); }

void append(std::string& s, int32_t code) {
  s.push_back(static_cast<char>(code >> 8));
  s.push_back(static_cast<char>(code));
}

void FontPlainGlyphs(benchmark::State& state) {
  TFONT24& f = *env().font;
  Picture p(640, 480);
  int i = 0;
  const uint64_t before = gAllocations;
  for (auto _ : state) {
    f.DrawWideGlyph(p.canvas, Kanji(i), (i * 24) % 624, (i / 26 * 24) % 456, 0xFFFFFF);
    ++i;
  }
  const uint64_t allocations = gAllocations - before;
  state.counters["allocations"] = static_cast<double>(allocations);
  if (allocations != 0) state.SkipWithError("the plain glyph path allocates");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FontPlainGlyphs);

void FontHaloGlyphs(benchmark::State& state) {
  TFONT24& f = *env().font;
  Picture p(640, 480);
  f.HaloMode = 2;
  int i = 0;
  for (auto _ : state) {
    f.DrawWideGlyphHalo(p.canvas, Kanji(i), (i * 24) % 624, (i / 26 * 24) % 456, 0xFFFFFF);
    ++i;
  }
  f.HaloMode = 0;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FontHaloGlyphs);

// The message window's text layer and text area; three full pages typed by the script engine's
// way, then completed at once.
void FontFinishThreePageHalo(benchmark::State& state) {
  TFONT24& f = *env().font;
  Picture band(640, 136);
  std::string text;
  for (int i = 0; i < 3 * 5 * 23; ++i) {
    if (i % 40 == 17) text += "OK";
    append(text, Kanji(i));
  }
  kiro::Application* wnd = &env().app.app();
  for (auto _ : state) {
    f.BeginHaloText(band.canvas, TRect{16, 9, 568, 130}, text, 0xFFFFFF, false, 2, 40, wnd, 1, nullptr);
    f.Finish();
  }
}
BENCHMARK(FontFinishThreePageHalo)->Unit(benchmark::kMillisecond);

// The save menu: 34 labels of a slot number, a date and a chapter title, drawn at once.
void FontDrawText34Labels(benchmark::State& state) {
  TFONT24& f = *env().font;
  Picture screen(640, 480);
  std::vector<std::string> labels;
  for (int i = 0; i < 34; ++i) {
    std::string s = "No." + std::to_string(10 + i) + " 2003/07/" + std::to_string(10 + i % 20) + " ";
    for (int k = 0; k < 10; ++k) append(s, Kanji(i * 7 + k));
    labels.push_back(s);
  }
  for (auto _ : state) {
    for (int i = 0; i < 34; ++i)
      f.DrawText(screen.canvas, TRect{20 + 300 * (i % 2), 10 + 26 * (i / 2), 320 + 300 * (i % 2), 40 + 26 * (i / 2)},
                 labels[static_cast<size_t>(i)], 0xFFFFFF, true, 0, nullptr, 0, nullptr);
  }
}
BENCHMARK(FontDrawText34Labels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
