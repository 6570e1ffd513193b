// TBitmapX: the 24-bit picture behind every drawing surface of the game, its loaders (loose
// files, program resources, archive entries) and its two picture formats (our own Windows-bitmap
// reader and the ZQC/ZQA decoder).
//
// Pixels are 3 bytes, blue, green, red; row Y (0 at the top) is reached through GetRow and holds
// W pixels followed by the bytes that pad it to a multiple of 4 (Stride). An optional alpha map
// holds one byte per pixel (0 transparent, 255 opaque), row-major with row 0 first.
//
// An empty bitmap (W = H = 0) has no rows at all and is never written: every operation clips to
// W and H, whatever BoundsRect reports.
//
// The class is one unit with its implementation split by topic into presentation/ZQGraphicBM/:
//   bitmap.cpp   construction, geometry, pixel access
//   loaders.cpp  loose files and program resources: the decoder by extension, resource type
//   archive.cpp  archive entries: the decoder by type tag
//   bmp.cpp      Windows bitmaps
//   zqc.cpp      ZQC/ZQA pictures
// Drawing operations add their own sections at the end of the public part, each topic in its
// own .cpp of that folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Types.h"

namespace kiro {

class Control;
class TMemoryStream;
class TNAF;
class TStream;
namespace blit {
struct Spans;
}
namespace fx {
class Scratch;
}

// The transparent key of all keyed drawing: pixel bytes blue 255, green 0, red 255.
inline constexpr TColor ColorKey = 0xFF00FF;

// The draw-mode byte of TBitmapX::DrawBitmap: 0 copy, 1 keyed saturating add, 2 keyed multiply,
// 3 keyed inverted source, 4 keyed xor, 5 keyed 50 % blend, 6 per-pixel alpha, 7 per-pixel alpha
// of the inverted source; larger values copy.
using TDrawMode = uint8_t;

// Largest picture a loader accepts, in pixels; a header that claims more is refused as corrupt.
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 24;

class TBitmapX {
 public:
  // -------------------------------------------------------------------------------------------
  // Construction (bitmap.cpp, loaders.cpp, archive.cpp). Each Create* returns a new bitmap the
  // caller owns; a source that is missing or cannot be decoded gives an empty one, never an
  // error.

  TBitmapX() = default;
  static std::unique_ptr<TBitmapX> Create();
  // FillColor $FFFFFF leaves the new pixels black (as new storage comes); any other colour fills.
  static std::unique_ptr<TBitmapX> CreateSize(int32_t width, int32_t height, TColor fillColor);
  // By the upper-cased extension: ".ZQC" and ".ZQA" are ZQC/ZQA pictures, anything else a
  // Windows bitmap.
  static std::unique_ptr<TBitmapX> CreateFromFile(const std::string& fileName);
  // A program resource (core/Resources.h): type "ZQC" or "ZQA" reads the resource of type "ZQC"
  // as a ZQC/ZQA picture; RT_BITMAP a bitmap without its file header; any other type ("ZQBMP")
  // a complete Windows bitmap file. The type comparison is exact.
  static std::unique_ptr<TBitmapX> CreateFromResource(const std::string& resName, const std::string& resType);
  // An archive entry by its type tag, compared exactly: "ZQC" and "ZQA" are ZQC/ZQA pictures,
  // "BMP" and "ZQW" Windows bitmaps; any other tag, an absent entry or no archive: empty.
  static std::unique_ptr<TBitmapX> CreateFromArchive(const TNAF* archive, const std::string& name);
  static std::unique_ptr<TBitmapX> CreateFromArchiveIndex(const TNAF* archive, int32_t index);

  // -------------------------------------------------------------------------------------------
  // Loaders (loaders.cpp, archive.cpp). Each replaces the picture of this bitmap.

