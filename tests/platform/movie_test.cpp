// The movie player on the headless backend: movies made here by the ffmpeg program, played in
// step with the virtual clock, the frames read back from the window surface and the sound from
// the mixer's output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Movie.h"
#include "platform/Platform.h"
#include "platform/headless/Headless.h"
#include "testkit/Files.h"

namespace kiro {
namespace {

using testkit::CommandOutput;
using testkit::ShellQuote;
using testkit::TempDir;

constexpr int kSrcW = 320, kSrcH = 240;
constexpr int kFrames = 25;  // one second at 25 frames a second
constexpr int64_t kFrameMs = 40;
constexpr int kBits = 10;    // the frame number, in stripes across the top half
constexpr uint8_t kGrey = 0x40;

// Frame k: the top half shows k in binary, one 32-pixel stripe a bit (white for 1, lowest bit
// on the left); the bottom half red, green and blue bands, left to right.
std::vector<uint8_t> patternFrames() {
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t{kFrames} * kSrcW * kSrcH * 3);
  for (int k = 0; k < kFrames; ++k)
    for (int y = 0; y < kSrcH; ++y)
      for (int x = 0; x < kSrcW; ++x) {
        uint8_t r, g, b;
        if (y < kSrcH / 2) {
          r = g = b = ((k >> (x / 32)) & 1) ? 255 : 0;
        } else {
          const int band = x * 3 / kSrcW;
          r = band == 0 ? 255 : 0;
          g = band == 1 ? 255 : 0;
          b = band == 2 ? 255 : 0;
        }
        rgb.push_back(r);
        rgb.push_back(g);
        rgb.push_back(b);
      }
  return rgb;
}

// The movies, made once for all tests.
struct Movies {
  TempDir dir{"movie"};
  bool made = false;
  std::string why;
  std::string full, silent, soundOnly, truncated, corrupt, text, empty, missing, otherFormat;

