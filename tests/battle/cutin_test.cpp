// Attack cut-ins: the scripts read into the frame tables, the large and the small playback as
// they show on the back buffer, sound and take time, and what missing or broken data does.
#include <climits>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "battle_fixture.h"
#include "core/ArciveFileEx.h"
#include "core/CommonEx.h"
#include "sound/DDSDPCM.h"
#include "sound/ddsd.h"
#include "testkit/NafWriter.h"
#include "testkit/QdaWriter.h"
#include "testkit/WavWriter.h"
#include "testkit/ZqcWriter.h"

namespace kiro::battletest {
namespace {

constexpr int32_t kNone = kCutInNone;
constexpr int32_t kTitleWeapon = 70;  // a name of four characters
constexpr int32_t kWeapon = kTitleWeapon;

// ---------------------------------------------------------------------------------------------
// Attack scripts

struct Layer {
  TPoint at;
  TRect src;
};
struct Frame {
  int32_t delay = 100;
  std::array<int32_t, 3> sounds{};
  std::map<int, Layer> layers;   // sprite layers 0..15
  std::map<int, Layer> effects;  // effect layers 0..3
  int32_t ux = 0, uy = 0, cell = kNone, ulayer = 10;
};

void Put(std::vector<uint8_t>& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void PutLayer(std::vector<uint8_t>& b, const std::map<int, Layer>& m, int i) {
  auto it = m.find(i);
  if (it == m.end()) return Put(b, kNone);
  for (int32_t v : {it->second.at.X, it->second.at.Y, it->second.src.Left, it->second.src.Top,
                    it->second.src.Right, it->second.src.Bottom})
    Put(b, v);
}
std::vector<uint8_t> FrameBytes(const Frame& f) {
  std::vector<uint8_t> b;
  Put(b, 0);
  Put(b, f.delay);
  for (int32_t s : f.sounds) Put(b, s);
  for (int i = 0; i < 16; ++i) PutLayer(b, f.layers, i);
  for (int i = 0; i < 4; ++i) PutLayer(b, f.effects, i);
  for (int32_t v : {f.ux, f.uy, f.cell, f.ulayer, 12345}) Put(b, v);
  return b;
}
std::vector<uint8_t> Script(const std::string& sheet, const std::vector<Frame>& frames, bool end = true) {
  std::vector<uint8_t> b(96, 0xEE);
  for (size_t i = 0; i < 20; ++i) b[8 + i] = i < sheet.size() ? static_cast<uint8_t>(sheet[i]) : 0;
  for (const Frame& f : frames) {
    std::vector<uint8_t> r = FrameBytes(f);
    b.insert(b.end(), r.begin(), r.end());
  }
  if (end) Put(b, -1);
  return b;
}

// ---------------------------------------------------------------------------------------------
// Pictures whose regions have distinct colours

TColor Rgb(int r, int g, int b) { return static_cast<TColor>(r | g << 8 | b << 16); }

std::vector<uint8_t> Picture(int32_t w, int32_t h, const std::function<TColor(int, int)>& colour,
                             std::optional<uint8_t> alpha = std::nullopt) {
  testkit::ZqcImage img;
  img.width = w;
  img.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TColor c = colour(x, y);
      img.bgr.push_back(static_cast<uint8_t>(c >> 16));
      img.bgr.push_back(static_cast<uint8_t>(c >> 8));
      img.bgr.push_back(static_cast<uint8_t>(c));
    }
  if (alpha) img.alpha.assign(static_cast<size_t>(w) * static_cast<size_t>(h), *alpha);
  return testkit::WriteZqc(img);
}
bool In(int x, int y, int l, int t, int w, int h) { return x >= l && y >= t && x < l + w && y < t + h; }

const TColor kRed = Rgb(255, 0, 0);
const TColor kYellow = Rgb(255, 255, 0);
const TColor kBombBlue = Rgb(0, 0, 40);
const TColor kBombGreen = Rgb(0, 200, 0);
const TColor kNearBase = Rgb(9, 99, 199), kFarBase = Rgb(199, 9, 99);
const TColor kNearBase2 = Rgb(33, 66, 99), kFarBase2 = Rgb(99, 66, 33);
const TColor kGrey = Rgb(100, 100, 100), kHalfGrey = Rgb(50, 50, 50);
TColor CellColour(int x, int y) { return Rgb(x * 20, y * 20, 128); }
TColor UnitColour(int cell) { return Rgb(10 + cell * 5, 220, 30); }
TColor GlyphColour(int k) { return Rgb(200, 10 + 40 * k, 240); }
TColor Half(TColor c) { return Rgb((c & 255) >> 1, (c >> 8 & 255) >> 1, (c >> 16 & 255) >> 1); }
TColor AddBlue(TColor c, int v) { return Rgb(c & 255, c >> 8 & 255, std::min(255, int(c >> 16 & 255) + v)); }
TColor Blend(TColor a, TColor b) {
  auto ch = [&](int s) { return int(a >> s & 255) / 2 + int(b >> s & 255) / 2; };
  return Rgb(ch(0), ch(8), ch(16));
}

// Sound entries: entry i has 10 (i + 1) frames, so a channel's buffer tells which one it holds.
// Enough of them for the small cut-in's last sound, 132.
constexpr int kSoundEntries = 140;
uint32_t EntryBytes(int i) { return 40u * static_cast<uint32_t>(i + 1); }

// Every repaint of the main window: when, what the back buffer showed, and which entry each of
// the effect channels 1..3 was sounding (-1 none).
struct Shot {
  uint64_t at;
  std::unique_ptr<TBitmapX> screen;
  std::array<int, 4> sounding;
};

class Recorder : public testkit::InputHandler {
 public:
  std::function<void()> onPaint;
  void paint() override {
    if (onPaint) onPaint();
  }
};

class CutInTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    testkit::QdaWriter se(false);
    for (int i = 0; i < kSoundEntries; ++i)
      se.add("se" + std::to_string(i) + ".wav", testkit::MakeWav({}, testkit::RampPattern(10 * (i + 1))));
    se.write(dir.file("DATA/SE.QDA"));

