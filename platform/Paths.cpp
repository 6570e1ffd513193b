#include "platform/Paths.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/Text.h"

namespace kiro {
namespace {

constexpr bool isLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool isTrail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// ASCII letters only: in UTF-8 an ASCII byte is never part of a longer character.
std::string fold(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

// The names of one folder, grouped by their folded form; each group sorted, so the choice
// between "Data" and "DATA" on a case-sensitive disk is always the same.
struct Listing {
  std::unordered_map<std::string, std::vector<std::string>> byFolded;
};

struct Cache {
  std::mutex lock;
  std::unordered_map<std::string, Listing> folders;  // by absolute host path
};

Cache& cache() {
  static Cache c;
  return c;
}

bool readListing(const std::string& folder, Listing& out) {
  DIR* d = opendir(folder.empty() ? "/" : folder.c_str());
  if (!d) return false;
  out.byFolded.clear();
  while (dirent* e = readdir(d)) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    out.byFolded[fold(name)].emplace_back(name);
  }
  closedir(d);
  for (auto& [key, names] : out.byFolded) std::sort(names.begin(), names.end());
  return true;
}

// The exact name when it is there, else the first that differs only in case.
std::optional<std::string> find(const Listing& l, const std::string& want) {
  auto it = l.byFolded.find(fold(want));
  if (it == l.byFolded.end()) return std::nullopt;
  for (const std::string& n : it->second)
    if (n == want) return n;
  return it->second.front();
}

enum class Found { Yes, No, FolderGone };

// Looks `want` up in `folder`, reading the folder again when the cached listing lacks it.
Found lookup(const std::string& folder, const std::string& want, std::string& name) {
  Cache& c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  auto it = c.folders.find(folder);
  if (it != c.folders.end()) {
    if (auto hit = find(it->second, want)) {
      name = *hit;
      return Found::Yes;
    }
  }
  Listing fresh;
  if (!readListing(folder, fresh)) {
    const bool gone = errno == ENOENT;
    if (it != c.folders.end()) c.folders.erase(it);
    return gone ? Found::FolderGone : Found::No;
  }
  auto hit = find(fresh, want);
  c.folders[folder] = std::move(fresh);
  if (!hit) return Found::No;
  name = *hit;
  return Found::Yes;
}

void forget(const std::vector<std::string>& folders) {
  Cache& c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  for (const std::string& f : folders) c.folders.erase(f);
}

// Components between separators; a '\\' that trails a lead byte belongs to its character.
// '/' is never a trail byte, so it always separates.
std::vector<std::string_view> split(std::string_view p) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  size_t i = 0;
  while (i < p.size()) {
    uint8_t b = static_cast<uint8_t>(p[i]);
    if (isLead(b) && i + 1 < p.size() && isTrail(static_cast<uint8_t>(p[i + 1]))) {
      i += 2;
      continue;
    }
    if (b == '\\' || b == '/') {
      if (i > start) parts.push_back(p.substr(start, i - start));
      start = ++i;
      continue;
    }
    ++i;
  }
  if (i > start) parts.push_back(p.substr(start, i - start));
  return parts;
}

bool plainAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

std::string currentFolder() {
  std::string buf(256, '\0');
  for (;;) {
    if (getcwd(buf.data(), buf.size())) return std::string(buf.c_str());
    if (errno != ERANGE) return std::string();
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

namespace {

// One pass; `stale` is set when a folder that the cache said exists has gone (renamed or
// removed meanwhile), with the folders whose listings led there in `visited`.
std::string resolveOnce(std::string_view gamePath, bool& stale, std::vector<std::string>& visited) {
  const bool absolute = !gamePath.empty() && (gamePath[0] == '\\' || gamePath[0] == '/');
  // `folder` is the absolute host folder reached so far (for listings); `out` what we return.
  std::string folder = absolute ? std::string() : currentFolder();
  std::string out;
  bool onDisk = absolute || !folder.empty();  // the folder reached so far can be listed
  bool matched = false;                      // some component so far came from a listing
  for (std::string_view part : split(gamePath)) {
    std::string name;
    if (part == "." || part == "..") {
      name = std::string(part);
    } else {
      std::string raw(part);
      std::string utf8;
      const bool decoded = plainAscii(part) ? (utf8 = raw, true) : Cp932ToUtf8(part, utf8);
      name = decoded ? utf8 : raw;
      if (onDisk) {
        visited.push_back(folder);
        std::string hit;
        Found f = lookup(folder, name, hit);
        if (f == Found::No && decoded && utf8 != raw) f = lookup(folder, raw, hit);
        if (f == Found::FolderGone && matched) stale = true;
        if (f == Found::Yes) {
          name = hit;
          matched = true;
        } else {
          onDisk = false;  // nothing below a missing component exists either
        }
      }
    }
    folder += '/';
    folder += name;
    if (!out.empty() || absolute) out += '/';
    out += name;
  }
  if (out.empty()) return absolute ? "/" : ".";
  return out;
}

}  // namespace

std::string ResolvePath(std::string_view gamePath) {
  gamePath = gamePath.substr(0, gamePath.find('\0'));
  bool stale = false;
  std::vector<std::string> visited;
  std::string out = resolveOnce(gamePath, stale, visited);
  if (!stale) return out;
  forget(visited);
  visited.clear();
  return resolveOnce(gamePath, stale, visited);
}

void ForgetPathListings() {
  Cache& c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  c.folders.clear();
}

}  // namespace kiro
