/*
 * Defines the state and fixed tables that the rest of the game shares, and turns relative data
 * file names into full paths under AppDir, which therefore has to be set before any path is built.
 * A missing or damaged file leads to a message and then to EndProgramWithError, which records a
 * failing exit status and asks the application to stop. Archive lookups go through the shared
 * pointers, so their result depends on which archives are open at that moment.
 */
#include "core/PrjUtils.h"

#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "platform/Platform.h"

namespace kiro {

std::string AppDir;

// Null stands for an archive that is not open, and FindArchive skips it.
TNAF* AuxArchive = nullptr;
TNAF* DotArchive = nullptr;
TNAF* ScenarioArchive = nullptr;
TNAF* BasicCGArchive = nullptr;
TNAF* BattlePartsArchive = nullptr;
TNAF* CGArchive = nullptr;
TNAF* MapArchive = nullptr;
TNAF* StandCGArchive = nullptr;

// Static storage starts these three blocks at zero.
int32_t ScriptVars[kScriptVarCount];
int32_t StoryVars[kStoryVarCount];
uint8_t PartyStatus[kPartyStatusSize];

namespace {

std::array<std::string, kStringVarCount> initialStrings() {
  std::array<std::string, kStringVarCount> s;
  for (int i = 0; i <= 8; ++i) s[256 + i] = "EC" + std::to_string(i);
  return s;
}

const JpText kFile("ファイル");
const JpText kNotFound("が見つかりません。\r");
const JpText kDamaged("が壊れています。\r");
const JpText kChanged("\r以前は正常に動いていた場合、フォルダの内容が書き換わっている可能性があります。");
const JpText kStop("\r\r一旦中断しますので、確かめてみてください。");

const JpText kWin1("藍の救出#サソリゾネスを倒す");
const JpText kWin2("アゲハゾネスを倒す");
const JpText kWin3("ジュネイラを倒す");
const JpText kWin4("敵の撤退");
const JpText kWin5("ハーレーンを倒す");
const JpText kWin6("バッファローゾネスを倒す");
const JpText kWin7("リリカを倒す");
const JpText kWin9("ロマンゼ＆ヤマネコゾネスを倒す");
const JpText kWin10("アクトを倒す");
const JpText kLose("キロバント側の死亡");
const JpText kLose7("PINKを救出不能#キロバント側の死亡");

std::array<TCGMode, kCGCount> makeCGTable() {
  // The array is sized by kCGCount, so a list that is too short still compiles and leaves null
  // pointers, from which no std::string may be built. Change the list and the constant together.
  static const char* const kPictures[kCGCount] = {
      "BK-08a",  "BK-08b",  "BK-08c",  "BK-08d",  "BK-41",   "V-0S00",  "V-0S02",  "V-0s03",  "V-0s04",
      "V-0s05",  "V-0s00a", "V-0s02a", "V-0s03a", "V-0s04a", "V-0s05a", "V-0s00b", "V-0s02b", "V-0s03b",
      "V-0s04b", "V-0s05b", "V-0s01",  "V-0s06",  "V-0s06a", "V-0s08",  "V-0s08a", "V-0s08b", "V-1s00",
      "V-1s01",  "V-2s00",  "V-2s01",  "V-3s00",  "V-3s01",  "V-3s01a", "V-3s02",  "V-4s00",  "V-4s01",
      "V-4s02",  "V-4s02a", "V-4s03",  "V-4s04",  "V-4s04a", "V-5s00",  "V-5s01",  "V-5s02",  "V-5s03",
      "V-5s03a", "V-5s04",  "V-5s05",  "V-6s00",  "V-6s01",  "V-6s01a", "V-6s02",  "V-6s02a", "V-6s03",
      "V-6s03a", "V-6s03b", "V-6s04",  "V-8s00",  "V-8s01",  "V-8s02",  "V-8s03",  "V-8s03a", "V-8s04",
      "V-8s05",  "V-8s06",  "V-8s07",  "V-8s08",  "V-Ac00a", "V-Ac01",  "V-Ac02",  "V-Ac02a", "V-Ac03",
      "V-Ac04",  "V-Ac04a", "V-Ac05",  "V-Ac05a", "V-Ac05b", "V-Ac05c", "V-Ac05d", "V-Ac05e", "V-ea01",
      "V-ea01a", "V-ea02",  "V-ea02a", "V-ea03",  "V-ea03a", "V-ed00",  "V-ed01",  "V-ed02",  "V-ed03",
      "V-ed04",  "V-es00",  "V-es01",  "V-es01a", "V-es01b", "V-es01c", "V-es01d", "V-es02",  "V-es02a",
      "V-es02b", "V-ev00",  "V-ev01",  "V-ev01a", "V-ev02",  "V-ev02a", "V-ev02b", "V-ev03",  "V-ev03a",
      "V-ev03b", "V-hr00",  "V-hr00a", "V-hr01",  "V-hr01a", "V-hr02",  "V-hr02a", "V-hr02b", "V-hr02c",
      "V-jy00L", "V-jy01",  "V-jy02",  "V-jy02a", "V-jy02b", "V-jy03",  "V-jy03a", "V-jy04",  "V-jy04a",
      "V-jy04b", "V-li00",  "V-li00a", "V-li00b", "V-li01",  "V-li02",  "V-li02a", "V-ro00",  "V-ro01",
      "V-ro06",  "V-ro02",  "V-ro02a", "V-ro03",  "V-ro03a", "V-ro04",  "V-ro04a", "V-5s06",  "V-0s07",
  };
  std::array<TCGMode, kCGCount> t;
  // Number is the index itself, so "BK-08a" gets 0, while the scene table below counts from 1.
  // Script stays empty for these entries.
  for (int32_t i = 0; i < kCGCount; ++i) t[static_cast<size_t>(i)] = TCGMode{i, kPictures[i], ""};
  return t;
}

}  // namespace

// Has to stay above kStringVarsReady: objects in one source file are initialized in the order of
// their definitions, and that initializer assigns into these strings.
std::string StringVars[kStringVarCount] = {};
namespace {
// Entries 256..264 start as "EC0".."EC8".
const bool kStringVarsReady = [] {
  auto s = initialStrings();
  for (int32_t i = 0; i < kStringVarCount; ++i) StringVars[i] = s[static_cast<size_t>(i)];
  return true;
}();
}  // namespace

// Music number 16, for example, is entry 15, "Data\BGM\RollRoll.dat".
const std::array<std::string, kBGMCount> BGMTable = {
    "Data\\BGM\\EM01.dat",     "Data\\BGM\\EM02.dat",     "Data\\BGM\\EM03.dat",    "Data\\BGM\\EM04.dat",
    "Data\\BGM\\EM05.dat",     "Data\\BGM\\EM06.dat",     "Data\\BGM\\EM07.dat",    "Data\\BGM\\EM08.dat",
    "Data\\BGM\\EM09.dat",     "Data\\BGM\\EM10.dat",     "Data\\BGM\\EM11.dat",    "Data\\BGM\\EM12.dat",
    "Data\\BGM\\EM13.dat",     "Data\\BGM\\EM14.dat",     "Data\\BGM\\EM15.dat",    "Data\\BGM\\RollRoll.dat",
    "Data\\BGM\\Next_02.dat",  "Data\\BGM\\Next_03.dat",  "Data\\BGM\\Next_04.dat", "Data\\BGM\\Next_05a.dat",
    "Data\\BGM\\Next_05b.dat", "Data\\BGM\\Next_06.dat",  "Data\\BGM\\Next_07.dat", "Data\\BGM\\Next_08.dat",
};

const std::array<TCGMode, kCGCount> CGTable = makeCGTable();

// The first fourteen entries hold number n at index n - 1; the last two both carry number 0.
const std::array<TCGMode, kSceneCount> SceneTable = {{
    {1, "V-ES00", "H01"},  {2, "V-EA01", "H02"},  {3, "V-HR01", "H03"},  {4, "v-ev01", "H04"},
    {5, "v-li00", "H05"},  {6, "v-ro01a", "H06"}, {7, "v-ac03", "H07"},  {8, "v-8s01", "H08"},
    {9, "v-4s00", "H09"},  {10, "v-5s00", "H10"}, {11, "v-6s02", "H11"}, {12, "v-hr01", "H12"},
    {13, "v-3s01", "H13"}, {14, "V-JY01", "H14"}, {0, "H01", "H01"},     {0, "H01", "H01"},
}};

// Copies the converted bytes, so the JpText constants must be defined earlier in this file.
// Battles 4 and 8 share kWin4, hence no kWin8.
const std::array<std::string, kBattleCount> WinConditions = {kWin1, kWin2, kWin3, kWin4, kWin5,
                                                             kWin6, kWin7, kWin4, kWin9, kWin10};
// Battle 7 alone has its own text, with a second losing condition.
const std::array<std::string, kBattleCount> LoseConditions = {kLose, kLose, kLose,  kLose, kLose,
                                                              kLose, kLose7, kLose, kLose, kLose};
const std::array<std::string, kBattleCount> PrestagePictures = {
    "Prestage3", "Prestage4", "Prestage4", "Prestage2", "Prestage4",
    "Prestage4", "Prestage3", "Prestage4", "Prestage4", "Prestage4"};

std::string MissingFileMessage(const std::string& relName) {
  return kFile.str() + "\"" + relName + "\"" + kNotFound.str() + kChanged.str() + kStop.str();
}

namespace {

int gExitStatus = 0;

// The last `count` components of a path shown with '/' separators.
std::string lastComponents(const std::string& shown, size_t count) {
  // Walks left one '/' at a time. With "C:/Game/DATA/BasicCG.NAF" and a count of 2, it stops at
  // the slash before DATA and gives "DATA/BasicCG.NAF".
  size_t at = shown.size();
  for (size_t seen = 0; seen < count && at > 0; ++seen) {
    // Searching from at - 1 steps past the slash found last; the loop's at > 0 test keeps that
    // from wrapping below zero. With too few slashes the whole path is returned.
    const size_t slash = shown.rfind('/', at - 1);
    if (slash == std::string::npos) return shown;
    at = slash;
  }
  return at < shown.size() && shown[at] == '/' ? shown.substr(at + 1) : shown;
}

// Components of a game path, '\\' or '/' apart; a '\\' that ends a double-byte character is
// none.
size_t componentCount(const std::string& gamePath) {
  // Starts at 1 because the last component has no separator after it: "DATA\BasicCG.NAF" gives 2.
  size_t n = 1;
  for (size_t i = 0; i < gamePath.size(); ++i) {
    const auto b = static_cast<uint8_t>(gamePath[i]);
    // A trail byte can equal '\\', as in the katakana 0x83 0x5C, so both bytes are passed over
    // together.
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
      ++i;
      continue;
    }
    // A separator at the very end opens no new component.
    if ((b == '\\' || b == '/') && i + 1 < gamePath.size()) ++n;
  }
  return n;
}

}  // namespace

