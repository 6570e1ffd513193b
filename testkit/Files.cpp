/*
 * Wraps file calls and popen for tests. Both TempDir::write forms end in the string_view
 * WriteFileBytes, and the reads in ReadFileText, so opening and closing are handled once for each
 * direction. TempDir::write turns a failed write into an exception, while the free functions
 * report failure through their results.
 */
#include "testkit/Files.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace kiro::testkit {

namespace fs = std::filesystem;

TempDir::TempDir(const std::string& tag) {
  std::string tmpl = (fs::temp_directory_path() / ("kiro-" + tag + "-XXXXXX")).string();
  // mkdtemp fills in the six X's in place, so it needs the string's own buffer, and path_ is taken
  // afterwards.
  if (!mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;  // a destructor must not throw; a leftover folder is harmless
  fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  return write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string TempDir::write(const std::string& name, std::string_view bytes) const {
  std::string p = file(name);
  if (!WriteFileBytes(p, bytes)) throw std::runtime_error("cannot write " + p);
  return p;
}

std::string TempDir::read(const std::string& name) const { return ReadFileText(file(name)); }

// The current folder belongs to the whole process, so nested guards must end in reverse order.
CurrentDirGuard::CurrentDirGuard(const std::string& dir) : old_(fs::current_path().string()) {
  fs::current_path(dir);
}

CurrentDirGuard::~CurrentDirGuard() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  return WriteFileBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool WriteFileBytes(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; it also flushes, so a
  // write error may show up here.
  return std::fclose(f) == 0 && ok;
}

std::string ReadFileText(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[65536];
  while (size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  std::fclose(f);
  return out;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::string s = ReadFileText(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::string CommandOutput(const std::string& cmd, int* status) {
  std::string out;
  int rc = -1;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    rc = pclose(p);
  }
  // -1 from popen or pclose is ruled out before the wait macros look at rc. Exit code 3 gives 3;
  // death by a signal gives -1.
  if (status) *status = rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string ShellQuote(std::string_view s) {
  std::string q = "'";
  // A quote inside closes the word, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
  return q + "'";
}

}  // namespace kiro::testkit