    parts.add("NearBase", "ZQA", Picture(624, 4, [](int, int) { return kNearBase; }, 255));
    parts.add("FarBase", "ZQA", Picture(624, 4, [](int, int) { return kFarBase; }, 255));
    parts.add("NearBase2", "ZQA", Picture(312, 4, [](int, int) { return kNearBase2; }, 255));
    parts.add("FarBase2", "ZQA", Picture(312, 4, [](int, int) { return kFarBase2; }, 255));
    const std::string tag = WeaponOf(kTitleWeapon)->TitleTag;
    // The finished glyphs are solid; the strips that fly in are keyed but for a 4-pixel dot.
    parts.add(tag, "ZQC", Picture(240, 60, [](int x, int) { return GlyphColour(x / 60); }));
    int size = 90;
    for (const char* s : {"a", "b", "c"}) {
      parts.add(tag + s, "ZQC", Picture(4 * size, size, [](int x, int y) {
        return x % 2 == 0 && y < 2 ? Rgb(1, 2, 3) : ColorKey;
      }));
      size = size == 90 ? 120 : 240;
    }
    dots.add("MiniBomb", "ZQA", Picture(600, 100, [](int x, int y) {
      if (In(x, y, 0, 0, 16, 16)) return kBombBlue;
      if (In(x, y, 528, 48, 16, 16)) return kBombGreen;
      return ColorKey;
    }, 255));
    dots.add("SHEET1", "ZQC", Picture(64, 64, [](int x, int y) {
      if (In(x, y, 0, 0, 10, 10)) return kRed;
      if (In(x, y, 10, 0, 10, 10)) return kYellow;
      return ColorKey;
    }));

    back = TBitmapX::CreateSize(640, 480, kGrey);
    battle->MapPicture = TBitmapX::CreateSize(480, 384, 0);
    for (int y = 1; y <= 8; ++y)
      for (int x = 1; x <= 10; ++x)
        battle->MapPicture->FillRect(RectLTWH((x - 1) * 48, (y - 1) * 48, 48, 48), CellColour(x, y));
    TStatRow row{5, 100, 22, 23, 16, 12, 10, 0};
    place(0, 0, 2, 2, row);
    TBattleUnit& d = place(8, 8, 3, 2, row);
    d.SpriteSlot = 0;
    battle->SpriteCache[0].Class = 8;
    battle->SpriteCache[0].Sheet = TBitmapX::CreateSize(8 * 48, 4 * 64, 0);
    for (int c = 0; c < 32; ++c)
      battle->SpriteCache[0].Sheet->FillRect(RectLTWH(c / 4 * 48, c % 4 * 64, 48, 64), UnitColour(c));

    rec.onPaint = [this] {
      Shot s{h.now(), back->CopyRegion(back->BoundsRect()), {}};
      for (int c = 1; c <= 3; ++c) s.sounding[static_cast<size_t>(c)] = sounding(c);
      shots.push_back(std::move(s));
    };
    h.setHandler(&rec);
  }
  void TearDown() override {
    battle->View.reset();
    BattlePartsArchive = nullptr;
    DotArchive = nullptr;
    BattleTest::TearDown();
  }

  // Writes the archives (nothing of one that is not wanted) and makes the view anew over them.
  void open(bool withArchives = true, bool withSound = true) {
    if (withArchives) {
      parts.write(dir.file("parts.naf"));
      dots.write(dir.file("dots.naf"));
      partsNaf = std::make_unique<TNAF>(dir.file("parts.naf"));
      dotsNaf = std::make_unique<TNAF>(dir.file("dots.naf"));
    }
    BattlePartsArchive = withArchives ? partsNaf.get() : nullptr;
    DotArchive = withArchives ? dotsNaf.get() : nullptr;
    battle->View = std::make_unique<TBattleView>(*battle);
    view().BackBuffer = back.get();
    view().Form = &h.app();
    view().SoundCtrl = withSound ? &ctrl : nullptr;
  }

