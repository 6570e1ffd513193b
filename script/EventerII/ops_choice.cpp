// Choices and script menus.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Messages.h"
#include "platform/Platform.h"
#include "presentation/FontEx.h"
#include "script/EventerII/ops.h"

namespace kiro {

namespace {

constexpr int32_t kChoiceLines = 17;   // item lines of the choice window
constexpr int32_t kSaveBoxPick = 32;   // ItemResult of the save box
constexpr int32_t kListLines = 5;      // item lines of the list menu
const char kSaveMark[] = "\x81\xD9";   // the save box's mark glyph

// The choice window's picture: the top with the prompt, one item line, the bottom edge.
constexpr int32_t kTopRows = 32, kLineRows = 24, kBottomRows = 4;

// The prompt's colour: red 234, green 255, blue 250.
constexpr TColor kPromptColor = 234 | 255 << 8 | 250 << 16;

// The script's choice can be shown again only while the run goes on: a stop or the quit flag
// would give a cancel at once, every time.
bool ChoiceGoesOn(const TDoEvent& ev) { return !StopOrQuit(ev); }

uint8_t opChoice(TDoEvent& ev) {
  SetResumePointHere(ev);
  const int32_t n = ev.ReadB();
  const TOperand d = ev.ReadD();
  ev.ReadV();
  const std::string prompt = ev.ReadS();
  std::vector<std::string> items;
  for (int32_t i = 0; i < n; ++i) {
    std::string s = ev.ReadS();
    if (i < kChoiceLines) items.push_back(std::move(s));
  }
  // No item to pick, or no window or font to show them with: there is nothing to wait for.
  TDoEventInfo& in = *ev.Info;
  if (items.empty() || !in.BackBuffer || !in.Font || !in.Form) return kGoOn;
  WaitRelease(true, true, true);
  for (;;) {
    const int32_t r = ev.RunChoice(200, n == 1, prompt, items, true);
    if (r >= 0 && r < kChoiceLines) {
      ev.Store(d, r);
      return kGoOn;
    }
    if (r == kSaveBoxPick) SendToForm(ev, UM_SAVE_STORY, 0, 0);
    if (!ChoiceGoesOn(ev)) return kGoOn;
    Pump();
  }
}

uint8_t opListMenu(TDoEvent& ev) {
  const int32_t n = ev.ReadB();
  const TOperand d = ev.ReadD();
  ev.ReadV();
  for (int32_t i = 0; i < n; ++i) {
    std::string s = ev.ReadS();
    if (i < kWBMenuItems) ListMenu.Labels[static_cast<size_t>(i)] = std::move(s);
  }
  WaitRelease(true, true, true);
  TDoEventInfo& in = *ev.Info;
  if (n < 2 || n > kListLines || !in.BackBuffer || !in.Font || !in.Form) return kGoOn;
  ListMenu.LastItem = n - 1;
  const int32_t r = RunSlotMenu(*in.BackBuffer, 16, 9, ListMenu, *in.Font, *in.Form, -1);
  if (r >= 0 && r < n) ev.Store(d, r);
  return kGoOn;
}

uint8_t opRegionMenu(TDoEvent& ev) {
  const TOperand d = ev.ReadD();
  const int32_t n = ev.ReadB();
  const int32_t limit = ev.ReadV();
  const int32_t bar = ev.ReadV();
  TBtnMenu& m = RegionMenu;
  auto readRect = [&ev] {
    ReadIntoRegs(ev, 4);
    return RectLTWH(ev.Regs[3], ev.Regs[4], ev.Regs[5], ev.Regs[6]);
  };
  // Items past the record's 24 are read and dropped.
  for (int32_t i = 0; i < n; ++i) {
    const TRect r = readRect();
    if (i < kBtnMenuItems) m.ItemRect[static_cast<size_t>(i)] = r;
  }
  m.BarRect = readRect();
  TDoEventInfo& in = *ev.Info;
  // Without items the menu could end only by its time limit or the quit flag: nothing is shown.
  if (n == 0 || !in.BackBuffer || !in.Form) return kGoOn;
  m.LastItem = static_cast<uint8_t>(std::min(n, kBtnMenuItems) - 1);
  m.TimeLimit = limit;
  m.DrawTimeBar = bar != 0;
  ev.Store(d, RunRegionMenu(*in.BackBuffer, 0, 0, m, *in.Form, 0, -1));
  return kGoOn;
}

}  // namespace

int32_t TDoEvent::RunChoice(int32_t y, bool canCancel, const std::string& prompt, const std::vector<std::string>& items,
                            bool saveBox) {
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(items.size()), kChoiceLines);
  TBitmapX* back = Info->BackBuffer;
  TFONT24* font = Info->Font;
  if (n == 0 || !back || !font || !Info->Form) return -1;
  if (y + 24 * n + 36 > 480) y = 432 - 24 * n;

  const std::string& name = Info->SelectorPicture;
  const std::unique_ptr<TBitmapX> pic = TBitmapX::CreateFromArchive(ArchiveOf(name), name);
  const int32_t w = pic->W();
  std::unique_ptr<TBitmapX> saved = back->CopyRegion(RectLTWH(ChoiceX, y, w, 24 * n + 44));
  // The screen under the window comes back on every way out.
  struct Restore {
    TDoEvent& ev;
    TBitmapX& back;
    int32_t y;
    std::unique_ptr<TBitmapX>& saved;
    ~Restore() {
      if (saved) back.DrawBitmap(ev.ChoiceX, y, *saved, 0, FormControl(ev));
    }
  } restore{*this, *back, y, saved};

  TWBMenu& m = ChoiceMenu;
  m.Enabled[0] = true;
  m.LastItem = n;
  m.CanCancel = canCancel || n == 1;
  back->BlitKeyed(ChoiceX, y, RectLTWH(0, 0, w, kTopRows), *pic);
  if (saveBox) {
    m.Labels[0] = kSaveMark;
  } else {
    m.Labels[0].clear();
    m.Enabled[0] = false;
  }
  if (Mode == 1 || Mode == 2) {
    m.Labels[0].clear();
    m.Enabled[0] = false;
  }
  for (int32_t i = 1; i <= n; ++i) {
    back->BlitKeyed(ChoiceX, y + kTopRows + kLineRows * (i - 1), RectLTWH(0, kTopRows, w, kLineRows), *pic);
    m.Labels[static_cast<size_t>(i)] = items[static_cast<size_t>(i - 1)];
  }
  back->BlitKeyed(ChoiceX, y + kTopRows + kLineRows * n, RectLTWH(0, kTopRows + kLineRows, w, kBottomRows), *pic);
  font->DrawHaloString(back->GetCanvas(), ChoiceX + 36, y + 4, prompt, kPromptColor, false, nullptr);
  return RunSlotMenu(*back, ChoiceX, y, m, *font, *Info->Form, -1);
}

void RegisterChoiceOps(TOpTable& table) {
  table[166] = opChoice;
  table[168] = opListMenu;
  table[169] = opRegionMenu;
}

}  // namespace kiro
