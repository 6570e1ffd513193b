/*
 * Starts one program at a time with posix_spawn and polls it with waitpid, without blocking.
 * start() leaves a positive pid_; running() reaps the ended program, keeps its exit code and puts
 * pid_ back to -1, after which start() may be called again.
 */
#include "platform/ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace kiro {

ChildProcess::~ChildProcess() {
  if (pid_ > 0) running();
}

bool ChildProcess::start(const std::string& path, const std::vector<std::string>& args) {
  if (pid_ > 0 || path.empty() || args.empty()) return false;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // These pointers lead into the strings of `args`, which must stay unchanged until posix_spawn
  // has returned.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  // The game's own descriptors (archives, the shared block, the audio device) stay its own.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // Signals the game blocks or ignores are not the program's business.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  pid_ = pid;
  exitCode_ = -1;
  return true;
}

bool ChildProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t r;
  do {
    // WNOHANG gives 0 while the program still runs. Exit status 3 becomes exitCode_ 3, an end by
    // signal 9 becomes 137; if waitpid fails, exitCode_ stays -1.
    r = waitpid(pid_, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return true;
  if (r == pid_) {
    if (WIFEXITED(status))
      exitCode_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      exitCode_ = 128 + WTERMSIG(status);
    else
      return true;  // stopped or continued: still there
  }
  // Once reaped, the number may go to another process, so it is dropped here.
  pid_ = -1;
  return false;
}

}  // namespace kiro