  // Nothing happens when the entry is absent; a corrupt bitmap leaves this bitmap empty.
  void LoadBmpFromArchive(const TNAF* archive, const std::string& name);
  void LoadBmpFromArchiveIndex(const TNAF* archive, int32_t index);
  void LoadZqcFromFile(const std::string& fileName);
  void LoadZqcFromResource(const std::string& resName);
  void LoadZqcFromArchive(const TNAF* archive, const std::string& name);
  void LoadZqcFromArchiveIndex(const TNAF* archive, int32_t index);

  // The ZQC/ZQA decoder (zqc.cpp) over the stream's memory (the stream stays the caller's).
  // Data without the "ZQC1" or "ZQA1" magic leaves the bitmap as it was; a header that does not
  // fit the data gives an empty bitmap; decoding stops at the first row record that would leave
  // the data or its row (the rows not decoded stay black). The alpha map comes only with a
  // "ZQA1" picture whose alpha block is complete.
  void LoadZqcFromStream(const TMemoryStream& stream);
  void LoadZqcFromMemory(const uint8_t* data, size_t size);

  // Windows bitmaps (bmp.cpp): core, info, V4 and V5 headers; 1, 4, 8, 16, 24 and 32 bits;
  // RLE4, RLE8 and bit fields; bottom-up and top-down. False, and an empty bitmap, for data
  // that is not a complete bitmap. LoadBmpFromMemory reads a file (with its 14-byte header),
  // LoadDibFromMemory a bitmap resource (no file header), LoadBmpFromStream the file that runs
  // from the stream's position to its end.
  bool LoadBmpFromMemory(const uint8_t* data, size_t size);
  bool LoadDibFromMemory(const uint8_t* data, size_t size);
  bool LoadBmpFromStream(TStream& stream);

  // -------------------------------------------------------------------------------------------
  // Geometry (bitmap.cpp)

  int32_t W() const { return w_; }
  int32_t H() const { return h_; }
  bool Empty() const { return w_ == 0; }
  // (0, 0, W, H); (0, 0, 1, 1) once the bitmap has been sized to nothing; all zero for a
  // bitmap that never had a size.
  TRect BoundsRect() const { return bounds_; }
  // Bytes per row: 3 * W rounded up to a multiple of 4.
  int32_t Stride() const { return stride_; }

  // Sets both dimensions; 0 for either empties the bitmap, a negative value keeps that
  // dimension. Drops the alpha map. Pixels inside both the old and the new size keep their
  // values, new pixels are black.
  void SetSize(int32_t width, int32_t height);
  void SetWidth(int32_t value);
  void SetHeight(int32_t value);
  // Copies the picture and its alpha map (a source without one leaves this without one).
  void Assign(const TBitmapX& source);

  // -------------------------------------------------------------------------------------------
  // Pixel access (bitmap.cpp)

  // Every way to the pixels or the alpha map that can write them (the non-const accessors, the
  // canvas, every drawing operation on this bitmap) unseals it first; the const ones read.

  // Row Y; for Y outside 0..H-1, row 0. Null only for an empty bitmap.
  uint8_t* GetRow(int32_t y) {
    if (sealed_) Unseal();
    return rowAt(y);
  }
  const uint8_t* GetRow(int32_t y) const { return rowAt(y); }
  // Row Y, or null for Y outside 0..H-1.
  uint8_t* RowAddress(int32_t y);
  uint8_t* FirstRow() { return RowAddress(0); }
  uint8_t* LastRow() { return RowAddress(h_ - 1); }
  // GetRow(Y) + 3 * X, without a check of X.
  uint8_t* PixelAddress(int32_t x, int32_t y) { return GetRow(y) + 3 * static_cast<ptrdiff_t>(x); }
  // The pixel as a TColor; 0 outside the bitmap.
  TColor GetPixelColor(int32_t x, int32_t y) const;
  // The pixels for code that works on any 24-bit surface (the canvas). Valid until the next
  // change of size; empty for an empty bitmap.
  PixelView View();
  // The same for reading only: nothing may be written through it.
  PixelView ReadView() const;

