// EventerII: the event script engine. It runs the game's compiled story scripts opcode by
// opcode inside the main window's message loop, on the pictures, variables and archives that
// the main window hands it through the scene record EventInfo.
//
// A compiled script (little-endian; every offset counts from its first byte):
//   0   8 bytes  not read
//   8   int32    FirstOffset: where the first opcode stands
//   12  int32    Scrambled: non-zero when the inline strings are scrambled
//   16  uint8    Key: the scramble key (each text byte is XORed with Key xor $FF)
//   FirstOffset  code to the end: a 16-bit opcode, then its operands, then the next opcode
//
// Operands, by letter:
//   B 1 byte; I int32; T int32 jump target (offset from the start of the script);
//   V and D: uint8 OuterKind, uint8 InnerKind, int32 N (a value, a destination);
//   X: uint8 Kind, int32 N (an index of StringVars);
//   S: uint16 L, then L - 1 text bytes and a terminator (L > 0), or an X operand (L = 0).
//
// Scripts come from disk, so nothing in them is trusted: a read past the end of the script, a
// jump outside it, a script shorter than its header or starting outside itself ends the script
// with code 2 (and one line on stderr says where); an index outside its variable space reads
// as 0 (as -1 where it is an index) and is never written.
//
// The unit is one class with its implementation split by topic into script/EventerII/:
//   info.cpp      EventInfo, the counted names, the message buttons' record
//   engine.cpp    construction, archives, sprites, stands, hiding the message window
//   operands.cpp  operand reading and the variable spaces
//   run.cpp       RunEvent and the opcode loop
//   optable.cpp   the dispatch table
//   ops_*.cpp     the opcodes by group (ops.h says how a group adds one)
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CommonEx.h"
#include "presentation/MenuUtility.h"
#include "presentation/ZQGraphicBM.h"

namespace kiro {

class Application;
class TFONT24;
class TNAF;

// ---------------------------------------------------------------------------------------------
// The scene record

// A counted name of at most 20 characters (a length byte and 20 bytes), as the scene record
// and the story saves hold them; longer names are cut to 20 when stored.
struct TName20 {
  static constexpr int32_t kCapacity = 20;
  uint8_t Length = 0;
  char Chars[kCapacity] = {};

