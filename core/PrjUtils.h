// What the whole game shares: the program folder, the eight archives, the game-state blocks
// that saves store, the scripts' string variables and the fixed tables of the shell and the
// battle briefing.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "core/ArciveFileEx.h"

namespace kiro {

// The program's folder with a trailing backslash (CP932), set by the service unit at start.
extern std::string AppDir;

// The eight picture and script archives, opened and freed by the shell.
extern TNAF* AuxArchive;
extern TNAF* DotArchive;
extern TNAF* ScenarioArchive;
extern TNAF* BasicCGArchive;
extern TNAF* BattlePartsArchive;
extern TNAF* CGArchive;
extern TNAF* MapArchive;
extern TNAF* StandCGArchive;

constexpr int32_t kScriptVarCount = 4096;
constexpr int32_t kStoryVarCount = 1024;
constexpr int32_t kPartyStatusSize = 516;
constexpr int32_t kStringVarCount = 512;
extern int32_t ScriptVars[kScriptVarCount];
extern int32_t StoryVars[kStoryVarCount];
extern uint8_t PartyStatus[kPartyStatusSize];
extern std::string StringVars[kStringVarCount];

// A gallery or scene entry.
struct TCGMode {
  int32_t Number = 0;
  std::string Picture;
  std::string Script;
};

constexpr int32_t kBGMCount = 24;
constexpr int32_t kCGCount = 144;
constexpr int32_t kSceneCount = 16;
constexpr int32_t kBattleCount = 10;
// Music files by number (number n is entry n - 1), relative to AppDir.
extern const std::array<std::string, kBGMCount> BGMTable;
extern const std::array<TCGMode, kCGCount> CGTable;
extern const std::array<TCGMode, kSceneCount> SceneTable;
// Battle briefing texts and pictures by battle number (entry n - 1); '#' starts a new line.
extern const std::array<std::string, kBattleCount> WinConditions;
extern const std::array<std::string, kBattleCount> LoseConditions;
extern const std::array<std::string, kBattleCount> PrestagePictures;

// AppDir + relName when that is a file; otherwise shows the missing-file message, ends the
// program with an error (EndProgramWithError) and gives "".
void ResolveDataFile(const std::string& relName, std::string& fullName);

// The save slots' file beside the program: AppDir + "SEQUENCE.DAR" (the shell's story slots and
// the battle's own block share it).
std::string SequenceFileName();
// The missing-file message for relName (CP932).
std::string MissingFileMessage(const std::string& relName);
// The same for a data file that is there but damaged: "DATA\BasicCG.NAF" named as the disk
// spells it ("DATA/BasicCG.NAF").
std::string DamagedFileMessage(const std::string& relName);
// Shows the damaged-file message and ends the program with an error, as a missing file does.
void ReportDamagedDataFile(const std::string& relName);

// After an error that keeps the game from running (a missing or damaged data file, the font,
// the display): the application ends at the next turn of its message loop and the process
// ends with a non-zero status.
void EndProgramWithError();
// 1 once EndProgramWithError has run, else 0; the service unit's start sets it back to 0.
int ProgramExitStatus();
void ResetProgramExitStatus();
// The first archive holding `name`, in the game's search order; null when none does.
TNAF* FindArchive(const std::string& name);

}  // namespace kiro
