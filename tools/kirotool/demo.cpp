// kirotool demo OUTDIR [--no-movies]: the whole demo data set into OUTDIR (the folder of the
// program): the eight archives, the effect archive, the music, the movies and the manual, as
// the table of demo/DemoData.h lists them. The same build writes the same bytes every time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "demo/DemoData.h"
#include "platform/ChildProcess.h"
#include "platform/Files.h"
#include "testkit/Files.h"
#include "testkit/NafWriter.h"
#include "testkit/QdaWriter.h"
#include "testkit/ZqcWriter.h"
#include "tools/kirotool/Command.h"
#include "tools/kirotool/FontRenderer.h"
#include "tools/kirotool/demo_paint.h"

namespace kiro::tool {
namespace {

// Builds the demo data in one walk over the manifest, turning rows into bytes that go one of two
// ways. Music, movies and the manual go to disk at once; pictures, the font, scripts, stages and
// cut-ins collect in the in-memory writer of their archive and effects in a shared one, and these
// are written after the walk. The first failure ends the command, and files written before it stay
// in the folder. The font is opened first, so a missing one stops the run before anything is
// written.
const char* const kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
// Our frames come ten a second; MPEG-1 plays 25, so the encoder repeats them.
constexpr int32_t kMovieFps = 10;
constexpr double kMovieSeconds = 3.0;

// The ffmpeg program on PATH, or empty.
std::string FindFfmpeg() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    // Without a further colon the end is clamped to the string's size, which moves `at` past it
    // and ends the loop. Empty parts are skipped: /a::/b tries /a/ffmpeg and /b/ffmpeg.
    const size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string file = dirs.substr(at, end - at) + "/ffmpeg";
    if (end > at && IsExecutable(file)) return file;
    at = end + 1;
  }
  return {};
}