  int sounding(int channel) {
    TDDSDChannel* ch = ctrl.ChannelOf(channel);
    const TDDSDWaveData* w = ctrl.Waves[static_cast<size_t>(channel)];
    if (!ch || !w || (ch->GetStatus() & 1) == 0) return -1;
    for (int i = 0; i < kSoundEntries; ++i)
      if (w->BufferBytes == EntryBytes(i)) return i;
    return -2;
  }
  // One attack by the hero on the enemy beside it, certain to hit; the virtual time it took.
  uint64_t attack(bool small, int32_t weapon = kWeapon) {
    shots.clear();
    const uint64_t t0 = h.now();
    view().RunAttack(0, 8, weapon, small, true);
    start = t0;
    return h.now() - t0;
  }
  // What stopping a sounding channel costs on the virtual clock (the stop takes effect before
  // it returns).
  uint64_t stopTime() {
    EXPECT_TRUE(PlaySEByIndex(&ctrl, view().SEArchivePath, 6, 0, false, true));
    const uint64_t t0 = h.now();
    StopSound(&ctrl, 6);
    return h.now() - t0;
  }
  TColor px(const Shot& s, int x, int y) const { return s.screen->GetPixelColor(x, y); }

  testkit::NafWriter parts, dots;
  std::unique_ptr<TNAF> partsNaf, dotsNaf;
  // The component as the main window sets it up: nothing logged, raised or halted.
  struct Quiet {
    explicit Quiet(TDDSD& d) {
      d.DebugOption = 0;
      d.StickyFocus = false;
      d.Loaded();
    }
  };
  TDDSD dd{&h.app()};
  Quiet quiet{dd};
  TDDSDCtrl ctrl{&h.app(), &dd, true, "", 44100, true, 16, 88200};
  std::unique_ptr<TBitmapX> back;
  Recorder rec;
  std::vector<Shot> shots;
  uint64_t start = 0;
};

// The script both playback tests play: a first frame with a sprite and a sound, a full frame,
// a plain one, and a frame of sound only, which ends it.
std::vector<Frame> PlaybackFrames() {
  Frame f0;
  f0.sounds = {3, 0, 0};
  f0.layers[5] = {{10, 20}, {0, 0, 10, 10}};
  Frame f1;
  f1.sounds = {0, kNone, 2};
  f1.layers[0] = {{0, 0}, {10, 0, 20, 10}};
  f1.layers[1] = {{301, -3}, {0, 0, 10, 10}};
  f1.effects[0] = {{100, 50}, {0, 0, 16, 16}};
  f1.effects[2] = {{400, 300}, {528, 48, 544, 64}};
  f1.ux = 300;
  f1.uy = 100;
  f1.cell = 5;
  f1.ulayer = 10;
  Frame f2;
  f2.delay = 30;
  f2.layers[7] = {{500, 200}, {0, 0, 10, 10}};
  Frame f3;
  f3.delay = 60;
  f3.sounds = {4, 0, 0};
  return {f0, f1, f2, f3};
}

// ---------------------------------------------------------------------------------------------

