// The commands of kirotool. Each command's file registers it with a static KirotoolCommand.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace kiro::tool {

// Runs one command on its arguments (after the command word). Returns the exit status:
// 0 done, 1 failed (one line on stderr says why), 2 bad usage.
using CommandFn = int (*)(const std::vector<std::string>& args);

// `usage` holds one line per form of the command, each the arguments after "kirotool" and,
// after some spaces, what that form does.
struct KirotoolCommand {
  KirotoolCommand(const char* name, const char* usage, CommandFn run);
};

// Prints "kirotool: " and the message to stderr and returns 1.
int Fail(const std::string& message);

// The usage of one command on stderr, after "kirotool: " and `problem` when there is one;
// returns 2.
int Usage(const std::string& command, const std::string& problem = {});

// Writes bytes to a plain local file; false when that fails.
bool WriteLocalFile(const std::string& path, const void* data, size_t size);

// A command-line file name (UTF-8) as a game path (CP932) naming an existing, readable file,
// or false with the reason, naming the file as typed, in `why`.
bool GameFileArgument(const std::string& file, std::string& path, std::string& why);

// A host file that can be read, or false with the reason in `why` (no such file, a folder, the
// system's reason).
bool ReadableFile(const std::string& file, std::string& why);

// The "list FILE" and "extract FILE NAME OUT" actions of an archive command: runs the one the
// arguments name, turns a file that exists but cannot be read into a failure naming it, and
// gives the command's usage for anything else.
int RunListOrExtract(const std::string& command, const std::vector<std::string>& args,
                     int (*list)(const std::string& file),
                     int (*extract)(const std::string& file, const std::string& entry, const std::string& out));

// "no entry named NAME", with a hint when NAME looks like an index of a listing.
std::string NoEntryNamed(const std::string& name);

}  // namespace kiro::tool
