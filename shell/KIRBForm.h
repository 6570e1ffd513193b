// The main window TKIRBForm: everything the game does runs inside its handlers. It owns the
// back buffer and the message band's layers, the script engine and the sound control, keeps
// the game's Mode, starts the title whenever the game is idle, and answers the engines' and its
// own custom messages.
//
// The unit is split by topic into shell/KIRBForm/:
//   program.cpp   the shell unit (random seed, the eight archives), the options block, the
//                 program's entry and its shutdown
//   window.cpp    creation and destruction, paint, size, mouse, keys, idle, system keys, close
//   messages.cpp  the custom message handlers
//   title.cpp     the title sequence and its menu, the in-scene system menu
//   settings.cpp  the settings menu
//   gallery.cpp   the picture gallery and the scene replay
//   story.cpp     the story steps: the step table, its scripts, battles and the ending
//   story_sequences.cpp  the movies and the episode's closing sequence
//   saves.cpp     the save slots: their labels, the load and save menus, saving and loading
//   battle.cpp    the window's side of the battle: making, starting, ticking and freeing it
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/SaveFile.h"
#include "platform/Platform.h"
#include "platform/Types.h"

namespace kiro {

class TBattleHost;
class TBitmapX;
class TDDSD;
class TDDSDCtrl;
class TDoEvent;
class TKirobanto;
class MoviePlayer;

// ---------------------------------------------------------------------------------------------
// The options block: "BASIC.DAR", kept in memory for the whole run, read at start and written
// when the window closes. Words are little-endian 32-bit values at fixed offsets.

constexpr int32_t kOptionsBlockSize = 8256;
namespace opt {
constexpr int32_t FullScreen = 0, ShortBattleAnimations = 4, MusicOff = 8, EffectsOff = 12, GameStarted = 36,
                  EndingSeen = 40, EasyBattles = 48, CGFlags = 4160, SceneFlags = 6208;
constexpr int32_t kUnlockBytes = 2048;
}  // namespace opt
extern std::array<uint8_t, kOptionsBlockSize> OptionsBlock;
int32_t OptionWord(int32_t offset);
void SetOptionWord(int32_t offset, int32_t value);
// The file name of the block: AppDir + "BASIC.DAR".
std::string OptionsFileName();
// The block written to its file in one replace (the bytes behind the block stay as they were).
// False, after a message box that says why, when the file cannot be written; it is then as it
// was.
bool WriteOptionsFile(Application& app);

// The slot chosen in the last load or save menu, -1 when that menu was cancelled.
extern int32_t LastSlot;

// ---------------------------------------------------------------------------------------------
// The save slots of "SEQUENCE.DAR" (layout and common header: core/SaveFile.h).
// False outside 0..33; otherwise whether the slot's kind reads non-zero (a kind that cannot be
// read, the file missing or ending before it, is 0).
bool SlotHasData(int32_t slot);
// The episode of each story step 0..27, as the slot labels show it.
extern const std::array<int32_t, 28> EpisodeOfStep;
// The slot's label in the load and save menus, read from the slot itself.
std::string SlotLabel(int32_t slot);

// ---------------------------------------------------------------------------------------------
// The shell unit: its start seeds the random generator and opens the eight archives, each
// through ResolveDataFile (a missing one shows its message, ends the program at the next turn
// of the loop and is opened as an empty archive); its end frees them in reverse order.
void StartShellUnit();
void StopShellUnit();

// Name of the lock that keeps a second copy from starting.
extern const char* const kInstanceName;

// What the game is doing.
enum : uint8_t {
  gmIdle = 0,         // the idle handler posts UM_TITLE
  gmTitleSubMenu = 2, // settings, gallery
  gmTitle = 3,
  gmStory = 4,        // also the scene replay
  gmBattle = 5,
  gmBattleMapInput = 6,
  gmMovie = 7,
};

class TKIRBForm : public WindowHandler {
 public:
  static constexpr int32_t kBandTop = 344;
  static constexpr int32_t kBandHeight = 136;
  static constexpr TColor kBandMaskColor = 0xFFFF00;
  // How far the pointer goes with the left button held before the window is dragged.
  static constexpr int32_t kDragDistance = 20;

  // Runs FormCreate. The window surface is the Application's; the window itself is opened by
  // the entry before.
  explicit TKIRBForm(Application& app);
  // Runs FormDestroy.
  ~TKIRBForm() override;
  TKIRBForm(const TKIRBForm&) = delete;
  TKIRBForm& operator=(const TKIRBForm&) = delete;

  // The form's events.
  void FormCreate();
  void FormClose();
  void FormDestroy();
  void FormResize();
  void FormPaint();
  void FormMouseTreat(TShiftState shift, int32_t x, int32_t y);
  void FormMouseMove(TShiftState shift, int32_t x, int32_t y);
  void FormKey(uint8_t key, bool down);
  void FormClick();
  // The application's idle event; answers that it is not done.
  bool MainHandler();
  void WMSysKeyDown(uint8_t key, TShiftState shift);
  void WMDisplayChange() { FormResize(); }

