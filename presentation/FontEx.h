// TFONT24: the bitmap font of all game text and the renderer that types a CP932 text into a
// rectangle of any canvas, one character at a time, with inline '@' codes.
//
// The font file "FONT" (514,792 bytes when complete):
//   0       16 bytes   header, never read
//   16      160 x 48   single-byte glyphs, 16 x 24: 24 rows of 2 bytes
//   7696    7043 x 72  double-byte glyphs, 24 x 24: 24 rows of 3 bytes, in WideGlyphRanges order
// Rows are stored bottom row first; bit 7 of a byte is its leftmost pixel; a 0 bit is ink.
// A file too short for a glyph's bytes draws that glyph blank.
//
// The unit is one class with its implementation split by topic into presentation/FontEx/:
//   tables.cpp   WideGlyphRanges, TextPalette, KinsokuTable, MainFont
//   glyphs.cpp   loading, glyph offsets, the rasterisers
//   drawers.cpp  the glyph drawers (plain, shadow, halo, double and half size)
//   codes.cpp    the '@' code scanner
//   text.cpp     the text state: begin, step, layout, page waits, finish
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Streams.h"
#include "platform/Types.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro {

class Application;
class Canvas;
class Control;
class TNAF;

// Where the double-byte glyphs of a run of codes start: the glyph of code c in the run is
// Index + c - First. Entry kWideGlyphRangeCount is the end (0xEB40).
struct TWideGlyphRange {
  uint16_t First;
  uint16_t Index;
};
constexpr int32_t kWideGlyphRangeCount = 77;
extern const std::array<TWideGlyphRange, kWideGlyphRangeCount + 1> WideGlyphRanges;

// The colours of @C0..@CF.
extern const std::array<TColor, 16> TextPalette;
// Characters that may not start a line: 12 double-byte codes, then 6 single-byte ones.
extern const std::array<uint16_t, 18> KinsokuTable;

class TFONT24 {
 public:
  static constexpr int32_t kHeaderSize = 16;
  static constexpr int32_t kNarrowGlyphBytes = 48;
  static constexpr int32_t kWideGlyphBytes = 72;
  static constexpr int32_t kWideGlyphBase = 16 + 160 * kNarrowGlyphBytes;  // 7696
  static constexpr int32_t kWideGlyphCount = 7043;
  static constexpr int32_t kFileSize = kWideGlyphBase + kWideGlyphCount * kWideGlyphBytes;
  static constexpr uint16_t kWideSpace = 0x8140;
  static constexpr uint8_t kNarrowSpace = 0x20;

  // The font named FontName from the archive when it holds such an entry, else the loose file
  // of that name; EFOpenError when neither exists. Empty picture names give no strip.
  TFONT24(const std::string& fontName, const TNAF* archive, const std::string& cursorPicName,
          const std::string& iconPicName);
  ~TFONT24();
  TFONT24(const TFONT24&) = delete;
  TFONT24& operator=(const TFONT24&) = delete;

  // -------------------------------------------------------------------------------------------
  // Glyphs (glyphs.cpp)

  // Byte offsets into the font data. Codes without a glyph give the ideographic space (7696)
  // and the single-byte space (16).
  static int32_t WideGlyphOffset(int32_t code);
  static int32_t NarrowGlyphOffset(int32_t code);

  // Into GlyphCell at (0, 0) only; ink pixels take Color, the others stay. The plain ones hand
  // over to the bold ones while Bold is set; the shadow ones ignore Bold.
  void RasterWideGlyph(int32_t code, TColor color);
  void RasterNarrowGlyph(int32_t code, TColor color);
  void RasterWideGlyphShadow(int32_t code, TColor color);
  void RasterNarrowGlyphShadow(int32_t code, TColor color);
  void RasterWideGlyphBold(int32_t code, TColor color);
  void RasterNarrowGlyphBold(int32_t code, TColor color);

  // -------------------------------------------------------------------------------------------
  // Drawers (drawers.cpp): the cell with its top-left corner at (X, Y) of the canvas, read into
  // a work bitmap, drawn there and written back, so any canvas (clipped or not) can be drawn
  // on. They read Bold, Shadow, HaloMode, HaloLight, SizeDouble and SizeHalf.

  void DrawWideGlyph(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color);
  void DrawNarrowGlyph(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color);
  void DrawWideGlyphShadow(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color);
  void DrawNarrowGlyphShadow(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color);
  void DrawWideGlyphHalo(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color);
  void DrawNarrowGlyphHalo(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color);
  void DrawWideGlyphScaled(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color);
  void DrawNarrowGlyphScaled(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color);

  // -------------------------------------------------------------------------------------------
  // Texts (text.cpp, codes.cpp). Only one text is active at a time.

