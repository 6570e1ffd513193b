// kirotool: small tools over the game's data formats.
#include <cstdio>
#include <string>
#include <vector>

#include "core/CommonEx.h"
#include "platform/Text.h"
#include "tools/kirotool/Command.h"

namespace kiro::tool {
namespace {

struct Entry {
  const char* name;
  const char* usage;
  CommandFn run;
};

std::vector<Entry>& commands() {
  static std::vector<Entry> c;
  return c;
}

int usage() {
  std::fputs("usage: kirotool COMMAND ARGS...\n", stderr);
  for (const Entry& e : commands()) std::fprintf(stderr, "  kirotool %s\n", e.usage);
  return 2;
}

}  // namespace

KirotoolCommand::KirotoolCommand(const char* name, const char* usage, CommandFn run) {
  commands().push_back(Entry{name, usage, run});
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "kirotool: %s\n", message.c_str());
  return 1;
}

bool WriteLocalFile(const std::string& path, const void* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

bool GameFileArgument(const std::string& file, std::string& path, std::string& why) {
  if (!Utf8ToCp932(file, path)) {
    why = file + ": the name has characters the game's code page cannot hold";
    return false;
  }
  if (!FileExistsNotDir(path)) {
    why = file + ": no such file";
    return false;
  }
  return true;
}

}  // namespace kiro::tool

int main(int argc, char** argv) {
  using namespace kiro::tool;
  if (argc < 2) return usage();
  std::string name = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const Entry& e : commands())
    if (name == e.name) return e.run(args);
  return usage();
}