  // The custom messages (messages.cpp).
  intptr_t Dispatch(uint32_t msg, intptr_t wParam, intptr_t lParam);
  void UMLoadMenu();
  void UMSystemMenu();
  void UMUISound(intptr_t wParam);
  void UMTextPageWait(intptr_t lParam);
  void UMStartBattle();
  void UMBattleStep();
  void UMBattleQuit();
  void UMGameOver();
  void UMBattleReload();
  void UMPlayBGM(intptr_t wParam, intptr_t lParam);
  void UMPlaySE(intptr_t wParam, intptr_t lParam);

  // The story steps (story*.cpp).
  static constexpr int32_t kStoryStepCount = 29;
  void UMAdvanceStory(intptr_t wParam, intptr_t lParam);
  void PlayMovie(const std::string& fileName);
  void MovieNotify();
  void StopMovie();
  void ShowEpisodeTitle();
  void ShowSponsorCard();
  void PlayStaffRoll();
  void ShowNextEpisodePreview();
  void ClearStoryVars();
  // What a story script's result leads to: the next step (ended), a slot picked in its load
  // menu, or the title; the music stops unless the step keeps it.
  void FollowStoryResult(uint8_t result, bool stopMusic = true);
  // Runs a story script (from resumeOffset, 0 for a fresh run) and gives its result. An error
  // that ends the script leads back to the title as a broken script does, then passes on to
  // the message loop, which shows it.
  uint8_t RunStoryEvent(const std::string& name, int32_t resumeOffset = 0, bool stopMusic = true);

  // The title and the screens it leads to (title.cpp, settings.cpp, gallery.cpp).
  void UMTitle();
  int32_t RunSystemMenu();
  void RunSettingsMenu();
  void RunCGMode();
  void RunSceneMode();
  // One of the gallery's 144 unlock bytes, or of the scene unlock bytes 1..14, is set.
  bool AnyCGUnlocked() const;
  bool AnySceneUnlocked() const;
  // Music 1, looping, as the title plays it.
  void PlayTitleMusic();
  // The maker's logo opens the first title of a run only.
  static bool LogoShown;

  // The save slots (saves.cpp).
  void UMSaveStory();
  void UMSaveBattle();
  void UMLoadSlot(intptr_t wParam, intptr_t lParam);
  int32_t RunLoadMenu();
  int32_t RunSaveMenu();
  bool HasSaveData(int32_t slot);
  void ShowSaveMenuResult();

  // The battle object (battle.cpp).
  void FreeBattle();

  // WindowHandler: the platform's events reach the form's handlers here.
  void paint() override { FormPaint(); }
  void mouseDown(MouseButton, TShiftState shift, int32_t x, int32_t y) override { FormMouseTreat(shift, x, y); }
  void mouseUp(MouseButton, TShiftState shift, int32_t x, int32_t y) override { FormMouseTreat(shift, x, y); }
  void mouseMove(TShiftState shift, int32_t x, int32_t y) override { FormMouseMove(shift, x, y); }
  void click() override { FormClick(); }
  void keyDown(uint8_t key, TShiftState) override { FormKey(key, true); }
  void keyUp(uint8_t key, TShiftState) override { FormKey(key, false); }
  void sysKeyDown(uint8_t key, TShiftState shift) override { WMSysKeyDown(key, shift); }
  void closeRequest() override;
  void displayChanged() override { WMDisplayChange(); }
  intptr_t message(uint32_t msg, intptr_t wParam, intptr_t lParam) override { return Dispatch(msg, wParam, lParam); }

  // Alt+F4 ends the process at once, without FormClose: by default the window is destroyed, the
  // units are finalized and the process exits. Tests put their own ending here.
  static std::function<void()> EndProcess;

  Application& App;
  std::unique_ptr<TDDSD> DDSD1;
  TPoint DragStart{};
  std::unique_ptr<TBitmapX> WinBack;
  std::unique_ptr<TBitmapX> WinMask;
  std::unique_ptr<TBitmapX> Strip;
  std::unique_ptr<TBitmapX> BackBuffer;
  std::unique_ptr<TDoEvent> Event;
  TKirobanto* Battle = nullptr;
  // What a battle reaches of this window (battle.cpp); made for the first battle.
  std::unique_ptr<TBattleHost> BattleHost;
  std::unique_ptr<TDDSDCtrl> Sound;
  std::unique_ptr<MoviePlayer> Movie;
  int32_t Step = 0;
  uint8_t Mode = gmIdle;

 private:
  bool destroyed_ = false;
  // F1 opens the manual once per press, however long the key repeats.
  bool f1Held_ = false;
};

// The battle's start and tick as the window calls them: the start hands the battle what it needs
// of the window first (battle.cpp).
void StartBattle(TKirobanto& battle);
void BattleStep(TKirobanto& battle);
// TKirobanto.Create(Number): a new battle (1..10) or the resume of slot Number - 32; null when
// no battle could be made.
TKirobanto* CreateBattle(int32_t number);

// The one main window while it exists.
extern TKIRBForm* KIRBForm;

// The program's entry after the units have started: the single-instance lock, the display
// checks, the application title, the window, the message loop, and the window's destruction.
// Returns the process's exit status.
int RunProgramEntry(Application& app);
// The whole program on the given application: the units' start, the entry, the units' end.
int RunProgram(Application& app);

}  // namespace kiro