  Movies() {
    if (CommandOutput("command -v ffmpeg").empty()) {
      why = "the ffmpeg program is missing";
      return;
    }
    const std::string raw = dir.write("frames.rgb", patternFrames());
    const std::string video = "-f rawvideo -pix_fmt rgb24 -s 320x240 -r 25 -i " + ShellQuote(raw);
    // A 440 Hz tone at 32 kHz mono: the player has to resample it to the mixer's format.
    const std::string tone = "-f lavfi -i sine=f=440:sample_rate=32000:duration=1";
    const std::string ff = "ffmpeg -nostdin -v error -y ";
    full = dir.file("full.mpg");
    silent = dir.file("silent.mpg");
    soundOnly = dir.file("sound.mpg");
    // The same pictures in another container, under a movie's name.
    otherFormat = dir.file("avi.mpg");
    const std::string cmds[] = {
        ff + video + " -c:v mpeg1video -q:v 2 -f avi " + ShellQuote(otherFormat),
        ff + video + " " + tone + " -c:v mpeg1video -q:v 2 -c:a mp2 -ac 1 -f mpeg " + ShellQuote(full),
        ff + video + " -an -c:v mpeg1video -q:v 2 -f mpeg " + ShellQuote(silent),
        ff + tone + " -vn -c:a mp2 -ac 1 -f mpeg " + ShellQuote(soundOnly),
    };
    for (const std::string& c : cmds) {
      int status = 0;
      CommandOutput(c, &status);
      if (status != 0) {
        why = "ffmpeg failed: " + c;
        return;
      }
    }
    const std::string bytes = dir.read("full.mpg");
    // The first quarter: the start of the pictures and a little of the sound.
    truncated = dir.write("truncated.mpg", bytes.substr(0, bytes.size() / 4));
    // The middle third overwritten with noise.
    std::string damaged = bytes;
    uint32_t x = 12345;
    for (size_t i = damaged.size() / 3; i < damaged.size() * 2 / 3; ++i)
      damaged[i] = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    corrupt = dir.write("corrupt.mpg", damaged);
    text = dir.write("text.mpg", std::string("This is not a movie.\n", 21));
    empty = dir.write("empty.mpg", std::string());
    missing = dir.file("missing.mpg");
    made = true;
  }
};

Movies& movies() {
  static Movies m;
  return m;
}

struct Rgb {
  int b, g, r;
};

class MovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!movies().made) GTEST_SKIP() << movies().why;
    auto b = std::make_unique<HeadlessBackend>();
    hb = b.get();
    app = std::make_unique<Application>(std::move(b));
    player = std::make_unique<MoviePlayer>(*app);
    player->setNotify([this] {
      ++notifies;
      notifiedAt = hb->millis();
    });
    fillSurface(kGrey);
  }
  void TearDown() override {
    player.reset();
    app.reset();
  }

  void fillSurface(uint8_t v) {
    PixelView s = app->surface();
    std::memset(s.data, v, static_cast<size_t>(s.stride) * s.height);
  }
  Rgb at(int x, int y) {
    const uint8_t* p = app->surface().row(y) + x * 3;
    return Rgb{p[0], p[1], p[2]};
  }
  bool grey(int x, int y) {
    Rgb c = at(x, y);
    return c.b == kGrey && c.g == kGrey && c.r == kGrey;
  }

  // Where a point of the source picture lands on the surface, for the display rectangle.
  static std::pair<int, int> onSurface(const TRect& r, int sx, int sy) {
    return {r.Left + sx * r.width() / kSrcW, r.Top + sy * r.height() / kSrcH};
  }
  static bool inside(std::pair<int, int> p) {
    return p.first >= 0 && p.first < Application::kWidth && p.second >= 0 && p.second < Application::kHeight;
  }
  // The frame number read from the stripes that are on the surface; -1 while the surface is
  // still untouched there.
  int shownFrame(const TRect& r = TRect{0, 0, 640, 480}) {
    int k = 0;
    bool any = false;
    for (int i = 0; i < kBits; ++i) {
      auto p = onSurface(r, 32 * i + 16, kSrcH / 4);
      if (!inside(p)) continue;
      if (grey(p.first, p.second)) return -1;
      any = true;
      if (at(p.first, p.second).g > 128) k |= 1 << i;
    }
    return any ? k : -1;
  }
  // The bands in blue, green, red order on the surface.
  void expectBands(const TRect& r = TRect{0, 0, 640, 480}) {
    const int xs[3] = {kSrcW / 6, kSrcW / 2, kSrcW * 5 / 6};
    for (int band = 0; band < 3; ++band) {
      auto p = onSurface(r, xs[band], kSrcH * 3 / 4);
      if (!inside(p)) continue;
      Rgb c = at(p.first, p.second);
      const int want[3] = {band == 2 ? 255 : 0, band == 1 ? 255 : 0, band == 0 ? 255 : 0};
      EXPECT_NEAR(c.b, want[0], 40) << "band " << band;
      EXPECT_NEAR(c.g, want[1], 40) << "band " << band;
      EXPECT_NEAR(c.r, want[2], 40) << "band " << band;
    }
  }

  // The mixer's output for the time the clock has moved since play, rendered by hand.
  void renderSound() {
    const uint64_t due = (hb->millis() - start) * 44100 / 1000;
    if (due <= rendered) return;
    std::vector<int16_t> out = hb->headlessAudio().render(static_cast<uint32_t>(due - rendered));
    sound.insert(sound.end(), out.begin(), out.end());
    rendered = due;
  }

  struct Run {
    std::vector<int64_t> firstShown = std::vector<int64_t>(kFrames, -1);  // ms after play
    int framesSeen = 0;
    bool inOrder = true;
  };
  // Waits until the movie has notified and `after` ms more, or until `limit` ms after play;
  // the surface is read at every present and the sound rendered after every wait.
  Run pumpUntilEnd(int64_t limit, int64_t after = 300, const TRect& r = TRect{0, 0, 640, 480}) {
    Run run;
    int last = -1;
    hb->onPresent = [&](const PixelView&) {
      const int k = shownFrame(r);
      if (k != last && k >= 0) {
        if (k < last || k >= kFrames) run.inOrder = false;
        if (k >= 0 && k < kFrames && run.firstShown[k] < 0) {
          run.firstShown[k] = static_cast<int64_t>(hb->millis() - start);
          ++run.framesSeen;
        }
        last = k;
      }
    };
    while (static_cast<int64_t>(hb->millis() - start) < limit) {
      app->waitMessages(start + static_cast<uint64_t>(limit));
      renderSound();
      if (notifies > 0 && hb->millis() >= notifiedAt + after) break;
    }
    hb->onPresent = nullptr;
    return run;
  }
  bool startMovie(const std::string& path) {
    if (!player->open(path)) return false;
    start = hb->millis();
    rendered = 0;
    sound.clear();
    return player->play();
  }
  int64_t notifiedAfter() const { return static_cast<int64_t>(notifiedAt - start); }

  // Zero crossings of the left channel per second over [fromMs, toMs) of the rendered sound.
  double toneHz(int64_t fromMs, int64_t toMs) const {
    const size_t a = static_cast<size_t>(fromMs * 441 / 10), b = static_cast<size_t>(toMs * 441 / 10);
    int crossings = 0;
    for (size_t i = a + 1; i < b && 2 * i < sound.size(); ++i)
      if ((sound[2 * (i - 1)] < 0) != (sound[2 * i] < 0)) ++crossings;
    return crossings / 2.0 / ((toMs - fromMs) / 1000.0);
  }
  double rms(int64_t fromMs, int64_t toMs) const {
    const size_t a = static_cast<size_t>(fromMs * 441 / 10), b = static_cast<size_t>(toMs * 441 / 10);
    double sum = 0;
    size_t n = 0;
    for (size_t i = 2 * a; i < 2 * b && i < sound.size(); ++i, ++n) sum += static_cast<double>(sound[i]) * sound[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
  }
  bool stereoEqual() const {
    for (size_t i = 0; i + 1 < sound.size(); i += 2)
      if (sound[i] != sound[i + 1]) return false;
    return true;
  }

  HeadlessBackend* hb = nullptr;
  std::unique_ptr<Application> app;
  std::unique_ptr<MoviePlayer> player;
  int notifies = 0;
  uint64_t notifiedAt = 0;
  uint64_t start = 0;
  uint64_t rendered = 0;
  std::vector<int16_t> sound;
};

