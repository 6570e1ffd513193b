/*
 * Codes a picture from its bottom row up, one record per row, with a first byte that tells the
 * coding. A row can lean on the row below because that one has already been written. WriteZqc lays
 * down a fixed header, appends the records and, for a picture with alpha, appends the packed
 * values and goes back to fill in their header fields. EncodeTokens serves both the colour planes
 * and the alpha rows.
 */
#include "testkit/ZqcWriter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/LittleEndian.h"

namespace kiro::testkit {

namespace {

// Records are built in buffers sized for the worst case and cut to length: the demo data set
// writes some hundreds of megapixels through here, also in the sanitizer build.
std::vector<uint8_t> DeltaRecord(const uint8_t* row, const uint8_t* below, size_t n) {
  // One bit per byte of the row, rounded up: 10 bytes need 2 mask bytes. The changed bytes follow
  // the mask in row order.
  const size_t maskBytes = (n + 7) / 8;
  std::vector<uint8_t> rec(1 + maskBytes + n, 0);
  rec[0] = 2;
  uint8_t* mask = rec.data() + 1;
  uint8_t* o = mask + maskBytes;
  for (size_t i = 0; i < n; ++i)
    if (row[i] != below[i]) {
      // The highest bit comes first: byte 10 of the row sets 0x20 in the second mask byte.
      mask[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
      *o++ = row[i];
    }
  rec.resize(static_cast<size_t>(o - rec.data()));
  return rec;
}

std::vector<uint8_t> PlanesRecord(const uint8_t* row, size_t width, int minRun) {
  std::vector<uint8_t> rec{3};
  // Blue, green and red are coded apart, three bytes a step. An end token closes each plane, so no
  // lengths are needed between them.
  for (size_t c = 0; c < 3; ++c) {
    std::vector<uint8_t> plane = EncodeTokens(row + c, width, 3, minRun);
    rec.insert(rec.end(), plane.begin(), plane.end());
  }
  return rec;
}

}  // namespace

void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
  // Comparing the remainder instead of at + 4 keeps a huge offset from wrapping round; the first
  // test keeps the subtraction from going below zero.
  if (at > bytes.size() || bytes.size() - at < 4) throw std::out_of_range("PutI32: the word lies outside the bytes");
  WriteLE32(bytes.data() + at, static_cast<uint32_t>(value));
}

// Walks from run to run and holds short ones back as literals until a long run or the end comes.
// With minRun 3 the values 5 5 5 5 7 8 become 4 5, then 0 2 7 8, then 0 0.
std::vector<uint8_t> EncodeTokens(const uint8_t* values, size_t count, size_t step, int minRun) {
  // At worst every value is a run token of two bytes, or literals with a two-byte token per 255.
  std::vector<uint8_t> out(2 * count + 2 * (count / 255 + 2) + 2);
  uint8_t* o = out.data();
  // The literals waiting for their token: the values from litStart on, litLen of them.
  size_t litStart = 0, litLen = 0;
  auto flush = [&] {
    // A count has to fit one byte, so 600 literals go out as 255, 255 and 90. With nothing waiting
    // the loop does not run, so a zero count appears only in the end token.
    for (size_t i = 0; i < litLen; i += 255) {
      const size_t n = std::min<size_t>(255, litLen - i);
      *o++ = 0;
      *o++ = static_cast<uint8_t>(n);
      for (size_t k = 0; k < n; ++k) *o++ = values[(litStart + i + k) * step];
    }
    litLen = 0;
  };
  size_t i = 0;
  while (i < count) {
    const uint8_t v = values[i * step];
    size_t run = 1;
    while (i + run < count && run < 255 && values[(i + run) * step] == v) ++run;
    if (static_cast<int>(run) >= minRun) {
      flush();
      *o++ = static_cast<uint8_t>(run);
      *o++ = v;
    } else {
      // Short runs in a row are adjacent in the input, so a start and a length describe them
      // without a copy.
      if (litLen == 0) litStart = i;
      litLen += run;
    }
    i += run;
  }
  flush();
  *o++ = 0;
  *o++ = 0;
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::vector<uint8_t> WriteZqc(const ZqcImage& image, const ZqcOptions& options) {
  // Negative sizes count as empty here, while the header below gets the numbers as given.
  const size_t w = static_cast<size_t>(std::max(image.width, 0));
  const size_t h = static_cast<size_t>(std::max(image.height, 0));
  const size_t n = 3 * w;
  if (image.bgr.size() != n * h) throw std::invalid_argument("WriteZqc: pixel bytes do not match the size");
  const bool zqa = !image.alpha.empty();
  if (zqa && image.alpha.size() != w * h) throw std::invalid_argument("WriteZqc: alpha values do not match the size");

  std::vector<uint8_t> out;
  out.resize(zqc::kHeaderSize, 0);
  std::memcpy(out.data(), zqa ? "ZQA1" : "ZQC1", 4);
  PutI32(out, zqc::kPixelOffset, static_cast<int32_t>(zqc::kHeaderSize));
  PutI32(out, zqc::kWidth, image.width);
  PutI32(out, zqc::kHeight, image.height);
  PutI32(out, zqc::kMaskBytes, static_cast<int32_t>((n + 7) / 8));

  const std::vector<uint8_t> zero(n, 0);
  for (size_t k = 0; k < h; ++k) {
    const size_t y = h - 1 - k;
    const uint8_t* row = image.bgr.data() + y * n;
    // The bottom row has nothing below it, so its delta is taken against zeros.
    const uint8_t* below = k == 0 ? zero.data() : image.bgr.data() + (y + 1) * n;
    // The options count rows from the top, though the records go out from the bottom.
    ZqcRow mode = y < options.rows.size() ? options.rows[y] : options.mode;
    std::vector<uint8_t> rec;
    if (mode == ZqcRow::Auto) {
      // The first record is not chosen as a copy, even for a bottom row of zeros that equals the
      // zero row.
      if (k > 0 && std::memcmp(row, below, n) == 0) {
        mode = ZqcRow::Copy;
      } else {
        std::vector<uint8_t> delta = DeltaRecord(row, below, n);
        std::vector<uint8_t> planes = PlanesRecord(row, w, options.minRun);
        rec = delta.size() <= planes.size() ? std::move(delta) : std::move(planes);
        // A raw record takes 1 + n bytes and wins only when strictly shorter; between the other
        // two a tie goes to delta.
        if (rec.size() > 1 + n) mode = ZqcRow::Raw;
      }
    }
    switch (mode) {
      case ZqcRow::Raw:
        rec.assign(1, 1);
        rec.insert(rec.end(), row, row + n);
        break;
      case ZqcRow::Delta:
        rec = DeltaRecord(row, below, n);
        break;
      case ZqcRow::Planes:
        rec = PlanesRecord(row, w, options.minRun);
        break;
      case ZqcRow::Copy:
        rec.assign(1, options.copyByte);
        break;
      // Auto is left over only when rec already holds the chosen delta or planes record.
      case ZqcRow::Auto:
        break;
    }
    out.insert(out.end(), rec.begin(), rec.end());
  }

  if (zqa) {
    PutI32(out, zqc::kAlphaOffset, static_cast<int32_t>(out.size()));
    AppendLE32(out, static_cast<uint32_t>(static_cast<int32_t>(w * h)));
    // Taken after the count word, so the packed size covers the tokens alone.
    const size_t packedStart = out.size();
    // Alpha goes top row first, unlike the pixels, and each row has its own end token, so no run
    // crosses a row's edge.
    for (size_t y = 0; y < h; ++y) {
      std::vector<uint8_t> seq = EncodeTokens(image.alpha.data() + y * w, w, 1, options.minRun);
      out.insert(out.end(), seq.begin(), seq.end());
    }
    PutI32(out, zqc::kAlphaPackedSize, static_cast<int32_t>(out.size() - packedStart));
  }
  return out;
}

}  // namespace kiro::testkit