  // A length byte above 20 (a damaged save) reads as 20.
  std::string str() const { return std::string(Chars, Length > kCapacity ? kCapacity : Length); }
  bool empty() const { return Length == 0; }
  void clear() { Length = 0; }
  void assign(std::string_view s);
  TName20& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
};

constexpr int32_t kStandSlots = 7;       // stand slots 0..6
constexpr int32_t kSysValueCount = 16;
constexpr int32_t kFirstWritableSysValue = 12;
// Bytes in each of the unlock tables behind CGFlags and SceneFlags (the options block's).
constexpr int32_t kUnlockTableSize = 2048;

// What the main window hands the engine and the scene a story save stores. The main window
// fills it before it creates the engine; the engine reads it through a pointer and writes the
// scene fields.
struct TDoEventInfo {
  int32_t ScreenWidth = 0;   // not read by the engine
  int32_t ScreenHeight = 0;  // not read by the engine
  std::array<int32_t, kStandSlots> StandX{0, 160, 320, 0, 80, -160, 160};
  std::array<int32_t, kStandSlots> StandWidth{320, 480, 320, 640, 560, 640, 480};
  std::string SelectorPicture = "SELECTOR";  // the choice window's picture
  std::string FramePicture = "TextFrame";    // the message window's frame
  int32_t AltButtons = 0;  // every writer stores 0: the standard button bar
  int32_t BandTop = 344;   // top row of the message band on the screen
  int32_t TextSpeed = 30;  // milliseconds per double-byte character
  int32_t ReadMark = 0;
  // The stand slots that hold a picture, in the order they went up (a slot can stand twice
  // after a chain). The list lives with the record.
  std::vector<int32_t> StandList;
  TName20 EventName;         // the running script; the next one after a chain
  int32_t ResumePoint = 0;   // offset of the last message or choice opcode; -1 none
  TName20 BackgroundName;    // empty when the screen was cleared or filled
  std::array<TName20, 8> StandNames{};   // slots 0..6; the eighth is never addressed
  std::array<int32_t, 8> StandParams{};  // opacity in percent
  int32_t BGMNumber = 0;     // music last requested (1..24), 0 none
  int32_t BGMLoop = 0;       // -1 when that request loops
  int32_t WindowVisible = 0; // -1 while the message window is up
  TName20 NameTag;
  int32_t* ScriptVars = nullptr;  // kScriptVarCount entries
  int32_t* StoryVars = nullptr;   // kStoryVarCount entries
  std::array<int32_t, kSysValueCount> SysValues{};  // scripts write only 12..15
  uint8_t* ReadMarks = nullptr;   // no table is attached
  uint8_t* CGFlags = nullptr;     // the gallery's unlock bytes in the options block
  uint8_t* SceneFlags = nullptr;  // the scene replay's unlock bytes
  std::string* StringVars = nullptr;  // kStringVarCount entries
  TNAF* ScenarioArchive = nullptr;
  TNAF* BasicCGArchive = nullptr;
  TNAF* CGArchive = nullptr;
  TNAF* StandCGArchive = nullptr;
  TNAF* AuxArchive = nullptr;
  TFONT24* Font = nullptr;
  TBitmapX* BackBuffer = nullptr;  // 640 x 480
  TBitmapX* WinBack = nullptr;     // 640 x 136 text layer of the band (black = empty)
  TBitmapX* WinMask = nullptr;     // 640 x 136 frame and buttons; $FFFF00 shows through
  Application* Form = nullptr;     // the main window
};

extern TDoEventInfo EventInfo;

// The message window's buttons (RunButtonMenu on TDoEventInfo.WinMask): 0 hide, 1 and 2
// hidden, 3 load, 4 save, 5 system. TDoEvent's constructor sets its archive and OriginY.
extern TBtnMenu MessageButtons;

// ---------------------------------------------------------------------------------------------
// The engine

struct TSprite {
  int32_t X = 0, Y = 0;           // where it was last drawn (its background goes back there)
  int32_t NewX = 800, NewY = 600; // where it is drawn next
  int32_t Width = 1;              // columns 0..Width-1 of the picture are drawn
  int32_t Visible = 0;            // -1: drawn at the next sprite update
  int32_t Mode = 0;               // 1 mirrored, 2 flipped, 3 rotated by 180 degrees
  std::unique_ptr<TBitmapX> Picture;
  std::unique_ptr<TBitmapX> Background;  // the back buffer under the last drawn position
};

// A V or D operand as it stands in the script.
struct TOperand {
  uint8_t OuterKind = 0;
  uint8_t InnerKind = 0;
  int32_t N = 0;
};

// The variable spaces an operand kind names.
enum : uint8_t {
  vkLiteral = 0,  // the index is the value; never written
  vkNone = 1,
  vkStory = 2,    // StoryVars 0..1023
  vkScript = 3,   // ScriptVars 0..4095
  vkSystem = 4,   // SysValues 0..15, written 12..15
  vkLocal = 5,    // Regs 0..2
  vkArray = 6,    // IntArray
};

// Results of RunEvent (and the codes an opcode ends its script with).
enum : uint8_t {
  erNotFound = 0,   // the script is neither in an archive nor a loose file
  erBadScript = 2,  // an unassigned opcode, a failed return, or a script that breaks its format
  erChain = 3,      // never leaves RunEvent
  erEnded = 4,      // opcode 2; also the stop code while a script runs
  erStopped = 5,    // an empty name, or RequestStop(5)
  erToTitle = 6,    // opcode 3
  erLoadPicked = 7, // RequestStop(7): a saved game was picked
};

constexpr int32_t kPictureSlots = 58;   // 0..49 the scripts', 50..56 under the stands, 57 the saved screen
constexpr int32_t kStandBackSlot = 50;  // slot of the background under stand 0
constexpr int32_t kSavedScreenSlot = 57;
constexpr int32_t kSpriteCount = 256;
constexpr int32_t kRegCount = 35;       // 0..2 the locals, 3..34 scratch
constexpr int32_t kFirstScratchReg = 3;
constexpr int32_t kCallStackDepth = 128;
constexpr int32_t kScriptHeaderSize = 17;
// Scripts are a few tens of kilobytes; a size beyond this is a damaged entry or a wrong file,
// refused before anything is allocated.
constexpr int64_t kMaxScriptSize = int64_t{16} << 20;

class TDoEvent {
 public:
  // Loads the message frame and sets up the message buttons and the choice window's
  // rectangles from the pictures named in Info.
  explicit TDoEvent(TDoEventInfo* info);
  virtual ~TDoEvent();
  TDoEvent(const TDoEvent&) = delete;
  TDoEvent& operator=(const TDoEvent&) = delete;