TEST_F(MovieTest, PlaysEveryFrameOnTimeWithItsSoundAndNotifiesOnceAtTheEnd) {
  ASSERT_TRUE(startMovie(movies().full));
  EXPECT_TRUE(player->playing());
  Run run = pumpUntilEnd(3000, 500);

  EXPECT_EQ(notifies, 1);
  EXPECT_FALSE(player->playing());
  EXPECT_GE(notifiedAfter(), 950);
  EXPECT_LE(notifiedAfter(), 1150);

  // Each frame is put up at the first pump at or after its time, 40 ms apart on the clock.
  EXPECT_TRUE(run.inOrder);
  EXPECT_EQ(run.framesSeen, kFrames);
  ASSERT_GE(run.firstShown[0], 0);
  EXPECT_LE(run.firstShown[0], kFrameMs);
  for (int k = 1; k < kFrames; ++k) EXPECT_EQ(run.firstShown[k] - run.firstShown[0], kFrameMs * k) << "frame " << k;
  EXPECT_EQ(shownFrame(), kFrames - 1);  // the last frame stays up
  expectBands();

  // The tone reached the mixer at its own pitch, though the file holds it at 32 kHz, mono.
  EXPECT_NEAR(toneHz(200, 800), 440.0, 10.0);
  EXPECT_GT(rms(200, 800), 1000.0);
  EXPECT_TRUE(stereoEqual());
  // After the end the player's sound is gone from the mixer.
  EXPECT_EQ(rms(notifiedAfter() + 10, notifiedAfter() + 400), 0.0);
}

