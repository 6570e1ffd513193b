/*
 * Finds resource bytes by name and type, first in a list filled at run time, then in the built-in
 * table. FindResourceData does the search for both the existence test and the stream opener, which
 * copies what it finds. List entries are upper-cased once when stored, table entries at each
 * comparison.
 */
#include "core/Resources.h"

#include <algorithm>

#include "core/Cp932.h"

namespace kiro {

namespace {

struct Added {
  std::string name;  // upper-cased
  std::string type;  // upper-cased
  std::vector<uint8_t> bytes;
};

// A function-local static, so the list is constructed at first use, even during static
// initialization.
std::vector<Added>& added() {
  static std::vector<Added> a;
  return a;
}

bool sameText(const char* a, const std::string& upper) {
  return AsciiUpperCase(a) == upper;
}

}  // namespace

bool FindResourceData(const std::string& name, const std::string& type, const uint8_t*& data, size_t& size) {
  const std::string n = AsciiUpperCase(name);
  const std::string t = AsciiUpperCase(type);
  for (const Added& a : added())
    if (a.name == n && a.type == t) {
      // Points into the list's own storage, so it holds only until this resource is removed or
      // replaced.
      data = a.bytes.data();
      size = a.bytes.size();
      return true;
    }
  for (size_t i = 0; i < resources::kCount; ++i) {
    const resources::Entry& e = resources::kTable[i];
    if (sameText(e.name, n) && sameText(e.type, t)) {
      data = e.data;
      size = e.size;
      return true;
    }
  }
  return false;
}

bool HasResource(const std::string& name, const std::string& type) {
  const uint8_t* d;
  size_t s;
  return FindResourceData(name, type, d, s);
}

std::unique_ptr<TMemoryStream> OpenResourceStream(const std::string& name, const std::string& type) {
  const uint8_t* d = nullptr;
  size_t s = 0;
  if (!FindResourceData(name, type, d, s)) return nullptr;
  return std::make_unique<TMemoryStream>(std::vector<uint8_t>(d, d + s));
}

void RegisterResource(const std::string& name, const std::string& type, std::vector<uint8_t> bytes) {
  // Keeps one entry per name and type; otherwise the search would stop at the older one.
  UnregisterResource(name, type);
  added().push_back(Added{AsciiUpperCase(name), AsciiUpperCase(type), std::move(bytes)});
}

void UnregisterResource(const std::string& name, const std::string& type) {
  const std::string n = AsciiUpperCase(name);
  const std::string t = AsciiUpperCase(type);
  auto& a = added();
  a.erase(std::remove_if(a.begin(), a.end(), [&](const Added& e) { return e.name == n && e.type == t; }), a.end());
}

}  // namespace kiro
