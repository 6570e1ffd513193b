// The graphics utility unit: band compositing, strip text and numbers, the saved copy.
#include "presentation/N2rGraphicUtil.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Platform.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro {

// Composes bands of a back buffer, an add layer and a key layer into a work strip, and draws text
// and numbers cell by cell from glyph strips. For a band, each key row is first split into runs of
// one colour code, so the choice of rule is made per run and not per pixel. Text and numbers both
// become cell positions that pass through one drawing helper, which picks the blend rule. The run
// cache and the single saved picture outlive the calls; a saved picture must be restored before
// another can be taken.
std::unique_ptr<TBitmapX> SavedScreenCopy;

// Each lane is taken out before adding, so a sum of up to 510 cannot carry into its neighbour:
// lanes 255 and 0 give 127.
TColor AverageColor2(TColor a, TColor b) {
  TColor out = 0;
  for (int shift = 0; shift < 24; shift += 8) out |= ((((a >> shift) & 255) + ((b >> shift) & 255)) >> 1) << shift;
  return out;
}

// The four lanes are summed before the one division. Averaging pairs and then the pairs' results
// would round down twice: 1, 2, 2, 3 gives 8 >> 2 = 2 here, but 1 by pairs.
TColor AverageColor4(TColor a, TColor b, TColor c, TColor d) {
  TColor out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const TColor sum = ((a >> shift) & 255) + ((b >> shift) & 255) + ((c >> shift) & 255) + ((d >> shift) & 255);
    out |= (sum >> 2) << shift;
  }
  return out;
}