TEST_F(MovieTest, StopTakesEffectAtOnceAndNotifiesOnceFromTheQueue) {
  ASSERT_TRUE(startMovie(movies().full));
  while (hb->millis() - start < 400) {
    app->waitMessages(start + 400);
    renderSound();
  }
  const int shown = shownFrame();
  EXPECT_GE(shown, 8);
  EXPECT_LE(shown, 10);
  EXPECT_GT(rms(100, 400), 1000.0);

  player->stop();
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(notifies, 0);  // told through the queue, not from inside stop
  const uint64_t stoppedAt = hb->millis();
  const uint64_t presents = hb->presents();
  std::vector<uint8_t> frozen(app->surface().data, app->surface().data + 640 * 480 * 3);

  app->processMessages();
  EXPECT_EQ(notifies, 1);
  player->stop();  // a second stop has nothing to tell
  for (int i = 0; i < 1500; ++i) {
    app->waitMessages(hb->millis() + 1);
    renderSound();
  }
  EXPECT_EQ(notifies, 1);
  EXPECT_EQ(hb->presents(), presents);
  EXPECT_EQ(std::memcmp(frozen.data(), app->surface().data, frozen.size()), 0);
  EXPECT_EQ(rms(static_cast<int64_t>(stoppedAt - start), static_cast<int64_t>(hb->millis() - start)), 0.0);

  // Played once; opened again it starts from the beginning.
  EXPECT_FALSE(player->play());
  notifies = 0;
  fillSurface(kGrey);
  ASSERT_TRUE(startMovie(movies().full));
  Run run = pumpUntilEnd(3000);
  EXPECT_EQ(notifies, 1);
  EXPECT_EQ(run.framesSeen, kFrames);
}

TEST_F(MovieTest, APlayerGoneBeforeItsNotificationIsDeliveredTellsNobody) {
  ASSERT_TRUE(startMovie(movies().full));
  app->processMessages();
  player->stop();
  player.reset();
  for (int i = 0; i < 100; ++i) app->waitMessages(hb->millis() + 1);
  EXPECT_EQ(notifies, 0);

  // Destroyed while playing: nothing more is drawn or heard, nothing is told.
  player = std::make_unique<MoviePlayer>(*app);
  player->setNotify([this] { ++notifies; });
  ASSERT_TRUE(startMovie(movies().full));
  for (int i = 0; i < 200; ++i) app->waitMessages(hb->millis() + 1);
  player.reset();
  const uint64_t presents = hb->presents();
  rendered = (hb->millis() - start) * 44100 / 1000;
  sound.clear();
  for (int i = 0; i < 1500; ++i) {
    app->waitMessages(hb->millis() + 1);
    renderSound();
  }
  EXPECT_EQ(notifies, 0);
  EXPECT_EQ(hb->presents(), presents);
  for (int16_t v : sound) ASSERT_EQ(v, 0);
}

TEST_F(MovieTest, AMovieWithoutSoundEndsWithItsPictures) {
  ASSERT_TRUE(startMovie(movies().silent));
  Run run = pumpUntilEnd(3000);
  EXPECT_EQ(notifies, 1);
  EXPECT_GE(notifiedAfter(), 950);
  EXPECT_LE(notifiedAfter(), 1100);
  EXPECT_EQ(run.framesSeen, kFrames);
  EXPECT_EQ(rms(0, 1000), 0.0);
}

TEST_F(MovieTest, AMovieWithoutPicturesPlaysItsSoundAndLeavesTheSurfaceAlone) {
  ASSERT_TRUE(startMovie(movies().soundOnly));
  pumpUntilEnd(3000);
  EXPECT_EQ(notifies, 1);
  EXPECT_GE(notifiedAfter(), 950);
  EXPECT_LE(notifiedAfter(), 1150);
  EXPECT_NEAR(toneHz(200, 800), 440.0, 10.0);
  for (int y = 0; y < 480; y += 7)
    for (int x = 0; x < 640; x += 7) ASSERT_TRUE(grey(x, y)) << x << "," << y;
}