  // The first of the Aux, StandCG, BasicCG, CG and Scenario archives that holds Name; null when
  // none does. Every picture and stand name is looked up through it.
  TNAF* ArchiveOf(const std::string& name) const;

  // Runs the named script and every script it chains to; returns the code of the last one
  // (erNotFound .. erLoadPicked, or any other code given to RequestStop). ResumeOffset 0 is a
  // fresh run; any other value rebuilds the saved scene and goes on at that offset of the first
  // script. Extra is not used. An exception from an opcode passes on after the end steps.
  uint8_t RunEvent(const std::string& name, bool saveScreen, int32_t extra, int32_t resumeOffset, uint8_t mode);
  // The script a story slot names, for RunEvent. A slot keeps only 19 characters of a name:
  // a stored name of 19 characters that names no script is taken as the one script whose name
  // is those characters and one more, when exactly one such script exists (in the archives or
  // as a loose file in the current folder). Any other name comes back as it stands.
  std::string SavedScriptName(const std::string& stored) const;
  // The running script ends with Code after its current opcode (called from message handlers
  // that run inside the engine's pumps).
  void RequestStop(uint8_t code) { StopCode = code; }
  // The opcode loop over the loaded script; Result gets the script's result value.
  uint8_t Execute(int32_t& result);

  // Operations of the message window and the choices that the shell and the battle call
  // (defined with their opcodes in EventerII/ops_message.cpp and ops_choice.cpp).
  void EndPage(bool waitFirst);
  int32_t RunChoice(int32_t y, bool canCancel, const std::string& prompt, const std::vector<std::string>& items,
                    bool saveBox);
  void DrawMessageButtons(const TIntStack* stack);

  // Takes the message window down: nothing when it is not shown; otherwise the band is
  // cleared and hidden at once (Instant, skipping, or a stop requested) or by a comb wipe.
  void HideMessageWindow(bool instant);

  // Sprites, stands and slots.
  void ResetSprite(int32_t i);
  void ResetAllSprites();
  // Stand s leaves the scene record: its name emptied, its opacity 100, its first entry in
  // StandList removed. Its picture stays on the screen.
  void ForgetStand(int32_t s);
  // Slot s when it lies in first..last and holds a picture, else null.
  TBitmapX* Slot(int32_t s, int32_t first = 0, int32_t last = kPictureSlots - 1) const;

  // -------------------------------------------------------------------------------------------
  // Operands (operands.cpp). Each read takes its bytes at PC and moves PC past them; a read that
  // would pass the end of the script throws EScriptFault, which ends the script with code 2.

  uint16_t ReadOpcode();
  uint8_t ReadB();
  int32_t ReadI();
  int32_t ReadT();              // a jump target, as it stands (JumpTo checks it)
  TOperand ReadOperand();       // a V or D operand, unresolved
  int32_t ReadV() { return ValueOf(ReadOperand()); }
  TOperand ReadD() { return ReadOperand(); }
  int32_t ReadX();              // the StringVars index it names
  std::string ReadS();          // the text, unscrambled; or the string variable (L = 0)