namespace {

// What the key layer's colour code asks of a pixel.
enum class Code : uint8_t { Key, Scene, Under, Over };

// Pixels are stored blue, green, red. The match is exact, so a shade one step off a code colour is
// an ordinary key pixel.
Code CodeOf(const uint8_t* k) {
  const uint8_t b = k[0], g = k[1], r = k[2];
  if (b == 0 && g == 255 && r == 0) return Code::Scene;                                   // green
  if ((b == 255 && g == 0 && r == 255) || (b == 0 && g == 255 && r == 255)) return Code::Under;  // magenta, yellow
  if (b == 255 && g == 255 && r == 0) return Code::Over;                                  // cyan
  return Code::Key;
}

// A key layer row as runs of one code. The band's key layer (the window frame and its buttons)
// changes rarely, so the runs of each row are kept with a copy of the row they were made from,
// and made again only when the row differs.
struct Run {
  int32_t start, length;
  Code code;
};
// The runs lie in order without gaps and together cover the pixels held in bytes, three bytes to a
// pixel.
struct KeyRow {
  std::vector<uint8_t> bytes;
  std::vector<Run> runs;
};
std::vector<KeyRow> gKeyRows;  // by key layer row

// The slot is chosen by row number alone, so another key layer or width shares it; the size and
// byte comparison then forces a rebuild. The returned reference holds until a later call rebuilds
// that row or grows the table.
const std::vector<Run>& RunsOf(const uint8_t* key, int32_t row, int32_t n) {
  if (gKeyRows.size() <= static_cast<size_t>(row)) gKeyRows.resize(static_cast<size_t>(row) + 1);
  KeyRow& k = gKeyRows[static_cast<size_t>(row)];
  const size_t bytes = 3 * static_cast<size_t>(n);
  if (k.bytes.size() == bytes && std::memcmp(k.bytes.data(), key, bytes) == 0) return k.runs;
  k.bytes.assign(key, key + bytes);
  k.runs.clear();
  for (int32_t x = 0; x < n; ++x) {
    const Code c = CodeOf(key + 3 * static_cast<ptrdiff_t>(x));
    // Codes Key, Key, Scene become the runs {0, 2, Key} and {2, 1, Scene}.
    if (!k.runs.empty() && k.runs.back().code == c)
      ++k.runs.back().length;
    else
      k.runs.push_back(Run{x, 1, c});
  }
  return k.runs;
}

// The restrict pointers promise that out overlaps none of the inputs; the caller rejects a work
// strip that is also a layer for this reason.
void composeRow(uint8_t* __restrict out, const uint8_t* __restrict back, const uint8_t* __restrict add,
                const uint8_t* __restrict key, int32_t keyRow, int32_t n) {
  for (const Run& r : RunsOf(key, keyRow, n)) {
    const ptrdiff_t at = 3 * static_cast<ptrdiff_t>(r.start);
    const int32_t bytes = 3 * r.length;
    uint8_t* __restrict o = out + at;
    const uint8_t* __restrict b = back + at;
    const uint8_t* __restrict a = add + at;
    switch (r.code) {
      case Code::Key: std::memcpy(o, key + at, static_cast<size_t>(bytes)); break;
      case Code::Scene: std::memcpy(o, b, static_cast<size_t>(bytes)); break;
      case Code::Under:
        // The sum is made as int and clamped before narrowing: back 200 and add 220 give 50 + 220
        // = 270, stored as 255 where a plain byte would wrap to 14.
        for (int32_t j = 0; j < bytes; ++j) o[j] = static_cast<uint8_t>(std::min(255, (b[j] >> 2) + a[j]));
        break;
      case Code::Over:
        for (int32_t j = 0; j < bytes; ++j) o[j] = static_cast<uint8_t>(std::min(255, b[j] + a[j]));
        break;
    }
  }
}

// Rows from..from + rows - 1 all exist in the bitmap.
bool hasRows(const TBitmapX& b, int64_t from, int32_t rows) { return from >= 0 && from + rows <= b.H(); }

void drawCell(TBitmapX& dest, const TBitmapX& font, int64_t x, int64_t y, const TRect& cell, uint8_t mode) {
  // Past the coordinates a bitmap can have, nothing would show.
  if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return;
  const auto cx = static_cast<int32_t>(x), cy = static_cast<int32_t>(y);
  switch (mode) {
    case 0: dest.BlitKeyed(cx, cy, cell, font); break;
    case 1: dest.BlitKeyedAdd(cx, cy, cell, font); break;
    case 2: dest.BlitKeyedMultiply(cx, cy, cell, font); break;
    case 3: dest.BlitKeyedInvert(cx, cy, cell, font); break;
    case 4: dest.BlitKeyedXor(cx, cy, cell, font); break;
    case 5: dest.BlitKeyedBlend50(cx, cy, cell, font); break;
    case 6:
      if (font.HasAlpha()) {
        dest.BlitAlpha(cx, cy, cell, font, 100);
      } else {
        dest.BlitKeyed(cx, cy, cell, font);
      }
      break;
    case 7:
      if (font.HasAlpha()) {
        dest.BlitAlphaInvert(cx, cy, cell, font);
      } else {
        dest.BlitKeyed(cx, cy, cell, font);
      }
      break;
    default: break;
  }
}

// A space falls to the blank cell 12, which is how right-aligned numbers get their padding.
int32_t numberGlyph(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return 14 + (c - 'A');
  switch (c) {
    case '.': return 10;
    case '-': return 11;
    case '%': return 13;
    default: return 12;
  }
}

}  // namespace

void CompositeKeyedBands(Canvas& dc, TBitmapX& work, const TBitmapX& back, int32_t top, int32_t bottom,
                         const TBitmapX& addLayer, int32_t addTop, const TBitmapX& keyLayer, int32_t keyTop) {
  const int32_t rows = work.H();
  if (rows <= 0) return;
  if (&work == &back || &work == &addLayer || &work == &keyLayer) return;
  const int32_t width = std::min({work.W(), back.W(), addLayer.W(), keyLayer.W()});
  if (width <= 0) return;
  const int64_t bands = (int64_t{bottom} - top) / rows;
  // Only the bands that lie inside the back buffer are looked at.
  const int64_t first = top >= 0 ? 0 : (-int64_t{top} + rows - 1) / rows;
  // Room is the lowest start a band may have, counted from top. With 100 back rows, bands of 8 and
  // top 0 it is 92, so band 11 (rows 88 to 95) is the last. Negative room needs its own test,
  // since -1 / 8 truncates to 0 and would admit band 0.
  const int64_t room = int64_t{back.H()} - rows - top;
  const int64_t last = room < 0 ? -1 : std::min(bands - 1, room / rows);
  for (int64_t b = first; b <= last; ++b) {
    const int64_t m = b * rows;
    const int64_t screenRow = top + m, addRow = addTop + m, keyRow = keyTop + m;
    // Skips and does not stop: with a negative addTop or keyTop the early bands lie outside the
    // layer while later ones lie inside.
    if (!hasRows(addLayer, addRow, rows) || !hasRows(keyLayer, keyRow, rows)) continue;
    for (int32_t r = 0; r < rows; ++r) {
      composeRow(work.GetRow(r), back.GetRow(static_cast<int32_t>(screenRow + r)),
                 addLayer.GetRow(static_cast<int32_t>(addRow + r)), keyLayer.GetRow(static_cast<int32_t>(keyRow + r)),
                 static_cast<int32_t>(keyRow + r), width);
    }
    // The copy must come before the next band, which overwrites the same work rows.
    dc.copyRect(RectLTWH(0, static_cast<int32_t>(screenRow), width, rows), work.View(), TRect{0, 0, width, rows});
  }
}