TEST_F(MovieTest, FramesAreScaledIntoTheDisplayRectangleAndClippedToTheSurface) {
  struct Case {
    TRect rect;
    bool shows;
  };
  const Case cases[] = {
      {TRect{160, 120, 480, 360}, true},   // the picture's own size, in the middle
      {TRect{100, 40, 260, 440}, true},    // narrower and taller
      {TRect{-320, 0, 320, 480}, true},    // half off the left edge
      {TRect{400, 300, 1040, 780}, true},  // off the right and bottom edges
      {TRect{10, 10, 10, 200}, false},     // empty
      {TRect{700, 0, 900, 100}, false},    // wholly outside
      {TRect{0, 0, 100000, 480}, false},   // too wide to make
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.Left << "," << c.rect.Top << "," << c.rect.Right << "," << c.rect.Bottom);
    fillSurface(kGrey);
    notifies = 0;
    player->setDisplayRect(c.rect);
    EXPECT_EQ(player->displayRect(), c.rect);
    ASSERT_TRUE(startMovie(movies().silent));
    Run run = pumpUntilEnd(3000, 0, c.rect);
    EXPECT_EQ(notifies, 1);
    // As many frames as the stripes left on the surface tell apart.
    int mask = 0;
    for (int i = 0; i < kBits; ++i)
      if (inside(onSurface(c.rect, 32 * i + 16, kSrcH / 4))) mask |= 1 << i;
    std::vector<bool> told(size_t{1} << kBits);
    int distinct = 0;
    for (int k = 0; k < kFrames; ++k)
      if (!told[static_cast<size_t>(k & mask)]) {
        told[static_cast<size_t>(k & mask)] = true;
        ++distinct;
      }
    EXPECT_EQ(run.framesSeen, c.shows ? distinct : 0);
    if (c.shows) {
      EXPECT_EQ(shownFrame(c.rect), (kFrames - 1) & mask);
      expectBands(c.rect);
    }
    // Nothing outside the rectangle was touched.
    for (int y = 0; y < 480; y += 3)
      for (int x = 0; x < 640; x += 3) {
        const bool in = x >= c.rect.Left && x < c.rect.Right && y >= c.rect.Top && y < c.rect.Bottom;
        if (!in || !c.shows) {
          ASSERT_TRUE(grey(x, y)) << x << "," << y;
        }
      }
  }
}

