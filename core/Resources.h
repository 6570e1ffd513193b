// Resources built into the program (resources/resources.txt): found by name and type, as the
// game's resource calls expect. Names and types compare without regard to ASCII case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Streams.h"

namespace kiro {

// The predefined bitmap type: the resource holds a bitmap without its 14-byte file header.
inline const std::string RT_BITMAP = "#2";

// The bytes of resource (name, type), or false when the program has none.
bool FindResourceData(const std::string& name, const std::string& type, const uint8_t*& data, size_t& size);
bool HasResource(const std::string& name, const std::string& type);

// A new stream over a copy of the resource's bytes at position 0, or null when there is none.
std::unique_ptr<TMemoryStream> OpenResourceStream(const std::string& name, const std::string& type);

// Adds a resource at run time (tests), or replaces one of the same name and type; found before
// the built-in ones.
void RegisterResource(const std::string& name, const std::string& type, std::vector<uint8_t> bytes);
// Removes a resource added by RegisterResource.
void UnregisterResource(const std::string& name, const std::string& type);

namespace resources {
// The built-in table, generated at build time from resources/resources.txt.
struct Entry {
  const char* name;
  const char* type;
  const uint8_t* data;
  size_t size;
};
extern const Entry kTable[];
extern const size_t kCount;
}  // namespace resources

}  // namespace kiro