  // Starts a text; false, with nothing changed, while a text is active or when Text is empty.
  // NotifyWnd receives the page waits, notifications and effect requests (null: none); page
  // mode 1 waits for the reader at page ends and needs a notify window (else it is 0).
  bool BeginText(kiro::Canvas& canvas, const TRect& rect, const std::string& text, TColor color,
                 bool shadow, int32_t speed, Application* notifyWnd, uint8_t pageMode,
                 Control* repaintCtrl);
  // BeginText without shadow; the halo settings are then set whatever BeginText returned.
  bool BeginHaloText(kiro::Canvas& canvas, const TRect& rect, const std::string& text, TColor color,
                     bool haloLight, int32_t haloMode, int32_t speed, Application* notifyWnd,
                     uint8_t pageMode, Control* repaintCtrl);
  // The next piece of the text: 0 a character, tab or click wait; 1 a line break; 2 a page end
  // (in page mode 1 the reader has been waited for); 3 the text is finished.
  uint8_t Step();
  // The rest of the text at once (still waiting at page ends in page mode 1), then EndText.
  bool Finish();
  bool EndText();
  // BeginText, then Finish.
  bool DrawText(kiro::Canvas& canvas, const TRect& rect, const std::string& text, TColor color,
                bool shadow, int32_t speed, Application* notifyWnd, uint8_t pageMode,
                Control* repaintCtrl);
  // A haloed line at (X, Y), drawn at once.
  bool DrawHaloString(kiro::Canvas& canvas, int32_t x, int32_t y, const std::string& text,
                      TColor color, bool haloLight, Control* repaintCtrl);

  // -------------------------------------------------------------------------------------------
  // Glyph side

  std::unique_ptr<TMemoryStream> FontData;
  std::unique_ptr<TBitmapX> GlyphCell;   // 25 x 25
  std::unique_ptr<TBitmapX> ScaleBack;   // 50 x 50
  std::unique_ptr<TBitmapX> ScaleGlyph;  // 50 x 50
  std::unique_ptr<TBitmapX> HaloCell;    // 26 x 26
  std::unique_ptr<TBitmapX> CursorCell;  // 24 x 24
  std::unique_ptr<TBitmapX> IconStrip;   // 24 x 24 icons side by side, or none
  std::unique_ptr<TBitmapX> CursorStrip; // eight 24 x 24 click-wait frames, or none

  // -------------------------------------------------------------------------------------------
  // Text state

  bool Busy = false;
  Application* NotifyWnd = nullptr;
  kiro::Canvas* Canvas = nullptr;
  TRect Area{};
  TColor DefaultColor = 0;
  TColor Color = 0;
  std::string Text;  // with one NUL appended
  int32_t TextLen = 0;
  int32_t Speed = 0;
  uint8_t PageMode = 0;
  int32_t PenX = 0;
  int32_t PenY = 0;
  int32_t Pos = 1;  // 1-based index in Text of the next byte
  int32_t Indent = 0;
  bool WrapPending = false;
  int32_t LineSpacing = 0;
  int32_t CharSpacing = 0;
  bool Skipping = false;
  bool NoAdvance = false;
  bool Shadow = false;
  bool Kinsoku = true;
  bool KinsokuUsed = false;
  bool SizeDouble = false;
  bool SizeHalf = false;
  bool BracketIndent = true;
  Control* RepaintCtrl = nullptr;
  bool NoPacing = false;
  int32_t HaloMode = 0;
  bool HaloLight = false;
  bool Bold = false;
  int32_t Garble = 0;

 private:
  enum class Next : uint8_t { End, LineBreak, PageBreak, Tab, Wide, Narrow };

  // Glyph bytes at an offset, or null when the font data is too short for them.
  const uint8_t* glyphBytes(int32_t offset, int32_t size) const;

  // Copies between the canvas and a work bitmap (drawers.cpp).
  static void readCell(kiro::Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, TBitmapX& cell);
  static void writeCell(kiro::Canvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, TBitmapX& cell);
  void drawHalo(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color, bool wide);
  void drawScaled(kiro::Canvas& canvas, int32_t code, int32_t x, int32_t y, TColor color, bool wide);

  uint8_t byteAt(int32_t pos) const;
  // Consumes the '@' codes at Pos, then tells what stands there.
  Next lookAhead();
  void runCodes();
  // One '@' code at Pos; false when the scan must stop (the end was reached).
  bool runCode();
  void drawWideChar();
  void drawNarrowChar();
  void drawGlyph(int32_t code, bool wide);
  void wrapTestAndShow(bool wide);
  void clickWait();
  bool newLine(bool explicitBreak);
  uint8_t pageEnd(bool explicitBreak);
  void pageWait(bool explicitBreak);
  void endPacing();

  // The timer slot started for the character being drawn, -1 when none.
  int32_t paceSlot_ = -1;
  // The code scanner dropped the '@' of "@K": the 'K' at Pos is a click wait.
  bool clickMark_ = false;
};

// The game's one renderer, made by the main window.
extern TFONT24* MainFont;

}  // namespace kiro