TEST_F(CutInTest, LargeCutInPlaysToTheEnd) {
  for (int v = 0; v < 3; ++v) parts.add("BBB070-" + std::to_string(v), "DAT", Script("SHEET1", PlaybackFrames()));
  open();
  // The playback does not end early for a click: it waits on plain timers.
  h.backend().clickAt(h.now() + 1500, MouseButton::Left, 200, 200);
  const uint64_t took = attack(false);

  // Frame 0: the sound, its 1200 ms; the title: 9 steps of 37 ms and 200 ms; frames 1 and 2 by
  // their delays; the empty frame 3 and its 500 ms. Each wait ends in the millisecond after
  // its deadline.
  const uint64_t expected = 1200 + 9 * 37 + 200 + 100 + 30 + 500;
  EXPECT_GE(took, expected);
  EXPECT_LE(took, expected + 16);
  // Shown: frame 0, nine title steps, frames 1, 2, 3.
  ASSERT_EQ(shots.size(), 13u);

  const Shot& f0 = shots[0];
  EXPECT_EQ(px(f0, 10, 20), kRed) << "layer 5 doubled";
  EXPECT_EQ(px(f0, 29, 39), kRed);
  EXPECT_EQ(px(f0, 30, 40), kHalfGrey) << "the map view at half brightness";
  EXPECT_EQ(px(f0, 5, 250), CellColour(3, 2)) << "the enemy's ground on the left";
  EXPECT_EQ(px(f0, 311, 279), CellColour(3, 2));
  EXPECT_EQ(px(f0, 312, 250), CellColour(2, 2)) << "the hero's ground on the right";
  EXPECT_EQ(px(f0, 623, 279), CellColour(2, 2));
  EXPECT_EQ(px(f0, 300, 244), kNearBase);
  EXPECT_EQ(px(f0, 300, 247), kNearBase);
  EXPECT_EQ(px(f0, 630, 250), kGrey) << "outside the map view";
  EXPECT_EQ(f0.sounding[2], 2) << "one set slot: its sound on channel 2";
  EXPECT_EQ(f0.sounding[1], -1);
  EXPECT_GE(f0.at - start, 1200u) << "the frame-0 sound is waited before the frame is shown";
  EXPECT_LE(shots[1].at - f0.at, 1u) << "the title follows at once";

  // The title: steps 37 ms apart; the finished glyphs' left edges at 192, 252, 312, 372, top 45.
  for (size_t i = 2; i < 10; ++i) {
    EXPECT_GE(shots[i].at - shots[i - 1].at, 37u);
    EXPECT_LE(shots[i].at - shots[i - 1].at, 38u);
  }
  const Shot& title = shots[9];
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(px(title, 192 + 60 * k, 45), GlyphColour(k));
    EXPECT_EQ(px(title, 192 + 60 * k + 59, 104), GlyphColour(k));
  }
  EXPECT_EQ(px(title, 191, 45), kHalfGrey) << "left of the first glyph";
  EXPECT_EQ(px(title, 192, 44), kHalfGrey);
  EXPECT_EQ(px(shots[1], 192, 45), kHalfGrey) << "glyph 0 reaches its place at step 5";
  EXPECT_EQ(px(shots[6], 192, 45), GlyphColour(0));
  EXPECT_EQ(px(shots[6], 252, 45), kHalfGrey);

  const Shot& f1 = shots[10];
  EXPECT_GE(f1.at - title.at, 37u + 200u);
  EXPECT_EQ(px(f1, 192, 45), kHalfGrey) << "the title does not stay under the frames";
  EXPECT_EQ(px(f1, 0, 0), Blend(kHalfGrey, kYellow)) << "layer 0 at half";
  EXPECT_EQ(px(f1, 19, 19), Blend(kHalfGrey, kYellow));
  EXPECT_EQ(px(f1, 301, 0), kRed) << "layer 1 from y -3";
  EXPECT_EQ(px(f1, 320, 16), kRed);
  EXPECT_EQ(px(f1, 100, 50), AddBlue(kHalfGrey, 40)) << "effect 0 added";
  EXPECT_EQ(px(f1, 131, 81), AddBlue(kHalfGrey, 40));
  EXPECT_EQ(px(f1, 132, 82), kHalfGrey);
  EXPECT_EQ(px(f1, 400, 300), kBombGreen) << "effect 2 from (528, 48) by its alpha";
  EXPECT_EQ(px(f1, 431, 331), kBombGreen);
  EXPECT_EQ(px(f1, 300, 100), UnitColour(5)) << "the defender's cell 5, doubled";
  EXPECT_EQ(px(f1, 395, 227), UnitColour(5));
  EXPECT_EQ(px(f1, 396, 228), kHalfGrey);
  EXPECT_EQ(px(f1, 10, 20), kHalfGrey) << "frame 0's sprite is gone";
  EXPECT_EQ(f1.sounding[2], -1) << "stopped by its slot";
  EXPECT_EQ(f1.sounding[3], 1) << "slot 2 plays entry 1 on channel 3";

  const Shot& f2 = shots[11];
  // (f1 stops channel 2, which takes time of its own inside the frame's 100 ms.)
  // (The title's last step is shown before its 37 ms.)
  EXPECT_GE(f2.at - title.at, 37u + 200u + 100u);
  EXPECT_LE(f2.at - title.at, 37u + 200u + 100u + 4u);
  EXPECT_EQ(px(f2, 500, 200), kRed);
  EXPECT_EQ(px(f2, 519, 219), kRed);
  EXPECT_EQ(px(f2, 300, 100), kHalfGrey);

  // The frame of sound only: played and shown, then the end.
  const Shot& f3 = shots[12];
  EXPECT_GE(f3.at - f2.at, 30u);
  EXPECT_EQ(px(f3, 500, 200), kHalfGrey);
  EXPECT_EQ(px(f3, 5, 250), CellColour(3, 2));
  EXPECT_EQ(f3.sounding[1], 3);
  EXPECT_GE(h.now() - f3.at, 500u);
  // The large cut-in leaves its last sounds playing.
  EXPECT_EQ(sounding(1), 3);
  EXPECT_EQ(sounding(3), 1);
  EXPECT_EQ(view().Sheet, nullptr);
  EXPECT_EQ(view().Background, nullptr);
  EXPECT_EQ(view().Composite, nullptr);
  EXPECT_GE(view().LastDamage, 1) << "the outcome is applied after the cut-in";
}

