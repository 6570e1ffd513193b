/*
 * Sets up the engine's windows from the scene record and gives the opcode groups their shared
 * helpers. The constructor looks pictures up through the archives in Info, so the record must be
 * filled before an engine is created. Stands and window state live partly in the record and partly
 * in the engine, and the methods here change both sides together. The helpers below reach the main
 * window through Info->Form and do without it when it is null.
 */
#include <algorithm>

#include "core/ArciveFileEx.h"
#include "core/Messages.h"
#include "platform/Platform.h"
#include "script/EventerII.h"
#include "script/EventerII/ops.h"

namespace kiro {

TDoEvent::TDoEvent(TDoEventInfo* info) : Info(info) {
  MessageButtons.OriginY = Info->BandTop;
  MessageButtons.Archive = ArchiveOf("FrameBtn");
  MessageFrame = TBitmapX::CreateFromArchive(ArchiveOf(Info->FramePicture), Info->FramePicture);

  // The choice window is centred once, from the width of its picture; the record's rectangles
  // are relative to the window's corner: the save box at the top right, then 17 item lines.
  const std::unique_ptr<TBitmapX> selector =
      TBitmapX::CreateFromArchive(ArchiveOf(Info->SelectorPicture), Info->SelectorPicture);
  // With a picture 440 wide, the save box covers columns 412 to 436, item 1 starts at row 32 and
  // item 17 ends at row 440.
  const int32_t w = selector->W();
  ChoiceX = (Application::kWidth - w) / 2;
  ChoiceMenu.ItemRect[0] = TRect{w - 28, 4, w - 4, 28};
  for (int32_t i = 1; i <= 17; ++i) ChoiceMenu.ItemRect[i] = TRect{32, 24 * i + 8, w - 4, 24 * i + 32};
}

TDoEvent::~TDoEvent() = default;

TNAF* TDoEvent::ArchiveOf(const std::string& name) const {
  // The order decides between duplicates: an entry in AuxArchive hides one of the same name in the
  // later archives.
  for (TNAF* a : {Info->AuxArchive, Info->StandCGArchive, Info->BasicCGArchive, Info->CGArchive,
                  Info->ScenarioArchive})
    if (a && a->HasEntry(name)) return a;
  return nullptr;
}

void TDoEvent::ResetSprite(int32_t i) {
  if (i < 0 || i >= kSpriteCount) return;
  TSprite& s = Sprites[i];
  // Position 800, 600 lies outside the 640 x 480 back buffer. Nothing is drawn here: dropping
  // Background gives up the means to restore what the sprite covered.
  s.NewX = 800;
  s.NewY = 600;
  s.Width = 1;
  s.Visible = 0;
  s.Picture.reset();
  s.Background.reset();
}

void TDoEvent::ResetAllSprites() {
  for (int32_t i = 0; i < kSpriteCount; ++i) ResetSprite(i);
}

void TDoEvent::ForgetStand(int32_t s) {
  if (s < 0 || s >= kStandSlots) return;
  Info->StandNames[s].clear();
  Info->StandParams[s] = 100;
  std::vector<int32_t>& list = Info->StandList;
  const auto at = std::find(list.begin(), list.end(), s);
  if (at != list.end()) list.erase(at);
}

TBitmapX* TDoEvent::Slot(int32_t s, int32_t first, int32_t last) const {
  // The array bound is tested apart from first..last, so a caller's wider range still cannot index
  // past Pictures.
  if (s < first || s > last || s < 0 || s >= kPictureSlots) return nullptr;
  return Pictures[s].get();
}

void TDoEvent::HideMessageWindow(bool instant) {
  if (WindowShown == 0) return;
  // The state falls before any drawing, so a call arriving while the wipe runs returns at once.
  Info->WindowVisible = 0;
  WindowShown = 0;
  GameFlags->SetOff(gf::BandShown);
  if (Info->WinBack) Info->WinBack->FillRect(kMessageClearRect, 0);
  TBitmapX* mask = Info->WinMask;
  // StopCode holds erEnded while a script runs, so any other value means a stop was requested.
  if (StopCode != erEnded || instant || Skipping()) {
    if (mask) mask->FillRect(mask->BoundsRect(), kBandSeeThrough);
    if (Info->Form) Info->Form->Repaint();
  } else if (mask) {
    mask->WipeComb(mask->BoundsRect(), 16, 9, kBandSeeThrough, FormControl(*this));
  }
}

// ---------------------------------------------------------------------------------------------
// Helpers of the opcode groups

void JumpTo(TDoEvent& ev, int32_t target) {
  // A target equal to ScriptSize is refused too, since no byte stands there.
  if (target < 0 || target >= ev.ScriptSize) throw EScriptFault{};
  ev.PC = ev.Buffer + target;
}

void ReadIntoRegs(TDoEvent& ev, int32_t count, int32_t first) {
  for (int32_t k = 0; k < count; ++k) {
    // The read comes before the range test because PC must pass every operand, stored or not. With
    // first 33 and count 4, registers 33 and 34 are filled and two values are dropped.
    const int32_t v = ev.ReadV();
    const int64_t r = int64_t{first} + k;
    if (r >= 0 && r < kRegCount) ev.Regs[static_cast<size_t>(r)] = v;
  }
}

void Pump() { Application::instance().processMessages(); }

void PostToForm(const TDoEvent& ev, uint32_t msg, intptr_t wParam, intptr_t lParam) {
  if (ev.Info->Form) ev.Info->Form->post(msg, wParam, lParam);
}

intptr_t SendToForm(const TDoEvent& ev, uint32_t msg, intptr_t wParam, intptr_t lParam) {
  return ev.Info->Form ? ev.Info->Form->send(msg, wParam, lParam) : 0;
}

Control* FormControl(const TDoEvent& ev) { return ev.Info->Form; }

void RequestEffect(const TDoEvent& ev, int32_t channel, const std::string& name, intptr_t wParam) {
  if (channel >= 0 && channel < kSEChannels) {
    // Name and flag are set before the message is posted, so they are in place when it is handled.
    // A second request on the channel before then replaces the name.
    SENames[channel] = name;
    SEPending[channel] = true;
  }
  PostToForm(ev, UM_PLAY_SE, wParam, channel);
}

}  // namespace kiro