  // Resolution over the variable spaces. Resolve: the literal, or the element N of the kind's
  // space, -1 when the kind or N is invalid. Read: the same with 0 for invalid.
  int32_t Resolve(uint8_t kind, int32_t n) const;
  int32_t Read(uint8_t kind, int32_t n) const { return readOr(kind, n, 0); }
  // A value operand: Read(OuterKind, Resolve(InnerKind, N)).
  int32_t ValueOf(const TOperand& v) const { return Read(v.OuterKind, Resolve(v.InnerKind, v.N)); }
  // The element a destination names with offset k (Resolve(InnerKind, N) + k in the OuterKind
  // space), or null when it may not be written.
  int32_t* Target(const TOperand& d, int32_t k = 0);
  void Store(const TOperand& d, int32_t value, int32_t k = 0) {
    if (int32_t* t = Target(d, k)) *t = value;
  }
  // StringVars[index] for 0..511, else the out-of-range text.
  const std::string& StringAt(int32_t index) const;
  // Stores only into 0..511.
  void SetString(int32_t index, std::string value);

  // -------------------------------------------------------------------------------------------
  // Fields

  TDoEventInfo* Info;
  int32_t ResumeOffset = 0;  // where the first script of this RunEvent starts; 0 from FirstOffset
  std::array<std::unique_ptr<TBitmapX>, kPictureSlots> Pictures;
  std::array<TSprite, kSpriteCount> Sprites;
  std::unique_ptr<TBitmapX> MessageFrame;
  int32_t ChoiceX = 0;
  uint8_t Mode = 0;           // 0 story, 1 scene replay, 2 no load, save or system menu
  int32_t WindowShown = 0;    // -1 while the message window is up
  int32_t ScriptSize = 0;
  const uint8_t* Header = nullptr;
  const uint8_t* Buffer = nullptr;  // jump targets count from here
  const uint8_t* PC = nullptr;      // the next byte to fetch; always inside Buffer..Buffer+ScriptSize
  const uint8_t* Base = nullptr;    // resume points count from here
  uint8_t StopCode = erEnded;       // 4 while the script runs
  int32_t SaveAllowed = 0;
  std::array<int32_t, kRegCount> Regs{};
  std::vector<int32_t> IntArray;

  // Per-run state: one execution of the opcode loop.
  std::unique_ptr<TIntStack> CallStack;
  // Calls whose frame did not fit on the full CallStack; a return while any are outstanding
  // ends the script (ops_flow.cpp).
  int32_t LostFrames = 0;
  int32_t PendingTarget = 0;
  TOperand ForVariable{};
  int32_t ForLimit = INT32_MIN;
  int32_t LoopTimer = -1;
  // The clock at the last turn of a loop on the loop timer: a turn takes a millisecond at least.
  uint64_t LoopTurnAt = UINT64_MAX;
  int32_t WaitTimerSlot = -1;
  int32_t EffectTimer = -1;
  int32_t Result = 0;    // the script's result value (opcodes 2, 3, 79)
  int32_t OpOffset = 0;  // offset of the opcode being executed (its 16-bit number)

 private:
  int32_t readOr(uint8_t kind, int32_t n, int32_t invalid) const;
  // Throws EScriptFault unless count more bytes lie at PC.
  void need(int32_t count) const;
  bool loadScript(const std::string& name);
  bool scriptExists(const std::string& name) const;
  void beginExecution();
  uint8_t runLoop();
  void resumeScene();
  void stopFade();
  void releaseScene();
  void cancelRunTimers();

  std::vector<uint8_t> script_;  // the loaded script; Buffer points into it
  uint8_t scrambleMask_ = 0;     // XORed into inline text bytes; 0 when not scrambled
};

}  // namespace kiro
