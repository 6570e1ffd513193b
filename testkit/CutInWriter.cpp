/*
 * Builds a cut-in script in memory: CutInScript lays down the header, then appends a record per
 * frame from CutInFrameBytes, which has PutLayer write one word for an empty layer or six for a
 * filled one.
 */
#include "testkit/CutInWriter.h"

#include "core/LittleEndian.h"

namespace kiro::testkit {
namespace {

constexpr int32_t kNone = 0x7FFFFFFF;

void PutLayer(std::vector<uint8_t>& b, const std::map<int, CutInLayer>& m, int i) {
  const auto it = m.find(i);
  if (it == m.end()) return AppendLE32(b, static_cast<uint32_t>(kNone));
  for (int32_t v : {it->second.at.X, it->second.at.Y, it->second.src.Left, it->second.src.Top, it->second.src.Right,
                    it->second.src.Bottom})
    AppendLE32(b, static_cast<uint32_t>(v));
}

}  // namespace

std::vector<uint8_t> CutInFrameBytes(const CutInFrame& f) {
  std::vector<uint8_t> b;
  AppendLE32(b, 0);
  AppendLE32(b, static_cast<uint32_t>(f.delay));
  for (int32_t s : f.sounds) AppendLE32(b, static_cast<uint32_t>(s));
  // Layers go out by slot number, so a map key outside 0..15 is not written. A frame with no
  // layers gives 30 words, 120 bytes; each filled layer adds 20 bytes.
  for (int i = 0; i < 16; ++i) PutLayer(b, f.layers, i);
  for (int i = 0; i < 4; ++i) PutLayer(b, f.effects, i);
  for (int32_t v : {f.unitX, f.unitY, f.unitCell, f.unitLayer, 0}) AppendLE32(b, static_cast<uint32_t>(v));
  return b;
}

std::vector<uint8_t> CutInScript(const std::string& sheet, const std::vector<CutInFrame>& frames, bool end) {
  std::vector<uint8_t> b(96, 0);
  // A longer name is cut at 20 bytes; a shorter one keeps the zeros behind it.
  for (size_t i = 0; i < 20 && i < sheet.size(); ++i) b[8 + i] = static_cast<uint8_t>(sheet[i]);
  for (const CutInFrame& f : frames) {
    const std::vector<uint8_t> r = CutInFrameBytes(f);
    b.insert(b.end(), r.begin(), r.end());
  }
  if (end) AppendLE32(b, static_cast<uint32_t>(-1));
  return b;
}

}  // namespace kiro::testkit
