// The shared service unit: file access at an offset (names are CP932 game paths, resolved
// against what is on disk).
#pragma once
#include <cstdint>
#include <string>

namespace kiro {

bool FileExistsNotDir(const std::string& name);
int64_t FileSizeOf(const std::string& name);
bool MakeWritable(const std::string& name);
// Each opens the file, positions it, transfers and closes it again. A file that exists but
// cannot be opened raises EFOpenError; one that cannot be created or made writable raises
// EFCreateError; a write that stops short (a full disk) raises EFWriteError.
int32_t ReadFileAt(const std::string& name, void* buffer, int32_t size, int32_t offset);
int32_t WriteFileAt(const std::string& name, const void* buffer, int32_t size, int32_t offset);
int32_t WriteIntAt(const std::string& name, int32_t value, int32_t offset);

// The files the game keeps (options, saves) are never written in place: the file's bytes with
// [offset, offset + size) replaced (grown as WriteFileAt would, a gap reading as zeros) go to a
// new file beside it, which is flushed and renamed over it, so that after a crash or a power
// cut the file holds the old bytes or the new ones. A file that cannot be made or written (a
// read-only folder, a full disk) raises EFCreateError or EFWriteError and the old file stays
// as it was. A negative offset or size writes nothing.
void ReplaceFileAt(const std::string& name, const void* buffer, int32_t size, int32_t offset);

// A file named in a message: the path the system knows it by, as game text.
std::string ShownFileName(const std::string& name);

}  // namespace kiro