  bool HasAlpha() const { return !alpha_.empty(); }
  // W * H bytes when HasAlpha, else null.
  uint8_t* AlphaMap() {
    if (sealed_) Unseal();
    return alpha_.empty() ? nullptr : alpha_.data();
  }
  const uint8_t* AlphaMap() const { return alpha_.empty() ? nullptr : alpha_.data(); }
  void FreeAlpha();

  // A sealed picture is one whose pixels and alpha map are final until the next write: a
  // picture decoded once and drawn many times. It keeps, once they are first asked for, the
  // runs of each row that its keyed and alpha blits skip, copy or mix as wholes (blits.cpp).
  // The loaders seal what they load; Seal declares the picture as it stands final (no pointer
  // taken from a non-const accessor may be written through afterwards); any write access
  // unseals it and drops the runs. Copies of a picture share its state.
  void Seal() { sealed_ = !Empty(); }
  bool Sealed() const { return sealed_; }
  // The runs of a sealed picture, built on first use; null when it is not sealed (or, for the
  // alpha runs, has no alpha map).
  const blit::Spans* KeySpans() const;
  const blit::Spans* AlphaSpans() const;

  // -------------------------------------------------------------------------------------------
  // Rectangle filters, shapes and resampling (filters.cpp, shapes.cpp, resample.cpp)
  //
  // The rectangle of a pixel filter is first cut to the picture: whatever is passed (scripts and
  // data reach these), nothing outside the picture is read or written, and an empty picture is
  // never touched. A filter that changed pixels repaints `control` when one is given; those that
  // return a Boolean end with ConsumeEffectAbortAllowed and return its result. With keyFlag (or
  // keyedOnly) set, ColorKey pixels are left as they are.

  // 0 and $FFFFFF set every byte of the storage at once; any other colour is FillRect of the
  // whole picture. The first two always repaint.
  void Clear(TColor color, Control* control = nullptr);
  bool FillRect(TRect rect, TColor color, Control* control = nullptr);
  bool FillRectEx(TRect rect, TColor color, bool keyedOnly, Control* control = nullptr);
  // 100 changes nothing; above 100 AddBrightness of (percent - 100) * 255 div 100 (255 above
  // 200); 46..54 HalveBrightness; otherwise channel := (channel * (percent * 64 div 100)) shr 6,
  // low 8 bits, in unsigned 32-bit arithmetic (so a negative percent gives its wrapped value).
  bool Brightness(TRect rect, int32_t percent, bool keyFlag, Control* control = nullptr);
  bool HalveBrightness(TRect rect, bool keyFlag, Control* control = nullptr);
  // channel := min(255, channel + amount)
  bool AddBrightness(TRect rect, uint8_t amount, bool keyFlag, Control* control = nullptr);
  // channel := (channel * (255 - alpha)) shr 8 + (alpha * component) shr 8, the component of
  // the colour that goes with the channel.
  bool TintRect(TRect rect, TColor color, uint8_t alpha, bool keyFlag, Control* control = nullptr);
  // channel := (channel * factor) shr 8 with the colour's bytes taken in swapped order: bits 0-7
  // scale blue, 8-15 green, 16-23 red. The battle's highlight colours are made for this order.
  bool MultiplyRect(TRect rect, TColor color, bool keyFlag, Control* control = nullptr);
  // Brightness(percent) of the L-shaped strip right of and below rect, offset pixels wide: the
  // shadow of rect moved by (offset, offset).
  bool DropShadow(TRect rect, int32_t offset, int32_t percent, Control* control = nullptr);
  // One draw of Random(amount) per byte, row by row, left to right (its low 8 bits used): mode
  // < 0 subtracts, 0 subtracts odd draws and adds even ones, > 0 adds; saturating. An amount of
  // 0 or less draws zeros.
  bool AddNoise(TRect rect, int32_t amount, int32_t mode, Control* control = nullptr);
  // The inner pixels of rect become the mean of their four neighbours (Blur4) or four times
  // themselves plus the four neighbours over eight (Blur5), all read from the unblurred picture;
  // the outermost rows and columns keep their values, and a rectangle 2 or fewer pixels wide or
  // high is left as it is. A non-empty rectangle always repaints.
  bool Blur4(TRect rect, Control* control = nullptr);
  bool Blur5(TRect rect, Control* control = nullptr);
  // Blocks blockSize square from rect's corner, each filled with one colour: mode 1 the mean of
  // four samples, 2 the mean of two random samples, any other the block's corner pixel. The last
  // blocks may reach past rect (not past the picture). blockSize below 2 does nothing.
  bool Mosaic(TRect rect, uint8_t mode, int32_t blockSize, Control* control = nullptr);
  // The outline of rect on the canvas (pen of color and penWidth, clear brush), and the line
  // from p1 to p2 without its end point (solid pen of color and penWidth). The pen and brush
  // stay as set. Both repaint when given a control.
  bool FrameRect(TRect rect, TColor color, int32_t penWidth, Control* control = nullptr);
  bool DrawLine(TPoint p1, TPoint p2, TColor color, int32_t penWidth, Control* control = nullptr);
  // A new picture of (W div 2) x (H div 2): each pixel the mean of its 2x2 source block when
  // smooth, else the block's top-left pixel. This picture is left unchanged.
  std::unique_ptr<TBitmapX> HalfSize(bool smooth) const;
  // A new picture of width x height holding all of this one stretched (smooth: averaged, else
  // pixels repeated or dropped); null when either size is 0 or, taken as unsigned, above 4095.
  std::unique_ptr<TBitmapX> Resized(int32_t width, int32_t height, bool smooth) const;

