// A program the game starts and waits for: run straight from its file with an argument vector
// (no shell, no search of PATH), with the game's environment and current folder, and nothing
// of the game's open but the three standard streams.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace kiro {

class ChildProcess {
 public:
  ChildProcess() = default;
  // Does not stop a program still running; reaps one that has ended.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the file at `path` (a host path, UTF-8) with `args` as its argument vector
  // (args[0] is what the program sees as its own name). False when nothing was started: no
  // arguments, a file that is missing or not executable, or the system refuses.
  bool start(const std::string& path, const std::vector<std::string>& args);
  // The program has been started and has not ended yet. False once it has ended (exitCode()
  // then gives its code) and when the system can no longer tell.
  bool running();
  // The exit status of an ended program, 128 + the signal for one that a signal ended; -1
  // before that.
  int exitCode() const { return exitCode_; }

 private:
  pid_t pid_ = -1;
  int exitCode_ = -1;
};

}  // namespace kiro