// A movie of our own frames and tones, encoded as an MPEG-1 system stream. The bit-exact
// flags keep the encoder's version strings and timings out, so the bytes repeat.
bool MakeMovie(const std::string& ffmpeg, const demo::Item& item, const std::string& out, std::string& why) {
  const bool ending = item.file.find("Ending") != std::string::npos;
  // Holds both encoder inputs, so it has to stay in scope until the child has ended.
  testkit::TempDir work("demo-movie");
  const int32_t count = static_cast<int32_t>(kMovieSeconds * kMovieFps);
  // All frames are held in memory as one headerless run; 640 x 480 at three bytes a pixel makes
  // 27,648,000 bytes for 30 frames.
  std::vector<uint8_t> video;
  for (int32_t i = 0; i < count; ++i) {
    const std::vector<uint8_t> f = demo::BuildMovieFrame(ending, i, count, item.width, item.height);
    video.insert(video.end(), f.begin(), f.end());
  }
  const std::string raw = work.write("video.raw", video);
  const std::string wav = work.write("sound.wav", demo::BuildMovieSound(ending, kMovieSeconds));
  const std::string size = std::to_string(item.width) + "x" + std::to_string(item.height);
  ChildProcess p;
  // The first element is the program's own name. Options bind to the file that follows them, so
  // format, pixel layout, size and rate must stand before the first -i: raw video carries none of
  // these itself.
  const std::vector<std::string> args = {
      "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s", size, "-r",
      std::to_string(kMovieFps), "-i", raw, "-i", wav, "-map", "0:v", "-map", "1:a", "-r", "25", "-c:v", "mpeg1video", "-q:v",
      "4", "-c:a", "mp2", "-b:a", "128k", "-threads", "1", "-map_metadata", "-1", "-flags", "+bitexact", "-fflags",
      "+bitexact", "-f", "mpeg", out};
  if (!p.start(ffmpeg, args)) {
    why = ffmpeg + " does not start";
    return false;
  }
  while (p.running()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (p.exitCode() != 0) {
    // A failed run can leave a partial movie, which must not pass for a finished one.
    std::remove(out.c_str());
    why = "ffmpeg failed for " + out;
    return false;
  }
  return true;
}

int Demo(const std::vector<std::string>& args) {
  bool movies = true;
  std::vector<std::string> dirs;
  for (const std::string& a : args) {
    if (a == "--no-movies")
      movies = false;
    else
      dirs.push_back(a);
  }
  // Any word but the flag counts as a folder, so "demo out --fast" has two and ends in the usage
  // text.
  if (dirs.size() != 1 || dirs[0].empty()) {
    std::fputs("usage: kirotool demo OUTDIR [--no-movies]\n", stderr);
    return 2;
  }
  const std::string outDir = dirs[0];

  Renderer font;
  std::string why;
  if (!font.open(kIpaGothic, why)) return Fail(why + " (Debian package fonts-ipafont-gothic)");
  DemoPainter painter(font, kIpaGothic);

  std::map<std::string, testkit::NafWriter> archives;
  // The map sorts by name; this list keeps the manifest's order for writing.
  std::vector<std::string> archiveOrder;
  testkit::QdaWriter effects;
  std::string ffmpeg = movies ? FindFfmpeg() : std::string();
  std::error_code ec;

  const auto outPath = [&outDir](const std::string& file) { return outDir + "/" + file; };
  const auto writeFile = [&](const std::string& file, const std::vector<uint8_t>& bytes) {
    // An error from making the folder is not looked at here: if the folder is missing, the write
    // fails and the caller reports that.
    std::filesystem::create_directories(std::filesystem::path(outPath(file)).parent_path(), ec);
    return testkit::WriteFileBytes(outPath(file), bytes);
  };

  for (const demo::Item& item : demo::Manifest()) {
    switch (item.kind) {
      case demo::Kind::Archive:
        // Only files with an Archive row are written at the end; an entry added under another file
        // name lands in a writer that is dropped.
        archives[item.file];
        archiveOrder.push_back(item.file);
        break;
      case demo::Kind::Picture: {
        testkit::ZqcImage img = painter.paint(item);
        archives[item.file].add(item.entry, item.type, testkit::WriteZqc(img));
        break;
      }
      case demo::Kind::Font:
        archives[item.file].add(item.entry, item.type, testkit::WriteFont([&font](uint32_t code, bool wide, testkit::GlyphRows& rows) {
          font.glyph(code, wide, rows);
        }));
        break;
      case demo::Kind::Script: {
        std::vector<uint8_t> s = demo::BuildScript(item.entry);
        if (s.empty()) return Fail("no script for " + item.entry);
        archives[item.file].add(item.entry, item.type, std::move(s));
        break;
      }
      case demo::Kind::Effects:
        break;
      case demo::Kind::Effect:
        effects.add(item.entry, demo::BuildEffect(item.entry));
        break;
      case demo::Kind::Music:
        // For music the row's width is no picture size but the number handed to BuildMusic.
        if (!writeFile(item.file, demo::BuildMusic(item.width))) return Fail(outPath(item.file) + ": cannot be written");
        break;
      case demo::Kind::Movie:
        // Empty with --no-movies as well as when PATH has no ffmpeg; neither is a failure, so the
        // rest of the set is still built.
        if (ffmpeg.empty()) {
          std::fprintf(stderr, "kirotool: %s left out (%s)\n", item.file.c_str(),
                       movies ? "no ffmpeg on PATH" : "--no-movies");
          break;
        }
        // ffmpeg writes the file itself and creates no folders.
        std::filesystem::create_directories(std::filesystem::path(outPath(item.file)).parent_path(), ec);
        if (!MakeMovie(ffmpeg, item, outPath(item.file), why)) return Fail(why);
        break;
      case demo::Kind::Stage:
        archives[item.file].add(item.entry, item.type, demo::BuildStage(item.entry));
        break;
      case demo::Kind::CutIn: {
        std::vector<uint8_t> s = demo::BuildCutIn(item.entry);
        if (s.empty()) return Fail("no cut-in script for " + item.entry);
        archives[item.file].add(item.entry, item.type, std::move(s));
        break;
      }
      case demo::Kind::Document: {
        const std::string page = demo::BuildManual();
        if (!writeFile(item.file, std::vector<uint8_t>(page.begin(), page.end())))
          return Fail(outPath(item.file) + ": cannot be written");
        break;
      }
    }
  }
  for (const std::string& file : archiveOrder) {
    std::filesystem::create_directories(std::filesystem::path(outPath(file)).parent_path(), ec);
    if (!archives[file].write(outPath(file))) return Fail(outPath(file) + ": cannot be written");
  }
  // The effects are complete only after the walk, so the row naming their file is looked up in a
  // second pass.
  for (const demo::Item& item : demo::Manifest())
    if (item.kind == demo::Kind::Effects && !effects.write(outPath(item.file)))
      return Fail(outPath(item.file) + ": cannot be written");
  return 0;
}

const KirotoolCommand kDemo("demo", "demo OUTDIR [--no-movies]   (the demo data set beside the program)", Demo);

}  // namespace
}  // namespace kiro::tool
