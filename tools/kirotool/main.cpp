// kirotool: small tools over the game's data formats.
#include <cstdio>
#include <string>
#include <vector>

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