void EndProgramWithError() {
  // Control returns to the caller, so code after this call still runs and must cope with the
  // failure.
  gExitStatus = 1;
  Application::instance().terminate();
}

int ProgramExitStatus() { return gExitStatus; }

void ResetProgramExitStatus() { gExitStatus = 0; }

// The component count of relName decides how much of the full path is shown, which drops the
// folder that AppDir added.
std::string DamagedFileMessage(const std::string& relName) {
  // The file is there: it is named as the disk spells it, from the game's folder on.
  const std::string shown = lastComponents(ShownFileName(AppDir + relName), componentCount(relName));
  return kFile.str() + "\"" + shown + "\"" + kDamaged.str() + kChanged.str() + kStop.str();
}

void ReportDamagedDataFile(const std::string& relName) {
  Application::instance().showMessage(DamagedFileMessage(relName));
  EndProgramWithError();
}

void ResolveDataFile(const std::string& relName, std::string& fullName) {
  // Cleared first so that a failure leaves "" for the caller to test. The two arguments must be
  // different strings, or this would wipe relName before it is used.
  fullName.clear();
  std::string path = AppDir + relName;
  if (FileExistsNotDir(path)) {
    fullName = path;
    return;
  }
  Application::instance().showMessage(MissingFileMessage(relName));
  EndProgramWithError();
}

TNAF* FindArchive(const std::string& name) {
  // Built anew on each call, so it sees the archives as they are now. The order matters for a name
  // held twice: an entry in both AuxArchive and CGArchive is taken from AuxArchive.
  TNAF* const order[] = {AuxArchive,     DotArchive,      BasicCGArchive, BattlePartsArchive,
                         StandCGArchive, ScenarioArchive, CGArchive,      MapArchive};
  for (TNAF* a : order)
    if (a && a->HasEntry(name)) return a;
  return nullptr;
}

std::string SequenceFileName() { return AppDir + "SEQUENCE.DAR"; }

}  // namespace kiro