TEST_F(CutInTest, SmallCutInPlaysToTheEnd) {
  for (int v = 0; v < 3; ++v) parts.add("BBB070-" + std::to_string(v), "DAT", Script("SHEET1", PlaybackFrames()));
  battle->Units[8].X = 5;  // two cells away: the ranged overlay
  open();
  const uint64_t stop = stopTime();
  const uint64_t took = attack(true);
  // Frames 1 and 2 at a quarter of their delays (100 and 30: 25 and 7), frame 3's 100 ms, and
  // the stop of the two channels still sounding; no frame 0, no title.
  EXPECT_GE(took, 25u + 7u + 100u + 2 * stop);
  EXPECT_LE(took, 25u + 7u + 100u + 2 * stop + 6u);
  ASSERT_EQ(shots.size(), 3u);

  const Shot& f1 = shots[0];
  EXPECT_EQ(px(f1, 159, 95), kGrey) << "the map view as it was around the window";
  EXPECT_EQ(px(f1, 160, 96), Blend(Half(CellColour(5, 2)), kYellow)) << "layer 0 at its own size";
  EXPECT_EQ(px(f1, 169, 105), Blend(Half(CellColour(5, 2)), kYellow));
  EXPECT_EQ(px(f1, 170, 106), Half(CellColour(5, 2))) << "the enemy's ground, halved, on the left";
  EXPECT_EQ(px(f1, 315, 287), Half(CellColour(5, 2)));
  EXPECT_EQ(px(f1, 316, 250), Half(CellColour(2, 2))) << "the hero's ground on the right";
  EXPECT_EQ(px(f1, 471, 287), Half(CellColour(2, 2)));
  EXPECT_EQ(px(f1, 300, 218), kFarBase2) << "ranged: the far overlay at y 122";
  EXPECT_EQ(px(f1, 300, 221), kFarBase2);
  EXPECT_EQ(px(f1, 310, 96), kRed) << "(301, -3) becomes (150, -1)";
  EXPECT_EQ(px(f1, 319, 104), kRed);
  EXPECT_EQ(px(f1, 319, 105), Half(CellColour(2, 2)));
  EXPECT_EQ(px(f1, 210, 121), AddBlue(Half(CellColour(5, 2)), 40)) << "effect 0 at (50, 25)";
  EXPECT_EQ(px(f1, 225, 136), AddBlue(Half(CellColour(5, 2)), 40));
  EXPECT_EQ(px(f1, 360, 246), kBombGreen) << "effect 2 at (200, 150)";
  EXPECT_EQ(px(f1, 310, 146), UnitColour(5)) << "the defender at (150, 50), its own size";
  EXPECT_EQ(px(f1, 357, 209), UnitColour(5));
  EXPECT_EQ(px(f1, 358, 210), Half(CellColour(2, 2)));
  EXPECT_EQ(px(f1, 475, 200), Rgb(25, 25, 25)) << "the shadow: 8 pixels at 25 %";
  EXPECT_EQ(px(f1, 300, 290), Rgb(25, 25, 25));
  EXPECT_EQ(px(f1, 481, 200), kGrey);
  EXPECT_EQ(px(f1, 165, 290), kGrey) << "the shadow starts 8 pixels in";
  EXPECT_EQ(f1.sounding[2], -1) << "frame 0 is not played, its sound neither";
  EXPECT_EQ(f1.sounding[3], 1);

  EXPECT_EQ(px(shots[1], 410, 196), kRed) << "layer 7 at (250, 100)";
  EXPECT_GE(shots[1].at - f1.at, 25u);
  EXPECT_LE(shots[1].at - f1.at, 26u);
  EXPECT_GE(shots[2].at - shots[1].at, 7u);
  EXPECT_LE(shots[2].at - shots[1].at, 8u);
  EXPECT_EQ(shots[2].sounding[1], 3);
  // The small cut-in stops every effect channel, and the map view stays as the last frame left it.
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(sounding(c), -1) << c;
  EXPECT_EQ(view().SavedScreen, nullptr);
  EXPECT_EQ(back->GetPixelColor(170, 106), Half(CellColour(5, 2)));
}

// Frame 0's sound goes on the channel after the set slots, the stop mark counting as set; a
// value beyond 2943 is never chosen, and only stop marks play nothing. With effects switched
// off nothing plays and the 1200 ms are not waited.
TEST_F(CutInTest, FirstFrameSound) {
  struct Case {
    std::array<int32_t, 3> sounds;
    bool effectsOff;
    int channel;  // where it plays; 0 nothing
    int entry;
  };
  const Case cases[] = {
      {{0, 0, 4}, false, 2, 3},
      {{kNone, 3, 0}, false, 3, 2},
      {{kNone, 3, 2944}, false, 4, 2},
      {{2, 3, 4}, false, 4, -1},
      {{kNone, kNone, 1}, false, 0, 0},
      {{0, 1, 0}, false, 0, 0},
      {{2, 0, 0}, true, 0, 0},
  };
  open();
  for (int i = 0; i < 7; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    ctrl.StopAll();
    GameFlags->SetValue(gf::EffectsOff, c.effectsOff);
    view().ResetFrames();
    for (size_t s = 0; s < 3; ++s) view().FrameSound[s][0] = c.sounds[s];
    view().Background = TBitmapX::CreateSize(624, 384, 0xFFFFFF);
    view().Composite = TBitmapX::CreateSize(624, 384, 0xFFFFFF);
    const uint64_t t0 = h.now();
    EXPECT_EQ(view().DrawFrameLarge(0), kNone) << "no picture in the frame";
    const uint64_t took = h.now() - t0;
    for (int ch = 1; ch <= 4; ++ch) {
      const int s = sounding(ch);
      if (ch != c.channel) {
        EXPECT_EQ(s, -1) << ch;
      } else if (c.entry >= 0) {
        EXPECT_EQ(s, c.entry);
      } else {
        EXPECT_GE(s, 1) << "one of entries 1, 2, 3";
      }
    }
    if (c.channel) {
      EXPECT_GE(took, 1200u);
    } else {
      EXPECT_LT(took, 5u);
    }
  }
  GameFlags->SetValue(gf::EffectsOff, false);
}