void DrawFontText(TBitmapX& dest, const TBitmapX& font, int32_t x, int32_t y, const std::string& text, uint8_t mode,
                  int32_t spacing, int32_t yStep, Control* form) {
  const int32_t cellW = font.W() / 95;
  if (cellW < 3) return;
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so bytes from 128 up fail the range test where a signed char would be negative.
    const auto c = static_cast<uint8_t>(text[i]);
    const auto n = static_cast<int64_t>(i);
    if (c >= 32 && c <= 126) {
      drawCell(dest, font, x + n * (int64_t{spacing} + cellW), y + n * yStep,
               RectLTWH((c - 32) * cellW, 0, cellW, font.H()), mode);
    }
    if (form) form->Repaint();
  }
}

bool DrawFontNumber(TBitmapX& dest, const TBitmapX& font, int32_t x, int32_t y, int32_t digits, int32_t value,
                    bool zeroPad, bool percent, uint8_t mode, bool dashes, int32_t spacing, int32_t yStep,
                    int32_t glyphCount, Control* form) {
  if (digits < 1 || digits > 10) return false;
  // In 64 bits: the magnitude of the smallest 32-bit value does not fit 32.
  const int64_t magnitude = value < 0 ? -int64_t{value} : int64_t{value};
  // The sign is not counted: with 3 digits -999 passes and 1000 fails. The range check above keeps
  // the index inside the table.
  if (!dashes && magnitude > DigitLimits[digits - 1]) return false;
  if (glyphCount <= 0) return false;
  const int32_t cellW = font.W() / glyphCount;
  if (cellW < 3) return false;

  std::string text;
  if (dashes) {
    text.assign(static_cast<size_t>(digits), '-');
  } else {
    char buf[32];
    // For -7 in 3 digits, zero padding gives 007 without the sign, the other form a space and then
    // -7.
    if (zeroPad) {
      std::snprintf(buf, sizeof buf, "%0*" PRId64, digits, magnitude);
    } else {
      std::snprintf(buf, sizeof buf, "%*" PRId32, digits, value);
    }
    text = buf;
  }
  if (percent) text += '%';

  for (size_t i = 0; i < text.size(); ++i) {
    const auto n = static_cast<int64_t>(i);
    drawCell(dest, font, x + n * (int64_t{spacing} + cellW), y + n * yStep,
             RectLTWH(numberGlyph(text[i]) * cellW, 0, cellW, font.H()), mode);
    if (form) form->Repaint();
  }
  return true;
}

bool SaveScreenCopy(const TBitmapX& bitmap) {
  if (SavedScreenCopy) return false;
  SavedScreenCopy = bitmap.CopyRegion(bitmap.BoundsRect());
  return true;
}

// The copy is released last because the draw reads it; after that SaveScreenCopy accepts a new
// picture.
bool RestoreScreenCopy(TBitmapX& bitmap, Control* form) {
  if (!SavedScreenCopy) return false;
  bitmap.DrawBitmap(0, 0, *SavedScreenCopy, 0, nullptr);
  if (form) form->Repaint();
  SavedScreenCopy.reset();
  return true;
}

}  // namespace kiro