  // The picture's canvas (shapes.cpp): lines, outlines, regions and stretched copies on the
  // current pixels, clipped to them. Its pen, brush, clip region and stretch mode persist from
  // call to call; a copy of the picture starts with a canvas of its own.
  kiro::Canvas& GetCanvas();
  // Wipes and reveals (wipes.cpp, reveals.cpp, fades.cpp)
  //
  // Animated transitions on this picture, run by the effect frame protocol of
  // presentation/ZQGraphicEx.h: a timer slot per frame, the frame drawn, a cut-short test,
  // Control repainted, a pumping wait. Each ends by clearing flag 19, also when it fails. Given
  // no Control most draw their end state at once. Rectangles, sizes and counts that scripts
  // pass are taken in 64 bits and drawing is cut to the picture: an empty or inverted rectangle
  // draws nothing.

  // Wipes: cover rect with a colour (or darken it to black, lighten it to white), by style
  // 0..17 (above 17 as 0). Without a Control, or under flag 8, the rectangle is filled at once.
  void Wipe(uint8_t style, int32_t param, int32_t wait, TColor color, Control* control = nullptr);
  void WipeRect(TRect rect, uint8_t style, int32_t param, int32_t wait, TColor color, Control* control = nullptr);
  // Styles 0 and 6: vertical lines param apart, one column further each frame.
  void WipeComb(TRect rect, int32_t param, int32_t wait, TColor color, Control* control);
  // Styles 1 and 2: steps + 1 darker (lighter) frames by FadeStepTable, then black (white).
  void WipeFadeToBlack(TRect rect, int32_t steps, int32_t wait, Control* control);
  void WipeFadeToWhite(TRect rect, int32_t steps, int32_t wait, Control* control);
  // Style 3: param-sized tiles in random order, a column's worth per frame.
  void WipeRandomTiles(TRect rect, int32_t param, int32_t wait, TColor color, Control* control);
  // Style 4: the same tiles tinted stages times, then filled.
  void WipeRandomTilesBlend(TRect rect, int32_t param, int32_t wait, TColor color, int32_t stages, Control* control);
  // Style 5: tiles halved in brightness by waves along the diagonals.
  void WipeDiagonalDarken(TRect rect, int32_t param, int32_t wait, Control* control);
  // Style 7: ordered dither to black (param below 9: 8 steps, else 16).
  void WipeDither(TRect rect, int32_t param, int32_t wait, Control* control);
  // Styles 8 to 11: staggered blinds of param lines.
  void WipeBlindsRight(TRect rect, int32_t param, int32_t wait, TColor color, Control* control);
  void WipeBlindsLeft(TRect rect, int32_t param, int32_t wait, TColor color, Control* control);
  void WipeBlindsDown(TRect rect, int32_t param, int32_t wait, TColor color, Control* control);
  void WipeBlindsUp(TRect rect, int32_t param, int32_t wait, TColor color, Control* control);
  // Styles 12 and 13: bands of param rows (columns) in random order.
  void WipeRandomRows(TRect rect, int32_t param, int32_t wait, TColor color, Control* control);
  void WipeRandomColumns(TRect rect, int32_t param, int32_t wait, TColor color, Control* control);
  // Style 14: columns param wide from the centre outward.
  void WipeCurtain(TRect rect, int32_t param, int32_t wait, TColor color, Control* control);
  // Styles 15 and 16: rings param wide growing from the centre, or shrinking toward it down to
  // ring innerRing.
  void WipeCircleOut(TRect rect, int32_t param, int32_t wait, TColor color, Control* control);
  void WipeCircleIn(TRect rect, int32_t param, int32_t wait, TColor color, int32_t innerRing, Control* control);
  // Style 17: the 16 shards in random order.
  void WipeShatter(TRect rect, int32_t wait, TColor color, Control* control);

