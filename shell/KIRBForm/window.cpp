// The main window's life and its handlers of paint, size, mouse, keys, idle time and the system
// keys.
#include <algorithm>
#include <cstdlib>
#include <exception>

#include "battle/Kirobanto.h"
#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/Messages.h"
#include "core/PrjUtils.h"
#include "platform/Keys.h"
#include "platform/Movie.h"
#include "platform/Paths.h"
#include "presentation/FontEx.h"
#include "presentation/MenuUtility.h"
#include "presentation/N2rGraphicUtil.h"
#include "presentation/ZQGraphicBM.h"
#include "script/EventerII.h"
#include "shell/KIRBForm.h"
#include "sound/DDSDPCM.h"
#include "sound/ddsd.h"

namespace kiro {

TKIRBForm* KIRBForm = nullptr;

namespace {

const JpText kManual("マニュアル\\Index.htm");

}  // namespace

TKIRBForm::TKIRBForm(Application& app) : App(app) {
  KIRBForm = this;
  FormCreate();
}

TKIRBForm::~TKIRBForm() {
  FormDestroy();
  if (KIRBForm == this) KIRBForm = nullptr;
}

void TKIRBForm::FormCreate() {
  // The form's sound component, with the properties the form stores for it.
  DDSD1 = std::make_unique<TDDSD>(&App);
  DDSD1->DebugOption = 0;
  DDSD1->StickyFocus = false;
  DDSD1->Loaded();
  // The movie player: it tells the window when a movie has ended or been stopped.
  Movie = std::make_unique<MoviePlayer>(App);
  Movie->setNotify([this] { MovieNotify(); });

  Mode = gmIdle;
  Sound = std::make_unique<TDDSDCtrl>(&App, DDSD1.get(), true, "", 44100, true, 16, 88200);
  BackBuffer = TBitmapX::CreateSize(Application::kWidth, Application::kHeight, 0xFFFFFF);
  WinBack = TBitmapX::CreateSize(Application::kWidth, kBandHeight, 0);
  WinMask = TBitmapX::CreateSize(Application::kWidth, kBandHeight, kBandMaskColor);
  Strip = TBitmapX::CreateSize(Application::kWidth, 4, 0xFFFFFF);

  delete MainFont;
  MainFont = nullptr;
  try {
    MainFont = new TFONT24("FONT", BasicCGArchive, "", "");
  } catch (const std::exception& e) {
    // Without its font the game cannot show a line: it says why and closes again. Once an
    // earlier error has said why the game ends (the font's archive missing or damaged), the
    // font's own message would only repeat it.
    if (!App.terminated()) App.showMessage(e.what());
    EndProgramWithError();
  }

  OptionsBlock.fill(0);
  ReadFileAt(OptionsFileName(), OptionsBlock.data(), kOptionsBlockSize, 0);
  GameFlags->SetValue(gf::MusicOff, OptionWord(opt::MusicOff) != 0);
  GameFlags->SetValue(gf::UISoundOff, OptionWord(opt::EffectsOff) != 0);
  GameFlags->SetValue(gf::EffectsOff, OptionWord(opt::EffectsOff) != 0);

  EventInfo = TDoEventInfo{};
  EventInfo.ScreenWidth = Application::kWidth;
  EventInfo.ScreenHeight = Application::kHeight;
  EventInfo.StandList.clear();
  EventInfo.AuxArchive = AuxArchive;
  EventInfo.BasicCGArchive = BasicCGArchive;
  EventInfo.ScenarioArchive = ScenarioArchive;
  EventInfo.CGArchive = CGArchive;
  EventInfo.StandCGArchive = StandCGArchive;
  EventInfo.Font = MainFont;
  EventInfo.ScriptVars = ScriptVars;
  EventInfo.StoryVars = StoryVars;
  EventInfo.StringVars = StringVars;
  EventInfo.CGFlags = OptionsBlock.data() + opt::CGFlags;
  EventInfo.SceneFlags = OptionsBlock.data() + opt::SceneFlags;
  EventInfo.BackBuffer = BackBuffer.get();
  EventInfo.WinBack = WinBack.get();
  EventInfo.WinMask = WinMask.get();
  EventInfo.Form = &App;
  Event = std::make_unique<TDoEvent>(&EventInfo);

  TitleMenu.Archive = AuxArchive;
  SettingsMenu.Archive = BasicCGArchive;
  TextSystemMenu.Archive = BasicCGArchive;
  CommandMenu.Archive = BasicCGArchive;
  BattleSystemMenu.Archive = BasicCGArchive;

  if (OptionWord(opt::FullScreen) != 0) EnterFullScreen640();
  // The platform never composes text for the window, so there is no input method to disable.
  FormResize();
}


void TKIRBForm::FormClose() {
  GameFlags->SetOn(gf::Quit);
  GameFlags->SetOff(gf::BandShown);
  if (Event) Event->RequestStop(erStopped);
  // A file that cannot be written is said so, and the window stays open.
  if (!WriteOptionsFile(App)) return;
  App.terminate();
}

void TKIRBForm::closeRequest() { FormClose(); }

void TKIRBForm::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  RestoreDisplay();
  // A battle still running when the window closes (the game ended from inside it) goes with it.
  FreeBattle();
  Event.reset();
  // Ends the music's notification thread before the component goes.
  Sound.reset();
  EventInfo.StandList.clear();
  EventInfo.Font = nullptr;
  EventInfo.BackBuffer = EventInfo.WinBack = EventInfo.WinMask = nullptr;
  WinBack.reset();
  WinMask.reset();
  Strip.reset();
  BackBuffer.reset();
  delete MainFont;
  MainFont = nullptr;
  Movie.reset();
  DDSD1.reset();
}

