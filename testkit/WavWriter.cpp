/*
 * Puts WAVE files together chunk by chunk in memory. MakeWav builds everything after the RIFF size
 * field first, because that field needs the finished length, and takes extra chunks and false
 * sizes from the shape. RampPattern yields data to pass in, InfoChunk a chunk for one of the
 * shape's lists, and MusicFile trims the default shape to a fixed layout.
 */
#include "testkit/WavWriter.h"

#include "core/LittleEndian.h"

namespace kiro::testkit {
namespace {

void putId(std::vector<uint8_t>& o, const std::string& id) {
  // Short ids are filled up with spaces and long ones cut, so an id takes four bytes.
  for (size_t i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(i < id.size() ? id[i] : ' '));
}

void putChunk(std::vector<uint8_t>& o, const WavChunk& c) {
  putId(o, c.id);
  AppendLE32(o, static_cast<uint32_t>(c.body.size()));
  o.insert(o.end(), c.body.begin(), c.body.end());
  // Chunks start at even offsets, so an odd body gets a pad byte that its size field does not
  // count.
  if (c.body.size() & 1) o.push_back(0);
}

}  // namespace

std::vector<uint8_t> MakeWav(const WavShape& s, const std::vector<uint8_t>& data) {
  // 16-bit stereo gives 2 * 16 / 8 = 4 bytes a frame. A forced value also enters the byte rate
  // below.
  const uint16_t align = s.blockAlign ? *s.blockAlign : static_cast<uint16_t>(s.channels * s.bits / 8);
  WavChunk fmt{"fmt ", {}};
  std::vector<uint8_t>& f = fmt.body;
  AppendLE16(f, s.formatTag);
  AppendLE16(f, s.channels);
  AppendLE32(f, s.rate);
  AppendLE32(f, s.rate * align);
  AppendLE16(f, align);
  AppendLE16(f, s.bits);
  // The extension's length: 22 covers the valid bits (2), the speaker mask (4) and the GUID (16),
  // which brings the chunk to 40 bytes.
  if (s.fmtSize >= 18) AppendLE16(f, s.fmtSize == 40 ? 22 : 0);
  if (s.fmtSize == 40) {
    AppendLE16(f, s.bits);                       // valid bits per sample
    AppendLE32(f, s.channels == 1 ? 0x4 : 0x3);  // speaker positions
    AppendLE16(f, s.subFormat);                  // sub-format GUID, first two bytes
    static const uint8_t kTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                      0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    f.insert(f.end(), kTail, kTail + 14);
  }
  std::vector<uint8_t> body;
  putId(body, "WAVE");
  for (const WavChunk& c : s.beforeFmt) putChunk(body, c);
  putChunk(body, fmt);
  for (const WavChunk& c : s.beforeData) putChunk(body, c);
  // Written by hand instead of through putChunk so that the size field can differ from the data;
  // the pad byte follows the real size.
  putId(body, "data");
  AppendLE32(body, s.dataSizeField ? *s.dataSizeField : static_cast<uint32_t>(data.size()));
  body.insert(body.end(), data.begin(), data.end());
  if (data.size() & 1) body.push_back(0);
  for (const WavChunk& c : s.afterData) putChunk(body, c);
  std::vector<uint8_t> out;
  putId(out, "RIFF");
  AppendLE32(out, s.riffSizeField ? *s.riffSizeField : static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> MusicFile(const std::vector<uint8_t>& data) {
  // The samples start at byte 44: 12 for RIFF and WAVE, 24 for the fmt chunk, 8 for the data
  // header.
  std::vector<uint8_t> out = MakeWav(WavShape{}, data);
  // Canonical: no pad byte after odd data, so the samples end where the file ends.
  out.resize(44 + data.size());
  return out;
}

std::vector<uint8_t> RampPattern(uint32_t frames, uint32_t first) {
  std::vector<uint8_t> out;
  out.reserve(size_t{frames} * 4);
  // The low half is the left sample: frame value 0x00010002 is left 2, right 1.
  for (uint32_t i = 0; i < frames; ++i) AppendLE32(out, first + i);
  return out;
}

WavChunk InfoChunk(const std::string& text) {
  WavChunk c{"LIST", {}};
  putId(c.body, "INFO");
  WavChunk item{"ISFT", std::vector<uint8_t>(text.begin(), text.end())};
  // The terminator counts in the item's size, so "abcd" gives size 5 and then a pad byte.
  item.body.push_back(0);
  putChunk(c.body, item);
  return c;
}

}  // namespace kiro::testkit
