// The real program at rest: its processor time (all its threads) in each state where the game
// waits for the player: the title menu, the settings, the gallery, the opening movie, a message
// waiting for a click, the load menu, a choice, and in the first battle the first hero's
// command menu, the map cursor of the free look-around and the cursor of a move's
// destination. The program runs on the demo data in a folder of its own, in the real window;
// the X server makes its clicks. The same timed input is first given to the headless backend,
// whose screenshots tell what each state looks like: a state whose screen in the window does
// not match, at the start and at the end of its measurement, was not reached (or left early)
// and has no figure, and the count of such states is a figure of its own. Prints "name value"
// lines for bench/run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Types.h"
#include "testkit/Png.h"
#include "XInput.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

extern "C" char** environ;

// The timeline, in milliseconds from the program's start. A check grabs the window and
// compares it with the headless screenshot at the start and at the end of the measurement; a
// state is measured over its five seconds.
struct Step {
  int64_t at;
  enum Kind { Click, RightClick, Measure } kind;
  int x = 0, y = 0;
  const char* state = nullptr;
  bool compare = true;  // the movie's frames fall where the clock puts them: not compared
  bool battle = false;  // compared without the parts below
};

// Left out of a battle's comparison. The turn-order strip shows where the enemies' first turns
// fall, which the battle draws at random (the rest of the screen is the same whatever the
// random numbers). The hover box shows the cell under the pointer once the window reports a
// move of the pointer in a cursor loop: the loops place the pointer themselves, and the real
// display reports a move for that where the headless backend does not, so the box can show in
// the window alone.
constexpr kiro::TRect kTurnStrip{624, 0, 640, 480};
constexpr kiro::TRect kHoverBox{520, 384, 624, 480};

bool LeftOut(const Step& s, int x, int y) {
  const auto in = [&](const kiro::TRect& r) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; };
  return s.battle && (in(kTurnStrip) || in(kHoverBox));
}

const Step kSteps[] = {
    {7000, Step::Measure, 0, 0, "title"},
    {12500, Step::Click, 320, 210},  // settings
    {14500, Step::Measure, 0, 0, "settings"},
    {20000, Step::RightClick, 5, 5},
    {22000, Step::Click, 320, 270},  // gallery
    {24000, Step::Measure, 0, 0, "gallery"},
    {29500, Step::Click, 319, 440},  // its exit
    {32000, Step::Click, 320, 90},   // a new game
    {33500, Step::Click, 190, 183},  // yes
    {34300, Step::Measure, 0, 0, "movie", false},
    {46000, Step::Measure, 0, 0, "message"},
    {51500, Step::Click, 615, 413},  // the load button
    {53500, Step::Measure, 0, 0, "load"},
    {59000, Step::RightClick, 5, 5},
    {61000, Step::Click, 300, 400},
    {67000, Step::Click, 300, 400},
    {69000, Step::Measure, 0, 0, "choice"},
    {75000, Step::Click, 190, 244},  // its first item
    {78000, Step::Click, 300, 400},  // the next message
    {81000, Step::Click, 300, 400},  // the next, the last before the battle
    {84000, Step::Click, 300, 400},  // the first battle: its briefing
    {87000, Step::Click, 300, 400},  // the stage's first words
    {90000, Step::Click, 300, 400},  // their end: the first hero's turn opens its command menu
    {92000, Step::Measure, 0, 0, "battle_command", true, true},
    {98000, Step::RightClick, 300, 400},  // no command: the free look-around over the map
    {100000, Step::Measure, 0, 0, "battle_cursor", true, true},
    {106000, Step::Click, 300, 200},  // a cell: back to the command menu
    {108500, Step::Click, 456, 264},  // the move
    {110500, Step::Measure, 0, 0, "battle_destination", true, true},
};
constexpr int64_t kMeasureMs = 5000, kMovieMeasureMs = 2000, kEndMs = 117000;

std::string ShotPath(const fs::path& game, const Step& s, bool end) {
  return (game / (std::string(s.state) + (end ? "-end.png" : ".png"))).string();
}

// The share of the compared pixels where the window shows what the headless run showed; -1
// when either picture could not be had.
double Match(kiro::bench::XInput& x, int left, int top, const std::string& shotFile, const Step& s) {
  kiro::testkit::PngImage shot;
  const std::vector<uint32_t> shown = x.grab(left, top, 640, 480);
  if (!kiro::testkit::ReadPng(shotFile, shot) || shot.width != 640 || shot.height != 480 || shown.size() != 640u * 480u)
    return -1;
  size_t n = 0, compared = 0;
  for (int py = 0; py < 480; ++py)
    for (int px = 0; px < 640; ++px) {
      if (LeftOut(s, px, py)) continue;
      ++compared;
      const uint8_t* p = shot.at(px, py);
      n += shown[static_cast<size_t>(py) * 640 + static_cast<size_t>(px)] ==
           (uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
  return static_cast<double>(n) / static_cast<double>(compared);
}

pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& outFile) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  for (const std::string& e : env) envStrings.push_back(e);
  std::vector<char*> envp;
  for (const std::string& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Nanoseconds on a processor of all the process's threads so far.
uint64_t CpuNs(pid_t pid) {
  uint64_t sum = 0;
  std::error_code ec;
  for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(t.path() / "schedstat");
    uint64_t ns = 0;
    if (in >> ns) sum += ns;
  }
  return sum;
}

void WriteOptions(const fs::path& game) {
  // The options file with the first picture unlocked, so that the gallery opens.
  std::vector<char> block(8256, 0);
  block[4160] = static_cast<char>(0xFF);
  std::ofstream(game / "BASIC.DAR", std::ios::binary).write(block.data(), static_cast<std::streamsize>(block.size()));
  fs::remove(game / "SEQUENCE.DAR");
}

}  // namespace

