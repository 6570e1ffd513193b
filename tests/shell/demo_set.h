// The demo data set as this build's kirotool writes it, made once and shared by every test
// process of the build (the test runner starts one a test): a folder under tests/ named for
// the tool's build, made under a lock and kept, as the demo set's own tests make it; and game
// folders made from it for a test to play in.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/Files.h"

namespace kiro::shelltest {

// The shared set's folder, or empty when kirotool is missing or fails.
inline std::string SharedDemoSet() {
  namespace fs = std::filesystem;
  const std::string tool = KIRO_TEST_BIN_DIR "/kirotool";
  const std::string base = KIRO_TEST_BIN_DIR "/tests";
  struct stat st {};
  if (stat(tool.c_str(), &st) != 0) return {};
  const std::string dir = base + "/demo-data-" + std::to_string(st.st_mtim.tv_sec) + "." +
                          std::to_string(st.st_mtim.tv_nsec) + "-" + std::to_string(st.st_size);
  std::error_code ec;
  fs::create_directories(base, ec);
  const int lock = open((base + "/demo-data.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (lock < 0) return {};
  bool ready = false;
  if (flock(lock, LOCK_EX) == 0) {
    ready = fs::exists(dir + ".done", ec);
    if (!ready) {
      // Sets of earlier builds of the tool go.
      for (const auto& e : fs::directory_iterator(base, ec))
        if (e.path().filename().string().rfind("demo-data-", 0) == 0) fs::remove_all(e.path(), ec);
      fs::create_directories(dir, ec);
      int status = -1;
      testkit::CommandOutput(testkit::ShellQuote(tool) + " demo " + testkit::ShellQuote(dir) + " >/dev/null 2>&1",
                             &status);
      ready = status == 0 && testkit::WriteFileBytes(dir + ".done", std::vector<uint8_t>{'1'});
    }
    flock(lock, LOCK_UN);
  }
  close(lock);
  return ready ? dir : std::string();
}

// A game folder holding the set: its files linked (the game replaces the files it writes,
// never writing into one in place), copied where linking is refused.
inline bool CopyDemoSet(const std::string& set, const std::string& folder) {
  int status = -1;
  testkit::CommandOutput("cp -al " + testkit::ShellQuote(set) + "/. " + testkit::ShellQuote(folder) + " 2>/dev/null || cp -a " +
                             testkit::ShellQuote(set) + "/. " + testkit::ShellQuote(folder),
                         &status);
  return status == 0;
}

}  // namespace kiro::shelltest
