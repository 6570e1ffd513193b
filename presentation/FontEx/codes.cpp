// The '@' codes of a text: '@', a letter and parameter characters of fixed count. A code cut
// short by the end of the text is dropped with the rest of the text; a number parameter that
// is not a decimal number leaves the code without effect.
#include <algorithm>

#include "core/CommonEx.h"
#include "core/Messages.h"
#include "core/Random.h"
#include "platform/Platform.h"
#include "presentation/FontEx.h"
#include "presentation/FontEx/internal.h"

namespace kiro {

namespace {

bool On(uint8_t c) { return c != '0'; }

int32_t Hex(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

bool IsP(uint8_t c) { return c == 'P' || c == 'p'; }

// A signed decimal number of exactly these characters.
bool Number(const uint8_t* c, int32_t n, int32_t& out) {
  int32_t i = 0;
  bool minus = false;
  if (n > 0 && (c[0] == '-' || c[0] == '+')) {
    minus = c[0] == '-';
    i = 1;
  }
  if (i >= n) return false;
  int32_t v = 0;
  for (; i < n; ++i) {
    if (c[i] < '0' || c[i] > '9') return false;
    v = v * 10 + (c[i] - '0');
  }
  out = minus ? -v : v;
  return true;
}

}  // namespace

uint8_t TFONT24::byteAt(int32_t pos) const {
  return pos >= 1 && static_cast<size_t>(pos) <= Text.size() ? static_cast<uint8_t>(Text[static_cast<size_t>(pos) - 1]) : 0;
}

void TFONT24::runCodes() {
  while (Busy && byteAt(Pos) == '@') {
    if (Speed != 0 && PageMode != 0) Application::instance().processMessages();
    if (!runCode()) break;
  }
}

bool TFONT24::runCode() {
  const uint8_t letter = byteAt(Pos + 1);
  // The parameter characters, up to the longest code (@M, nine).
  uint8_t p[9];
  int32_t have = 0;
  while (have < 9 && (p[have] = byteAt(Pos + 2 + have)) != 0) ++have;
  // Needs n parameter characters; when the text ends first the code is dropped with it.
  auto need = [&](int32_t n) {
    if (have >= n) return true;
    Pos += 2 + have;  // onto the NUL
    return false;
  };
  int32_t n = 0, m = 0;
  const uint8_t upper = letter >= 'a' && letter <= 'z' ? static_cast<uint8_t>(letter - 32) : letter;
  switch (upper) {
    case 'A':
      if (!need(1)) return false;
      HaloMode = std::clamp(p[0] - '0', 0, 2);
      Pos += 3;
      break;
    case 'C':
      if (!need(1)) return false;
      if (p[0] >= '0' && p[0] <= '9') {
        Color = TextPalette[p[0] - '0'];
      } else if ((p[0] >= 'A' && p[0] <= 'F') || (p[0] >= 'a' && p[0] <= 'f')) {
        Color = TextPalette[static_cast<size_t>(Hex(p[0]))];
      } else if (IsP(p[0])) {
        Color = DefaultColor;
      } else if (p[0] == 'R' || p[0] == 'r') {
        const uint32_t r = static_cast<uint32_t>(Random(256));
        const uint32_t g = static_cast<uint32_t>(Random(256));
        const uint32_t b = static_cast<uint32_t>(Random(256));
        Color = r | g << 8 | b << 16;
      }
      Pos += 3;
      break;
    case 'E':
      if (!need(1)) return false;
      Bold = On(p[0]);
      Pos += 3;
      break;
    case 'F':
      if (!need(2)) return false;
      n = (p[0] - '0') * 10 + (p[1] - '0');
      if (IconStrip && n >= 0 && n <= 169 && Canvas) {
        readCell(*Canvas, PenX, PenY, 24, 24, *GlyphCell);
        GlyphCell->BlitKeyed(0, 0, TRect{24 * n, 0, 24 * n + 24, 24}, *IconStrip);
        writeCell(*Canvas, PenX, PenY, 24, 24, *GlyphCell);
      }
      PenX = fontex::Moved(PenX, int64_t{24} + CharSpacing);
      Pos += 4;
      break;
    case 'G':
      if (!need(3)) return false;
      if (IsP(p[0]) && IsP(p[1]) && IsP(p[2]))
        Color = DefaultColor;
      else
        Color = static_cast<TColor>(Hex(p[1]) * 17 | Hex(p[2]) * 17 << 8 | Hex(p[0]) * 17 << 16);
      Pos += 5;
      break;
    case 'H':
      if (!need(1)) return false;
      HaloLight = On(p[0]);
      Pos += 3;
      break;
    case 'J':
      if (!need(1)) return false;
      BracketIndent = On(p[0]);
      Pos += 3;
      break;
    case 'L':
      if (!need(3)) return false;
      Pos += 5;
      if (!NoPacing && Number(p, 3, n)) Wait(n, true);
      break;
    case 'M':
      if (!need(9)) return false;
      Pos += 11;
      if (Number(p, 4, n) && Number(p + 5, 4, m) && NotifyWnd && !Skipping)
        NotifyWnd->send(UM_TEXT_NOTIFY, n & 0xFFFF, m);
      break;
    case 'P':
      if (!need(1)) return false;
      Kinsoku = On(p[0]);
      Pos += 3;
      break;
    case 'Q':
      if (!need(1)) return false;
      SizeHalf = On(p[0]);
      if (SizeHalf) SizeDouble = false;
      Pos += 3;
      break;
    case 'R':
      if (!need(2)) return false;
      n = (p[0] - '0') * 10 + (p[1] - '0');
      Garble = n >= 77 ? 75 : std::max(n, 0);
      Pos += 4;
      break;
    case 'S':
      if (!need(1)) return false;
      Shadow = On(p[0]);
      Pos += 3;
      break;
    case 'T':
      if (!need(3)) return false;
      Pos += 5;
      if (!NoPacing && Number(p, 3, n)) Speed = n;
      break;
    case 'V': {
      if (!need(3)) return false;
      const auto channel = static_cast<uint8_t>(p[0] - '0');
      const auto a = static_cast<uint8_t>(p[1] - '0');
      const auto b = static_cast<uint8_t>(p[2] - '0');
      std::string name;
      int32_t length = 5;
      // A stop request ('-' for a or b) takes no name.
      if (a != 253 && b != 253 && byteAt(Pos + 5) == '{') {
        int32_t end = Pos + 6;
        while (byteAt(end) != 0 && byteAt(end) != '}') ++end;
        if (byteAt(end) == 0) {
          Pos = end;
          return false;
        }
        name = Text.substr(static_cast<size_t>(Pos + 5), static_cast<size_t>(end - Pos - 6));
        length = end + 1 - Pos;
      }
      Pos += length;
      // Requests go to the notify window; other channels than 0..6 have no table entry.
      if (channel < kSEChannels && NotifyWnd) {
        SENames[channel] = std::move(name);
        if (!SEPending[channel]) {
          SEPending[channel] = true;
          NotifyWnd->post(UM_PLAY_SE, b * 256 + a, channel);
        }
      }
      break;
    }
    case 'W':
      NoAdvance = true;
      Pos += 2;
      break;
    case 'X':
      if (!need(3)) return false;
      Pos += 5;
      if (Number(p, 3, n)) CharSpacing = n;
      break;
    case 'Y':
      if (!need(3)) return false;
      Pos += 5;
      if (Number(p, 3, n)) LineSpacing = n;
      break;
    case 'Z':
      if (!need(1)) return false;
      SizeDouble = On(p[0]);
      if (SizeDouble) SizeHalf = false;
      Pos += 3;
      break;
    default:
      // No code: the '@' alone is dropped and what follows is text. A 'K' here is a click wait.
      clickMark_ = letter == 'K' || letter == 'k';
      Pos += 1;
      break;
  }
  return true;
}

}  // namespace kiro
