// Picture and script archives (NAF): a directory read once, entry bytes read from the file
// on every request.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Streams.h"

namespace kiro {

class TNAF {
 public:
  // Never fails: a missing file or a bad header gives a closed archive.
  explicit TNAF(const std::string& fileName);
  virtual ~TNAF() = default;
  TNAF(const TNAF&) = delete;
  TNAF& operator=(const TNAF&) = delete;

  bool Opened() const { return opened_; }
  int32_t Count() const;
  const std::string& FileName() const { return fileName_; }

  bool FindEntry(const std::string& name, int32_t& index) const;
  int32_t IndexOfEntry(const std::string& name) const;
  bool HasEntry(const std::string& name) const;
  int32_t GetEntryInfo(const std::string& name, std::string& typeTag, int32_t& offset, int32_t& size) const;
  int32_t EntryOffset(const std::string& name) const;
  bool GetEntryInfoByIndex(int32_t index, std::string& name, std::string& typeTag, int32_t& offset,
                           int32_t& size) const;
  // A new stream of the entry's bytes at position 0, or null (size 0).
  std::unique_ptr<TMemoryStream> ExtractEntry(const std::string& name, int32_t& size) const;
  std::unique_ptr<TMemoryStream> ExtractEntryByIndex(int32_t index, int32_t& size) const;
  bool ReadEntryData(const std::string& name, void* buffer, int32_t count) const;
  bool ReadBlock(void* buffer, int32_t count, int32_t offset) const;

 private:
  bool opened_ = false;
  uint8_t header_[64] = {};
  std::string fileName_;
  std::vector<std::string> names_;
  std::vector<std::string> types_;
  std::vector<int32_t> offsets_;
  std::vector<int32_t> sizes_;
  std::unordered_map<std::string, int32_t> index_;  // upper-cased name -> last entry of that name
};

}  // namespace kiro
