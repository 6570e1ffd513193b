// kirotool: small tools over the game's data formats.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "core/CommonEx.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tools/kirotool/Command.h"

namespace kiro::tool {
namespace {

struct Entry {
  const char* name;
  const char* usage;
  CommandFn run;
};

// The list is a function-local static, so it is built on first use. KirotoolCommand objects in
// other source files register during static initialization, whose order across files is
// unspecified, and a plain global vector might not exist yet.
std::vector<Entry>& commands() {
  static std::vector<Entry> c;
  return c;
}

void printUsage(FILE* to, const Entry& e) {
  std::string lines = e.usage;
  size_t from = 0;
  // An entry's usage may span several lines, and each is printed with the program name in front.
  // For "a\nb" (size 3), `from` goes 0, 2, 4 and the loop stops after two lines.
  while (from <= lines.size()) {
    size_t end = lines.find('\n', from);
    if (end == std::string::npos) end = lines.size();
    std::fprintf(to, "  kirotool %s\n", lines.substr(from, end - from).c_str());
    from = end + 1;
  }
}

int usage(FILE* to, int status) {
  std::fputs("usage: kirotool COMMAND ARGS...\n", to);
  // The commands register in no fixed order.
  std::vector<Entry> sorted = commands();
  // The names are C strings, so strcmp is needed: comparing the pointers would sort by address.
  std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return std::strcmp(a.name, b.name) < 0; });
  for (const Entry& e : sorted) printUsage(to, e);
  return status;
}

}  // namespace

// Only the pointers are stored, so both strings must live as long as the program; string literals
// do.
KirotoolCommand::KirotoolCommand(const char* name, const char* usage, CommandFn run) {
  commands().push_back(Entry{name, usage, run});
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "kirotool: %s\n", message.c_str());
  return 1;
}

// Misuse gives status 2, whereas Fail gives 1 for a command that ran and failed. A name that isn't
// registered falls through to the full command list.
int Usage(const std::string& command, const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "kirotool: %s\n", problem.c_str());
  for (const Entry& e : commands())
    if (command == e.name) {
      std::fputs("usage:\n", stderr);
      printUsage(stderr, e);
      return 2;
    }
  return usage(stderr, 2);
}

// Both callbacks run inside the try, so list and extract may let exceptions escape. The handler
// can use args[1] because the size checks come before either call.
int RunListOrExtract(const std::string& command, const std::vector<std::string>& args,
                     int (*list)(const std::string& file),
                     int (*extract)(const std::string& file, const std::string& entry, const std::string& out)) {
  if (args.empty()) return Usage(command);
  const std::string& action = args[0];
  try {
    if (action == "list" && args.size() == 2) return list(args[1]);
    if (action == "extract" && args.size() == 4) return extract(args[1], args[2], args[3]);
  } catch (const std::exception& e) {  // a file that exists but cannot be read
    // Rows already listed are pushed out first, so the error appears after them when both streams
    // share a terminal.
    std::fflush(stdout);
    return Fail(args[1] + ": " + Cp932ToUtf8Lossy(e.what()));
  }
  if (action == "list" || action == "extract")
    return Usage(command, command + " " + action + ": wrong number of arguments");
  return Usage(command, command + " has no action \"" + action + "\"");
}

bool WriteLocalFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // too, since buffered bytes may fail to reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

namespace {

// Why the host file cannot be read, or empty when it can.
std::string unreadable(const std::string& host) {
  int err = 0;
  if (IsFolder(host, &err)) return "a folder, not a file";
  if (err != 0) return err == ENOENT || err == ENOTDIR ? "no such file" : std::strerror(err);
  File f;
  if (!f.open(host, File::Mode::Read)) return std::string("cannot be read: ") + std::strerror(f.error());
  return {};
}

}  // namespace

// On success `path` holds the CP932 form of the name as typed, not the resolved one; ResolvePath
// serves only the check here. Messages quote the original UTF-8 argument.
bool GameFileArgument(const std::string& file, std::string& path, std::string& why) {
  if (!Utf8ToCp932(file, path)) {
    why = file + ": the name has characters the game's code page cannot hold";
    return false;
  }
  // The game's own lookup, which ignores the letter case of what exists.
  const std::string problem = unreadable(ResolvePath(path));
  if (!problem.empty()) {
    why = file + ": " + problem;
    return false;
  }
  return true;
}

// Takes the name as a host path, with no CP932 conversion and no case-insensitive lookup.
bool ReadableFile(const std::string& file, std::string& why) {
  const std::string problem = unreadable(file);
  if (problem.empty()) return true;
  why = file + ": " + problem;
  return false;
}

std::string NoEntryNamed(const std::string& name) {
  std::string s = "no entry named " + name;
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
    s += " (entries are taken by the name the listing shows, not by its index)";
  return s;
}

}  // namespace kiro::tool

int main(int argc, char** argv) {
  using namespace kiro::tool;
  if (argc < 2) return usage(stderr, 2);
  std::string name = argv[1];
  if (name == "help" || name == "-h" || name == "--help") return usage(stdout, 0);
  // With no arguments after the command, both pointers are equal and the vector is empty.
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const Entry& e : commands())
    if (name == e.name) return e.run(args);
  std::fprintf(stderr, "kirotool: no command named \"%s\"\n", name.c_str());
  return usage(stderr, 2);
}