  // Reveals: bring a picture in at (x, y) by style 0..37 (TRevealStyle; larger values draw
  // plainly and wait once). The rectangle entry points reveal srcRect of src; the keyed ones
  // reveal src laid keyed over what this picture shows there.
  void ShowArchivePicture(int32_t x, int32_t y, const TNAF* archive, const std::string& name, uint8_t style,
                          int32_t param, int32_t wait, Control* form);
  void RevealFromArchive(int32_t x, int32_t y, const TNAF* archive, const std::string& name, uint8_t style,
                         int32_t param, int32_t wait, Control* control);
  void RevealFromArchiveRect(int32_t x, int32_t y, TRect srcRect, const TNAF* archive, const std::string& name,
                             uint8_t style, int32_t param, int32_t wait, Control* control);
  void RevealRect(int32_t x, int32_t y, TRect srcRect, const TBitmapX& src, uint8_t style, int32_t param,
                  int32_t wait, Control* control);
  void RevealKeyed(int32_t x, int32_t y, const TBitmapX& src, uint8_t style, int32_t param, int32_t wait,
                   Control* control);
  void RevealKeyedRect(int32_t x, int32_t y, TRect srcRect, const TBitmapX& src, uint8_t style, int32_t param,
                       int32_t wait, Control* control);
  // Shaped pieces (reveal_tiles.cpp). The circle and the shatter draw through this picture's
  // canvas clipped to their region, and leave it without a clip.
  // Style 7: rings param wide (below 1: 8) growing from the picture's centre.
  void RevealCircle(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  // Style 8: param-sized tiles (0 or less: 8) in random order, a column's worth per frame.
  void RevealRandomTiles(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  // Style 9: the same tiles blended in blendPasses times (1..32), then copied.
  void RevealRandomTilesBlend(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                              int32_t blendPasses, Control* control);
  // Style 10: tiles blended along sweeping diagonals, then the picture.
  void RevealDiagonalBlend(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  // Style 32: the 16 shards in random order.
  void RevealShatter(int32_t x, int32_t y, const TBitmapX& src, int32_t wait, Control* control);
  // Stretches and keyed slides (reveal_slides.cpp).
  // Styles 26 to 28: the whole picture squeezed into a band growing by param (below 1: 1) from
  // a centred column, the left edge or the right edge, then the picture. Flag 8 is not looked at.
  void RevealStretchCentre(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  void RevealStretchLeft(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  void RevealStretchRight(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  // Styles 33 to 36: the picture pushed in keyed from one edge of its area, param pixels a
  // frame, over the background it leaves; then the whole picture keyed over the last frame.
  void RevealSlideLeft(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  void RevealSlideRight(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  void RevealSlideTop(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  void RevealSlideBottom(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  // Style 4: fade in from black over param + 1 frames (0..30).
  void RevealFadeFromBlack(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  // Lines and bands (reveal_combs.cpp, reveal_bands.cpp): each frame copies lines or bands of
  // param lines from src to the same place at (x, y). Without a Control the picture is drawn at
  // once; a param below 1 becomes 8 but in the combs.
  // Styles 5 and 29: a comb laid over this picture, lines param apart (below 0: nothing; 0: the
  // picture at once), one further each of 2 * param frames.
  void RevealColumnComb(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  void RevealRowComb(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  // Styles 30 and 31: the same lines blended in 50 %, trailed by blends of the lines behind.
  void RevealColumnFade(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  void RevealRowFade(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  // Styles 11, 12, 13 and 15: staggered blinds, strips of param lines filling one line a frame,
  // each strip a frame behind the one before.
  void RevealBlindsRight(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  void RevealBlindsLeft(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  void RevealBlindsDown(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  void RevealBlindsUp(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  // Style 14: strips of rows filling from both their edges toward their middle.
  void RevealBlindsSplit(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  // Styles 16 and 17: blinds from two opposite edges, meeting in the middle.
  void RevealColumnsMeet(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  void RevealRowsMeet(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  // Styles 18 and 19: bands of rows (columns) in random order, shown every twelfth frame.
  void RevealRandomRows(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  void RevealRandomColumns(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                           Control* control);
  // Style 25: bands of columns from the centre outward, one each side a frame.
  void RevealCurtain(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  // Style 20: even bands of rows from the top while odd ones come up from the bottom; style 21:
  // the even bands down, then the odd ones up. Shown every twelfth frame.
  void RevealInterlaceMeet(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                           Control* control);
  void RevealInterlace(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  // Style 6: ordered dither (param below 9: 8 steps, else 16).
  void RevealDither(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  // Style 22: cross-fade from what this picture shows over param + 1 frames (0..30).
  void RevealCrossFade(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait, Control* control);
  // Style 23: a cross-fade that stops at param percent (100 and above: the whole cross-fade).
  void RevealCrossFadePartial(int32_t x, int32_t y, const TBitmapX& src, int32_t param, int32_t wait,
                              bool skipOddLevels, Control* control);

  // -------------------------------------------------------------------------------------------
  // Blits and draw modes (blits.cpp, alpha.cpp, draws.cpp)
  //
  // A blit puts the pixels of SrcRect of Src with their top-left corner at (X, Y) of this
  // bitmap, each by the blit's rule (s a byte of the source pixel, d the same byte of the
  // destination pixel). Whatever lies outside Src is not read and whatever would land outside
  // this bitmap is not written; those pixels are left out. Src may be this bitmap: the source
  // is then read as it was before the blit. Blits neither repaint nor touch the abort flag.
  //
  // A keyed blit leaves the destination pixel as it is under every ColorKey pixel of the
  // source. A zoom blit doubles the source both ways: destination pixel (X + i, Y + j) shows
  // source pixel (Left + i div 2, Top + j div 2).

  // Cuts X, Y and SrcRect to the part that is visible: SrcRect inside Src, and its area at
  // (X, Y) inside this bitmap. False when nothing is.
  bool ClipBlit(int32_t& x, int32_t& y, const TBitmapX& src, TRect& srcRect) const;
  // The same for a doubled source. Afterwards SrcRect holds the source pixels of which some
  // part shows, and (X, Y) is where the block of its top-left pixel begins; that is one pixel
  // outside this bitmap when only the second half of the block shows (the zoom blits write
  // only inside).
  bool ClipBlitZoom2(int32_t& x, int32_t& y, const TBitmapX& src, TRect& srcRect) const;

  void BlitCopy(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);     // s, row by row
  void BlitHalf(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);     // s shr 1
  void BlitBlend50(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);  // s/2 + d/2
  void BlitBlend25(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);  // s/4 + d/2 + d/4

  void BlitKeyed(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);          // s
  void BlitKeyedHalf(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);      // s shr 1
  void BlitKeyedDim(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);       // s/4 + d/2
  void BlitKeyedBlend50(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);   // s/2 + d/2
  void BlitKeyedBlend75(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);   // d/4 + s/2 + s/4
  void BlitKeyedBlend25(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);   // s/4 + d/2 + d/4
  void BlitKeyedAdd(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);       // min(255, d + s)
  void BlitKeyedXor(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);       // d xor s
  void BlitKeyedMultiply(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);  // (s * d) shr 8
  void BlitKeyedInvert(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);    // 255 - s
  // Keyed copies of the requested rectangle reflected as a whole: destination pixel
  // (X + k, Y + m) shows source pixel (Right - 1 - k, Top + m) (mirror), (Left + k,
  // Bottom - 1 - m) (flip) or (Right - 1 - k, Bottom - 1 - m) (rotation). Pixels of the
  // rectangle that lie outside Src count as key pixels.
  void BlitKeyedMirror(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);
  void BlitKeyedFlip(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);
  void BlitKeyedRotate180(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);
  void BlitKeyedZoom2(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);         // s
  void BlitKeyedZoom2Blend50(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);  // s/2 + d/2
  void BlitKeyedZoom2Add(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);      // min(255, d + s)

  // Alpha blits mix by Src's alpha map (nothing is drawn when Src has none). BlitAlpha picks
  // the rule by Opacity: 12..37 BlitAlpha25, 38..64 BlitAlpha50, 65..88 BlitAlpha75, 89 and
  // above BlitAlphaFull; below 12 nothing. BlitAlphaFull puts the source at a share of 0, 1/8
  // .. 7/8 or all by bands of 32 alpha values; the reduced ones use four coarser bands.
  // BlitAlphaInvert(Full) mixes 255 - s in place of s; BlitAlphaZoom2 is BlitAlphaFull doubled.
  void BlitAlpha(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src, int32_t opacity);
  void BlitAlphaInvert(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);
  void BlitAlphaFull(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);
  void BlitAlpha75(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);
  void BlitAlpha50(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);
  void BlitAlpha25(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);
  void BlitAlphaInvertFull(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);
  void BlitAlphaZoom2(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src);

  // The whole of Src at (X, Y) by the draw mode, then Control repainted; an empty Src draws
  // nothing and repaints nothing. Returns ConsumeEffectAbortAllowed, called in every case.
  bool DrawBitmap(int32_t x, int32_t y, const TBitmapX& src, TDrawMode mode, Control* control = nullptr);
  // BlitBlend50 and BlitKeyed of the whole of Src, repaint, ConsumeEffectAbortAllowed.
  bool DrawBlend50(int32_t x, int32_t y, const TBitmapX& src, Control* control = nullptr);
  bool DrawKeyed(int32_t x, int32_t y, const TBitmapX& src, Control* control = nullptr);
  // BlitCopy of the whole of Src (or of SrcRect), then the same pixels of Src copied straight
  // onto the form's canvas at (X, Y), so that the window shows them without a repaint. Return
  // ConsumeEffectAbortAllowed.
  bool DrawBitmapToForm(int32_t x, int32_t y, const TBitmapX& src, kiro::Canvas& form);
  bool DrawBitmapRectToForm(int32_t x, int32_t y, const TRect& srcRect, const TBitmapX& src, kiro::Canvas& form);
  // A new bitmap of Rect's size holding that part of this one; parts outside this bitmap stay
  // black. Null when Rect has no width or height (or is larger than any picture may be).
  std::unique_ptr<TBitmapX> CopyRegion(const TRect& rect) const;
  // The archive entry called Name drawn whole at (X, Y): BlitAlpha at Opacity when it has an
  // alpha map, else BlitKeyed. Nothing when the archive has no such entry. No repaint.
  void DrawArchivePicture(int32_t x, int32_t y, const TNAF* archive, const std::string& name, int32_t opacity);

 private:
  // Vectors whose growth leaves the new bytes as they come (the code that grows one writes
  // them), so a picture is not cleared twice.
  template <class T>
  struct Uninitialised : std::allocator<T> {
    template <class U>
    struct rebind {
      using other = Uninitialised<U>;
    };
    Uninitialised() = default;
    template <class U>
    Uninitialised(const Uninitialised<U>&) {}
    template <class U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  };
  using Bytes = std::vector<uint8_t, Uninitialised<uint8_t>>;

  uint8_t* rowAt(int32_t y) const {
    const bool inside = static_cast<uint32_t>(y) < static_cast<uint32_t>(h_);
    return const_cast<uint8_t*>(pixels_.data()) + (inside ? static_cast<ptrdiff_t>(y) * stride_ : 0);
  }
  void Unseal();
  friend class fx::Scratch;
  // A work picture of the transitions (fx::Scratch): w x h in the storage it has when that is
  // large enough, pixels as they are, no alpha map.
  void ReuseFor(int32_t width, int32_t height);
  // Sets the size for a new picture in storage of its own, no alpha map: all pixels black, or
  // (NewPictureUnset) as they come, for a decoder that writes every byte of every row.
  void NewPicture(int32_t width, int32_t height);
  void NewPictureUnset(int32_t width, int32_t height);
  // Width and height (both above 0) taken, the rows laid out in the storage as it is.
  void TakeSize(int32_t width, int32_t height);
  void Resize(int32_t width, int32_t height);
  void Fill(TColor color);
  // A bitmap from its header on; bitsOffset counts from the header, -1 when the pixels follow
  // the palette.
  bool LoadDib(const uint8_t* data, size_t size, int64_t bitsOffset);

  // Rows are found from the storage on every access: there is no row table to go stale.
  Bytes pixels_;  // row 0 first, Stride bytes a row
  Bytes alpha_;   // W * H values or nothing
  bool sealed_ = false;
  mutable std::shared_ptr<const blit::Spans> keySpans_, alphaSpans_;
  // The dimensions as set; the picture exists only while both are above 0.
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t w_ = 0;
  int32_t h_ = 0;
  int32_t stride_ = 0;
  TRect bounds_{};

  // The canvas behind GetCanvas, made on first use; never copied with the picture.
  class CanvasSlot final : public CanvasTarget {
   public:
    CanvasSlot() = default;
    CanvasSlot(const CanvasSlot&) : CanvasTarget() {}
    CanvasSlot& operator=(const CanvasSlot&) { return *this; }
    PixelView pixels() override { return owner ? owner->View() : PixelView{}; }
    TBitmapX* owner = nullptr;
    std::unique_ptr<kiro::Canvas> canvas;
  };
  CanvasSlot canvas_;
};

// The speech balloon of the message scenes (shapes.cpp): a rectangle with elliptical corners
// and, for tail styles 1..12, a triangular tail on one side, filled with color on the bitmap's
// canvas (whose brush keeps that colour). textRect receives the area for the text, and stays
// (0, 0, 0, 0) when nothing is drawn: a style above 12, or a side below 20 pixels.
bool DrawBalloon(TBitmapX& bitmap, TRect rect, uint8_t tailStyle, TColor color, Control* control, TRect& textRect);

}  // namespace kiro
