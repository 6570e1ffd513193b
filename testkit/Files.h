// Files and shell commands for tests: a scratch folder of the test's own, whole-file reads and
// writes, and the output of outside programs run as references.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiro::testkit {

// A fresh folder under the system's temporary folder, named kiro-TAG-XXXXXX, removed with all
// it holds when the object goes. Throws when the folder cannot be made.
class TempDir {
 public:
  explicit TempDir(const std::string& tag = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The full path of NAME in this folder; NAME may go through subfolders ("DATA/SE.QDA").
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes the file NAME and gives its full path; throws when it cannot be written.
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::string write(const std::string& name, std::string_view bytes) const;
  // The bytes of the file NAME; empty when it is missing.
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

// Makes DIR the current folder while it lives, then goes back to the one before. Throws when
// DIR cannot be entered.
class CurrentDirGuard {
 public:
  explicit CurrentDirGuard(const std::string& dir);
  ~CurrentDirGuard();
  CurrentDirGuard(const CurrentDirGuard&) = delete;
  CurrentDirGuard& operator=(const CurrentDirGuard&) = delete;

 private:
  std::string old_;
};

// Whole files. The writes replace the file and say whether every byte got there; the reads give
// nothing for a file that cannot be read.
bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteFileBytes(const std::string& path, std::string_view bytes);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
std::string ReadFileText(const std::string& path);

// The standard output of a command line run by /bin/sh. STATUS, when given, gets its exit
// status, or -1 when it did not start or did not end by exiting.
std::string CommandOutput(const std::string& cmd, int* status = nullptr);

// S as one word for the shell, whatever it holds.
std::string ShellQuote(std::string_view s);

}  // namespace kiro::testkit