int main(int, char** argv) {
  using namespace kiro;
  if (!std::getenv("DISPLAY")) {
    std::puts("skipped: no display");
    return 0;
  }
  bench::XInput x;
  if (!x.ok()) {
    std::puts("skipped: no XTEST");
    return 0;
  }
  const fs::path build = fs::absolute(fs::path(argv[0])).parent_path().parent_path();
  char tmpl[] = "/tmp/kiro-states-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path game = tmpl;
  struct Cleanup {
    fs::path p;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } cleanup{game};
  const std::string log = (game / "log.txt").string();
  if (Wait(Spawn((build / "kirotool").string(), {"kirotool", "demo", game.string()}, {}, log)) != 0) {
    std::fputs("the demo data could not be made\n", stderr);
    return 1;
  }
  fs::copy_file(build / "kirobanto", game / "kirobanto");
  const std::string program = (game / "kirobanto").string();
  const std::vector<std::string> common = {"XDG_RUNTIME_DIR=" + game.string()};

  // The headless run: the same input, a screenshot at every measured state.
  {
    std::ofstream in(game / "input.txt");
    in << "0 move 5 5\n";  // where the pointer rests before the first click, as in the window
    for (const Step& s : kSteps) {
      if (s.kind == Step::Click) in << s.at << " click " << s.x << " " << s.y << "\n";
      if (s.kind == Step::RightClick) in << s.at << " rclick " << s.x << " " << s.y << "\n";
      if (s.kind == Step::Measure && s.compare) {
        in << s.at << " shot " << ShotPath(game, s, false) << "\n";
        in << s.at + kMeasureMs << " shot " << ShotPath(game, s, true) << "\n";
      }
    }
    in << kEndMs << " quit\n";
  }
  WriteOptions(game);
  std::vector<std::string> env = common;
  env.push_back("KIROBANTO_BACKEND=headless");
  env.push_back("KIROBANTO_INPUT=" + (game / "input.txt").string());
  if (Wait(Spawn(program, {"kirobanto"}, env, log)) != 0) {
    std::fputs("the headless run failed\n", stderr);
    return 1;
  }

  // The real window, centred on the screen as the program places it.
  WriteOptions(game);
  env = common;
  env.push_back("KIROBANTO_BACKEND=sdl");
  const int left = (x.screenWidth() - 640) / 2, top = (x.screenHeight() - 480) / 2;
  x.move(left + 5, top + 5);
  const auto start = Clock::now();
  const pid_t pid = Spawn(program, {"kirobanto"}, env, log);
  if (pid < 0) return 1;
  int unreached = 0;
  for (const Step& s : kSteps) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(s.at));
    if (s.kind == Step::Click || s.kind == Step::RightClick) {
      const unsigned b = s.kind == Step::Click ? 1 : 3;
      x.move(left + s.x, top + s.y);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      x.button(b, true);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      x.button(b, false);
      continue;
    }
    const int64_t length = s.compare ? kMeasureMs : kMovieMeasureMs;
    const double same = s.compare ? Match(x, left, top, ShotPath(game, s, false), s) : 1;
    const uint64_t c0 = CpuNs(pid);
    const auto w0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(length));
    const double cpu = static_cast<double>(CpuNs(pid) - c0) / 1e9;
    const double wall = std::chrono::duration<double>(Clock::now() - w0).count();
    const double still = s.compare ? Match(x, left, top, ShotPath(game, s, true), s) : 1;
    if (s.compare) {
      std::printf("state_%s_screen_match %.4f\n", s.state, same);
      std::printf("state_%s_end_screen_match %.4f\n", s.state, still);
    }
    // A state that did not show as it should, or did not stay, has no figure.
    if (same >= 0.99 && still >= 0.99)
      std::printf("state_%s_cpu_percent %.2f\n", s.state, 100.0 * cpu / wall);
    else
      ++unreached;
    std::fflush(stdout);
  }
  std::printf("states_unreached %d\n", unreached);
  kill(pid, SIGTERM);
  const int rc = Wait(pid);
  if (rc != 0) std::printf("the program ended with status %d\n", rc);
  return 0;
}