TEST_F(MovieTest, FilesThatAreNoMovieFailToOpenOrEndEarlyWithTheNotification) {
  struct Case {
    const char* name;
    std::string path;
    bool mayOpen;
  };
  const Case cases[] = {
      {"missing", movies().missing, false},
      {"empty", movies().empty, false},
      {"text", movies().text, false},
      {"not an MPEG stream", movies().otherFormat, false},
      {"truncated", movies().truncated, true},
      {"corrupt", movies().corrupt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notifies = 0;
    fillSurface(kGrey);
    if (!player->open(c.path)) {
      EXPECT_FALSE(player->isOpen());
      EXPECT_FALSE(player->play());
      continue;
    }
    EXPECT_TRUE(c.mayOpen);
    start = hb->millis();
    rendered = 0;
    sound.clear();
    ASSERT_TRUE(player->play());
    Run run = pumpUntilEnd(3000);
    EXPECT_EQ(notifies, 1);
    EXPECT_LE(notifiedAfter(), 1150);
    EXPECT_LE(run.framesSeen, kFrames);
  }
  // A cut-off movie shows what it holds and ends before its time.
  ASSERT_TRUE(startMovie(movies().truncated));
  notifies = 0;
  Run run = pumpUntilEnd(3000);
  EXPECT_EQ(notifies, 1);
  EXPECT_LT(notifiedAfter(), 900);
  EXPECT_GT(run.framesSeen, 0);
}

// Moves the presentation time of the nth video packet that carries one by `ticks` (90 kHz).
bool shiftVideoTime(std::string& b, int nth, int64_t ticks) {
  auto u = [&b](size_t k) { return uint64_t{static_cast<uint8_t>(b[k])}; };
  int seen = 0;
  for (size_t i = 0; i + 6 < b.size(); ++i) {
    if (u(i) != 0 || u(i + 1) != 0 || u(i + 2) != 1 || u(i + 3) != 0xE0) continue;
    size_t j = i + 6;
    while (j < b.size() && u(j) == 0xFF) ++j;      // stuffing
    if (j < b.size() && (u(j) & 0xC0) == 0x40) j += 2;  // buffer size
    if (j + 5 > b.size()) return false;
    const uint64_t kind = u(j) >> 4;
    if (kind != 2 && kind != 3) continue;
    if (seen++ < nth) continue;
    uint64_t t = ((u(j) >> 1) & 7) << 30 | u(j + 1) << 22 | (u(j + 2) >> 1) << 15 | u(j + 3) << 7 | u(j + 4) >> 1;
    t = (t + static_cast<uint64_t>(ticks)) & ((uint64_t{1} << 33) - 1);
    b[j] = static_cast<char>(kind << 4 | ((t >> 29) & 0x0E) | 1);
    b[j + 1] = static_cast<char>(t >> 22);
    b[j + 2] = static_cast<char>(((t >> 14) & 0xFE) | 1);
    b[j + 3] = static_cast<char>(t >> 7);
    b[j + 4] = static_cast<char>(((t << 1) & 0xFE) | 1);
    return true;
  }
  return false;
}

// One frame of the file an hour late, or half a minute early: the picture goes on at its pace.
TEST_F(MovieTest, AJumpInTheFilesTimesNeitherHoldsThePictureNorEndsTheMovie) {
  for (int64_t jump : {int64_t{3600} * 90000, int64_t{-30} * 90000}) {
    SCOPED_TRACE(jump);
    std::string bytes = movies().dir.read("silent.mpg");
    ASSERT_TRUE(shiftVideoTime(bytes, 4, jump));
    notifies = 0;
    fillSurface(kGrey);
    ASSERT_TRUE(startMovie(movies().dir.write("jump.mpg", bytes)));
    Run run = pumpUntilEnd(10000);
    EXPECT_EQ(notifies, 1);
    EXPECT_GE(notifiedAfter(), 950);
    EXPECT_LE(notifiedAfter(), 1100);
    EXPECT_TRUE(run.inOrder);
    EXPECT_EQ(run.framesSeen, kFrames);
  }
}

// Damaged copies of the movie, each different: bytes changed here and there, blocks zeroed,
// cut at any length. Each one either fails to open or plays to its notification.
TEST_F(MovieTest, EveryDamagedCopyEndsWithTheNotification) {
  const std::string good = movies().dir.read("full.mpg");
  ASSERT_FALSE(good.empty());
  uint32_t x = 99;
  auto next = [&x] { return x = x * 1664525u + 1013904223u; };
  for (int copy = 0; copy < 40; ++copy) {
    SCOPED_TRACE(copy);
    std::string bytes = good;
    switch (copy % 4) {
      case 0:  // scattered bytes
        for (int i = 0; i < 60; ++i) bytes[next() % bytes.size()] = static_cast<char>(next() >> 24);
        break;
      case 1: {  // a block of zeros
        const size_t at = next() % bytes.size();
        const size_t n = std::min<size_t>(bytes.size() - at, 512 + next() % 4096);
        std::fill_n(bytes.begin() + static_cast<ptrdiff_t>(at), n, '\0');
        break;
      }
      case 2:  // cut anywhere
        bytes.resize(next() % bytes.size());
        break;
      default:  // the headers' bytes in the first kilobyte
        for (int i = 0; i < 20; ++i) bytes[next() % 1024] = static_cast<char>(next() >> 24);
        break;
    }
    const std::string path = movies().dir.write("damaged.mpg", bytes);
    notifies = 0;
    if (!player->open(path)) continue;
    start = hb->millis();
    rendered = 0;
    sound.clear();
    ASSERT_TRUE(player->play());
    pumpUntilEnd(10000, 0);
    EXPECT_EQ(notifies, 1);
  }
}

}  // namespace
}  // namespace kiro