// The sounds of the later frames, on the slot's own channel: any value from 2 in the large
// cut-in, 2..132 in the small one; the stop mark stops the channel; the rest leave it alone.
TEST_F(CutInTest, FrameSounds) {
  struct Case {
    int32_t value;
    int large, small;  // entry then sounding on the channel; -1 stopped; 0 the one before
  };
  const Case cases[] = {
      {0, 0, 0}, {1, 0, 0}, {-5, 0, 0}, {2, 1, 1}, {132, 131, 131}, {133, 132, 0}, {134, 133, 0},
      {kNone, -1, -1}, {kNone - 1, 0, 0},  // an entry the archive lacks
  };
  open();
  for (const Case& c : cases) {
    for (bool large : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.value << (large ? " large" : " small"));
      view().ResetFrames();
      view().Background = TBitmapX::CreateSize(large ? 624 : 312, large ? 384 : 192, 0xFFFFFF);
      view().Composite = TBitmapX::CreateSize(large ? 624 : 312, large ? 384 : 192, 0xFFFFFF);
      for (int slot = 0; slot < 3; ++slot) {
        ctrl.StopAll();
        view().FrameSound[static_cast<size_t>(slot)][5] = c.value;
        ASSERT_TRUE(PlaySEByIndex(&ctrl, view().SEArchivePath, slot + 1, 0, false, true));
        large ? view().DrawFrameLarge(5) : view().DrawFrameSmall(5);
        const int want = large ? c.large : c.small;
        EXPECT_EQ(sounding(slot + 1), want) << "slot " << slot;
        view().FrameSound[static_cast<size_t>(slot)][5] = 0;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Reading and picking scripts

TEST_F(CutInTest, ScriptLayout) {
  Frame a;
  a.delay = 70;
  a.sounds = {5, kNone, 1};
  a.layers[0] = {{1, 2}, {3, 4, 5, 6}};
  a.layers[15] = {{-7, 8}, {9, 10, 11, 12}};
  a.effects[3] = {{13, 14}, {15, 16, 17, 18}};
  a.ux = 19;
  a.uy = 20;
  a.cell = 21;
  a.ulayer = 3;
  Frame empty;  // 120 bytes
  empty.delay = 55;
  Frame b;
  b.delay = 33;
  b.layers[7] = {{40, 41}, {42, 43, 44, 45}};
  std::vector<uint8_t> bytes = Script("SHEET1", {a, empty, b});
  ASSERT_EQ(FrameBytes(empty).size(), 120u);
  ASSERT_EQ(bytes.size(), 96u + (120 + 3 * 20) + 120 + (120 + 20) + 4);
  parts.add("BBB001-0", "DAT", bytes);
  open();
  view().Weapon = 1;
  view().Hit = true;
  view().Critical = false;
  view().Defender = 8;
  // Whatever the last script left is reset before a load.
  view().UnitFrame[100] = 3;
  ASSERT_TRUE(view().LoadAttackScript());
  TBattleView& v = view();
  ASSERT_NE(v.Sheet, nullptr);
  EXPECT_EQ(v.Sheet->W(), 64);
  EXPECT_EQ(v.FrameDelay[0], 70);
  EXPECT_EQ(v.FrameSound[0][0], 5);
  EXPECT_EQ(v.FrameSound[1][0], kNone);
  EXPECT_EQ(v.FrameSound[2][0], 1);
  EXPECT_EQ(v.LayerPos[0][0], (TPoint{1, 2}));
  EXPECT_EQ(v.LayerSrc[0][0], (TRect{3, 4, 5, 6}));
  EXPECT_EQ(v.LayerPos[15][0], (TPoint{-7, 8}));
  EXPECT_EQ(v.LayerSrc[15][0], (TRect{9, 10, 11, 12}));
  EXPECT_EQ(v.LayerPos[1][0], (TPoint{kNone, kNone}));
  EXPECT_EQ(v.LayerSrc[1][0], (TRect{0, 0, 1, 1}));
  EXPECT_EQ(v.EffectPos[3][0], (TPoint{13, 14}));
  EXPECT_EQ(v.EffectSrc[3][0], (TRect{15, 16, 17, 18}));
  EXPECT_EQ(v.EffectPos[0][0].X, kNone);
  EXPECT_EQ(v.UnitPos[0], (TPoint{19, 20}));
  EXPECT_EQ(v.UnitFrame[0], 21);
  EXPECT_EQ(v.UnitLayer[0], 3);
  EXPECT_EQ(v.FrameDelay[1], 55);
  EXPECT_EQ(v.UnitFrame[1], kNone);
  EXPECT_EQ(v.FrameDelay[2], 33);
  EXPECT_EQ(v.LayerPos[7][2], (TPoint{40, 41}));
  EXPECT_EQ(v.LayerSrc[7][2], (TRect{42, 43, 44, 45}));
  EXPECT_EQ(v.FrameDelay[3], kNone) << "the end marker";
  EXPECT_EQ(v.FrameDelay[4], 100) << "later frames keep their reset values";
  EXPECT_EQ(v.UnitFrame[100], kNone);
  EXPECT_EQ(v.UnitLayer[100], 10);
}

TEST_F(CutInTest, PickingTheScript) {
  struct Case {
    const char* name;
    bool hit, critical;
    int32_t weapon, defenderClass;
    std::vector<std::string> entries;
    int32_t expectedDelay;  // the chosen script's first delay; 0: none chosen
  };
  // Each entry's first frame lasts 10 + its position in this list of names.
  const std::vector<std::string> all = {"BBB005-0", "BBB005-1", "BBB005-2", "BBB005-3", "BBB005x-0",
                                        "BBB005x-1", "BBB005xa-2", "BBB123-1"};
  auto delayOf = [&](const std::string& n) {
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] == n) return static_cast<int32_t>(10 + i);
    return 0;
  };
  const Case cases[] = {
      {"hit, only variant 1", true, false, 5, 8, {"BBB005-1", "BBB005x-0"}, delayOf("BBB005-1")},
      {"critical takes variant 3", true, true, 5, 8, {"BBB005-0", "BBB005-3"}, delayOf("BBB005-3")},
      {"critical without variant 3", true, true, 5, 8, {"BBB005-2"}, delayOf("BBB005-2")},
      {"variant 3 is not drawn without a critical", true, false, 5, 8, {"BBB005-0", "BBB005-3"}, delayOf("BBB005-0")},
      {"miss, only x-1", false, false, 5, 8, {"BBB005x-1", "BBB005-0"}, delayOf("BBB005x-1")},
      {"miss against class 42", false, false, 5, 42, {"BBB005x-0", "BBB005x-1", "BBB005xa-2"},
       delayOf("BBB005xa-2")},
      {"miss against class 16, no other miss", false, false, 5, 16, {"BBB005xa-2"}, delayOf("BBB005xa-2")},
      {"class 8 does not take xa", false, false, 5, 8, {"BBB005x-0", "BBB005xa-2"}, delayOf("BBB005x-0")},
      {"three digits at least", true, false, 123, 8, {"BBB123-1"}, delayOf("BBB123-1")},
      {"no script: a hit", true, false, 5, 8, {"BBB005x-0", "BBB005x-1"}, 0},
      {"no script: a miss", false, false, 5, 42, {"BBB005-0"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    parts = testkit::NafWriter{};
    for (const std::string& n : c.entries) {
      Frame f;
      f.delay = delayOf(n);
      parts.add(n, "DAT", Script("SHEET1", {f}));
    }
    open();
    battle->Units[8].ClassId = c.defenderClass;
    view().Weapon = c.weapon;
    view().Hit = c.hit;
    view().Critical = c.critical;
    view().Defender = 8;
    for (int round = 0; round < 8; ++round) {
      view().FrameDelay[0] = 999;
      EXPECT_EQ(view().LoadAttackScript(), c.expectedDelay != 0);
      EXPECT_EQ(view().FrameDelay[0], c.expectedDelay ? c.expectedDelay : 100);
      EXPECT_EQ(view().FrameDelay[1], c.expectedDelay ? kNone : 100);
    }
  }
}

// Both variants of a miss come up, the first more often (7 in 13).
TEST_F(CutInTest, MissVariantsAreDrawn) {
  for (int v = 0; v < 2; ++v) {
    Frame f;
    f.delay = 10 + v;
    parts.add("BBB005x-" + std::to_string(v), "DAT", Script("SHEET1", {f}));
  }
  open();
  view().Weapon = 5;
  view().Hit = false;
  view().Defender = 8;
  int first = 0;
  for (int i = 0; i < 1300; ++i) {
    ASSERT_TRUE(view().LoadAttackScript());
    first += view().FrameDelay[0] == 10;
  }
  EXPECT_GT(first, 600);
  EXPECT_LT(first, 800);
}

// ---------------------------------------------------------------------------------------------
// Missing and broken data

TEST_F(CutInTest, MissingPicturesAndArchivesAreQuiet) {
  // No archives, no sound, no map picture: the prepared scene, an empty frame 0, an empty
  // title, and the end at frame 1.
  battle->MapPicture.reset();
  open(false, false);
  uint64_t took = attack(false);
  EXPECT_GE(took, 9u * 37 + 200 + 500);
  EXPECT_LE(took, 9u * 37 + 200 + 500 + 14);
  ASSERT_EQ(shots.size(), 11u) << "frame 0, nine title steps, frame 1";
  EXPECT_EQ(px(shots[0], 300, 100), kHalfGrey);
  EXPECT_EQ(px(shots[0], 300, 250), 0u) << "black ground without a map picture";
  EXPECT_EQ(px(shots[9], 192, 45), kHalfGrey);
  EXPECT_GE(view().LastDamage, 1);

  took = attack(true);
  EXPECT_GE(took, 100u);
  EXPECT_LE(took, 102u);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(px(shots[0], 300, 100), 0u) << "the small window's black scene";
  EXPECT_EQ(px(shots[0], 100, 100), kHalfGrey) << "what the large one left";

  // A missing back buffer shows nothing and takes the same course.
  view().BackBuffer = nullptr;
  took = attack(true);
  EXPECT_GE(took, 100u);
  EXPECT_TRUE(shots.empty());
}

// A sheet the dot archive lacks is empty: its layers draw nothing but count, so the playback
// goes on. A missing sprite sheet of the defender likewise.
TEST_F(CutInTest, MissingSheetsStillCount) {
  Frame f0;
  Frame f1;
  f1.delay = 100;
  f1.layers[3] = {{0, 0}, {0, 0, 10, 10}};
  Frame f2;
  f2.delay = 40;
  f2.cell = 2;
  f2.ulayer = 4;
  parts.add("BBB070-0", "DAT", Script("NOSUCH", {f0, f1, f2}));
  open();
  battle->SpriteCache[0].Sheet.reset();
  const uint64_t took = attack(true);
  EXPECT_GE(took, 25u + 10u + 100u);
  EXPECT_LE(took, 25u + 10u + 100u + 5u);
  ASSERT_EQ(shots.size(), 2u) << "frames 1 and 2; the end is not shown";
  EXPECT_EQ(px(shots[0], 165, 100), Half(CellColour(3, 2)));
}

// Nothing a script holds makes the cut-in read or write outside its tables and pictures, or
// keeps the outcome from being applied (the sanitizer build checks the reads).
TEST_F(CutInTest, BrokenScriptsAreSafe) {
  std::vector<Frame> frames;
  const int32_t odd[] = {INT_MIN, -1, 0, 300, 623, INT_MAX - 1, kNone - 2};
  for (int i = 0; i < 7; ++i) {
    Frame f;
    f.delay = i == 0 ? -50 : i;
    f.sounds = {odd[i], odd[(i + 1) % 7], i == 3 ? 133 : kNone - 1};
    for (int l = 0; l < 16; ++l)
      f.layers[l] = {{odd[(l + i) % 7], odd[(l + 2 * i) % 7]},
                     {odd[l % 7], odd[(l + 1) % 7], odd[(l + 3) % 7], odd[(l + 5) % 7]}};
    for (int e = 0; e < 4; ++e)
      f.effects[e] = {{odd[(e + i) % 7], odd[e % 7]}, {528, 48, odd[(e + i) % 7], odd[(e + 4) % 7]}};
    f.ux = odd[i];
    f.uy = odd[(i + 3) % 7];
    f.cell = i == 6 ? 32 : 31 - i;
    f.ulayer = i == 5 ? 99 : i;
    frames.push_back(f);
  }
  std::vector<uint8_t> bytes = Script("SHEET1", frames, false);
  parts.add("BBB070-0", "DAT", bytes);
  // Cut in the middle of a frame record: the script ends there.
  const long record = static_cast<long>(FrameBytes(frames[0]).size());
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 96 + 2 * record + 37);
  parts.add("BBB070-1", "DAT", cut);
  // A header cut short.
  parts.add("BBB070-2", "DAT", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20));
  open();
  for (int sprite : {0, 99, -1}) {
    battle->Units[8].SpriteSlot = sprite;
    for (bool small : {false, true}) {
      SCOPED_TRACE(testing::Message() << sprite << small);
      battle->Units[8].HP = 100;
      attack(small);
      EXPECT_GE(view().LastDamage, 1);
      EXPECT_EQ(view().Sheet, nullptr);
    }
  }
  view().Weapon = kWeapon;
  view().Hit = true;
  view().Critical = false;
  // The variants are drawn until the one wanted comes up.
  auto load = [&](int variant) {
    for (;;) {
      ASSERT_TRUE(view().LoadAttackScript());
      const auto& d = view().FrameDelay;
      const bool full = d[6] == 6, cutShort = d[2] == kNone && d[1] == 1, header = d[0] == kNone;
      if ((variant == 0 && full) || (variant == 1 && cutShort) || (variant == 2 && header)) return;
    }
  };
  load(0);
  EXPECT_EQ(view().FrameDelay[0], -50);
  EXPECT_EQ(view().FrameDelay[7], kNone) << "no marker after the last record: the script ends with its data";
  EXPECT_EQ(view().FrameDelay[8], 100);
  load(1);
  EXPECT_EQ(view().LayerPos[0][2].X, kNone) << "nothing of the cut record is kept";
  EXPECT_EQ(view().FrameSound[0][2], 0);
  load(2);
  EXPECT_EQ(view().Sheet->W(), 0) << "no sheet name";
  // Frames outside the tables draw nothing.
  view().Background = TBitmapX::CreateSize(624, 384, 0xFFFFFF);
  view().Composite = TBitmapX::CreateSize(624, 384, 0xFFFFFF);
  EXPECT_EQ(view().DrawFrameLarge(-1), kNone);
  EXPECT_EQ(view().DrawFrameSmall(kCutInFrames), kNone);
}

}  // namespace
}  // namespace kiro::battletest