void TKIRBForm::FormResize() {
  DisplayMode screen = App.backend().desktopMode();
  int32_t left = (screen.Width - Application::kWidth) / 2 - 1;
  int32_t top = (screen.Height - Application::kHeight) / 2 - 1;
  App.backend().setWindowPosition(left < 0 ? -1 : left, top < 0 ? -1 : top);
}

void TKIRBForm::FormPaint() {
  if (!BackBuffer || BackBuffer->Empty()) return;
  PixelView s = App.surface();
  const bool band = GameFlags->Get(gf::BandShown);
  const int32_t rows = band ? kBandTop : Application::kHeight;
  for (int32_t y = 0; y < rows; ++y) std::copy_n(BackBuffer->GetRow(y), 3 * Application::kWidth, s.row(y));
  if (band)
    CompositeKeyedBands(App.canvas(), *Strip, *BackBuffer, kBandTop, Application::kHeight, *WinBack, 0, *WinMask, 0);
  App.markDirty();
}

void TKIRBForm::FormMouseTreat(TShiftState shift, int32_t x, int32_t y) {
  if (shift & ssLeft) DragStart = TPoint{x, y};
  ReadMouseButtons(shift, x, y);
}

void TKIRBForm::FormMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TFlag& f = *GameFlags;
  DisplayMode screen = App.backend().desktopMode();
  if (f.Get(gf::DragArmed) && (shift & ssLeft) && screen.Width > Application::kWidth &&
      screen.Height > Application::kHeight &&
      (std::abs(int64_t{x} - DragStart.X) > kDragDistance || std::abs(int64_t{y} - DragStart.Y) > kDragDistance)) {
    f.SetOff(gf::LeftDown);
    App.backend().beginWindowDrag();
    f.SetOff(gf::DragArmed);
    return;
  }
  ReadMouse(shift, x, y);
  if (Mode == gmBattleMapInput && Battle) Battle->ShowHoverInfo(TPoint{x, y});
}

void TKIRBForm::FormKey(uint8_t key, bool down) {
  ReadKeys();
  if (key != vk::F1) return;
  if (!down) {
    f1Held_ = false;
    return;
  }
  if (f1Held_) return;
  f1Held_ = true;
  const std::string manual = AppDir + kManual.str();
  if (FileExistsNotDir(manual)) App.backend().openDocument(ResolvePath(manual));
}

void TKIRBForm::FormClick() {
  if (Mode == gmMovie) StopMovie();
}

bool TKIRBForm::MainHandler() {
  if (Mode == gmIdle) App.post(UM_TITLE, 0, 0);
  return false;
}

void TKIRBForm::WMSysKeyDown(uint8_t key, TShiftState shift) {
  if (!(shift & ssAlt)) return;
  if (key == vk::F1 + 3) {
    StopBGM(Sound.get());
    Wait(1000, true);
    // The unlocks and settings survive Alt+F4 as they survive an ordinary close; when they
    // cannot be written the game goes on, so nothing is lost.
    if (!WriteOptionsFile(App)) return;
    if (EndProcess) EndProcess();
  } else if (key == vk::Return) {
    if (GameFlags->Get(gf::DisplayChanged))
      RestoreDisplay();
    else
      EnterFullScreen640();
    // The display changed under the window: centred again.
    FormResize();
  }
}

}  // namespace kiro
