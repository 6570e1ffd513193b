// The commands of kirotool. Each command's file registers it with a static KirotoolCommand.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace kiro::tool {

// Runs one command on its arguments (after the command word). Returns the exit status:
// 0 done, 1 failed (one line on stderr says why), 2 bad usage.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct KirotoolCommand {
  KirotoolCommand(const char* name, const char* usage, CommandFn run);
};

// Prints "kirotool: " and the message to stderr and returns 1.
int Fail(const std::string& message);

// Writes bytes to a plain local file; false when that fails.
bool WriteLocalFile(const std::string& path, const void* data, size_t size);

// A command-line file name (UTF-8) as a game path (CP932) naming an existing file, or false
// with the reason in `why`.
bool GameFileArgument(const std::string& file, std::string& path, std::string& why);

}  // namespace kiro::tool
