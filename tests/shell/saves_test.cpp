// The save slots and the options file on the headless window: a story slot written byte for
// byte as the layout has it and read back, the labels of the three slot menus, damaged and
// missing files, files that cannot be written, and the options block's round trip.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/Kirobanto.h"
#include "core/Messages.h"
#include "presentation/MenuUtility.h"
#include "script/EventerII.h"
#include "shell_fixture.h"
#include "testkit/NafWriter.h"
#include "platform/Files.h"
#include "testkit/ScriptAssembler.h"
#include "testkit/SmallDisk.h"

namespace kiro::shelltest {
namespace {

// The slot layout, written out here on its own so that a wrong offset in the game shows.
constexpr size_t kSlot = 200000;
constexpr size_t kStoryBytes = 21320;  // what a story save writes of its slot
const std::string kEpisode = "\x98\x62";  // 話 in CP932
const std::string kEmpty = "---------No Datum---------";

void Put32(std::string& img, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) img[at + i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}
int32_t Get32(const std::string& img, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(img[at + i])) << (8 * i);
  return static_cast<int32_t>(v);
}
// A name field: the length byte as given, then the characters (at most 19 of them).
void PutName(std::string& img, size_t at, uint8_t length, const std::string& chars) {
  img[at] = static_cast<char>(length);
  for (size_t i = 0; i < chars.size() && i < 19; ++i) img[at + 1 + i] = chars[i];
}

// What a story slot holds, and its image.
struct StorySlot {
  int32_t kind = 1;
  int32_t date[6] = {2003, 3, 5, 9, 7, 4};
  int32_t step = 10;
  int32_t scriptSeed = 1, storySeed = 2, partySeed = 3;
  int32_t readMark = 0x11223344;
  int32_t standCount = 3;
  int32_t stands[8] = {3, 0, 6, -1, -1, -1, -1, -1};
  uint8_t eventLength = 6;
  std::string eventName = "EV0101";
  int32_t resumePoint = 1234;
  uint8_t backgroundLength = 4;
  std::string background = "BG05";
  uint8_t standLength[8] = {4, 0, 19, 5, 0, 0, 0, 6};
  std::string standNames[8] = {"ST_A", "", "ABCDEFGHIJKLMNOPQRS", "ST_DD", "", "", "", "EIGHTH"};
  // Every word different from the others, so that no two fields can change places unseen.
  int32_t standParams[8] = {100, 75, 50, 25, 99, 98, 97, 0};
  int32_t bgmNumber = 7, bgmLoop = -1, windowVisible = 0x5A5A0001;
  uint8_t tag[4] = {2, 'A', 'B', 0};

  static int32_t ScriptVar(int32_t seed, int32_t i) { return static_cast<int32_t>(0x9E3779B9u * static_cast<uint32_t>(i + seed)); }
  static uint8_t PartyByte(int32_t seed, int32_t i) { return static_cast<uint8_t>(i * 31 + seed); }

  std::string image() const {
    std::string img(kStoryBytes, '\0');
    Put32(img, 0, kind);
    for (int i = 0; i < 6; ++i) Put32(img, 4 + 4 * i, date[i]);
    Put32(img, 28, step);
    for (int i = 0; i < 4096; ++i) Put32(img, 32 + 4 * i, ScriptVar(scriptSeed, i));
    for (int i = 0; i < 1024; ++i) Put32(img, 16416 + 4 * i, ScriptVar(storySeed, i));
    for (int i = 0; i < 516; ++i) img[20512 + i] = static_cast<char>(PartyByte(partySeed, i));
    Put32(img, 21028, readMark);
    Put32(img, 21032, standCount);
    for (int i = 0; i < 8; ++i) Put32(img, 21036 + 4 * i, stands[i]);
    PutName(img, 21068, eventLength, eventName);
    Put32(img, 21088, resumePoint);
    PutName(img, 21092, backgroundLength, background);
    for (int i = 0; i < 8; ++i) PutName(img, 21112 + 20 * i, standLength[i], standNames[i]);
    for (int i = 0; i < 8; ++i) Put32(img, 21272 + 4 * i, standParams[i]);
    Put32(img, 21304, bgmNumber);
    Put32(img, 21308, bgmLoop);
    Put32(img, 21312, windowVisible);
    for (int i = 0; i < 4; ++i) img[21316 + i] = static_cast<char>(tag[i]);
    return img;
  }
};

// The file with these slot images at their places, zeros between.
std::string SequenceImage(const std::vector<std::pair<int32_t, std::string>>& slots) {
  std::string file;
  for (const auto& [slot, img] : slots) {
    const size_t at = static_cast<size_t>(slot) * kSlot;
    if (file.size() < at + img.size()) file.resize(at + img.size(), '\0');
    file.replace(at, img.size(), img);
  }
  return file;
}

// Just the first words: kind, date and step.
std::string HeaderImage(int32_t kind, std::array<int32_t, 6> date, int32_t step) {
  std::string img(32, '\0');
  Put32(img, 0, kind);
  for (int i = 0; i < 6; ++i) Put32(img, 4 + 4 * i, date[static_cast<size_t>(i)]);
  Put32(img, 28, step);
  return img;
}

int64_t FakeNow = 0;
int64_t FakeClock() { return FakeNow; }
int64_t At(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<int64_t>(timegm(&tm)) * 1000000;
}

// Where to click for slot i in the load and save menus.
TPoint OverSlot(int32_t i) {
  return i < 17 ? TPoint{160, 31 + 26 * i + 12} : TPoint{480, 31 + 26 * (i - 17) + 12};
}

class Saves : public ShellTest {
 protected:
  Saves() {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    if (tz) oldTz_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
    FakeNow = At(2003, 3, 5, 9, 7, 4);
    SetSnapshotClock(FakeClock);
  }
  ~Saves() override {
    SetSnapshotClock(nullptr);
    if (hadTz_)
      setenv("TZ", oldTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

  std::string sequence() const { return dir.read("SEQUENCE.DAR"); }
  void writeSequence(const std::string& bytes) { dir.write("SEQUENCE.DAR", bytes); }
  // The next menu picks slot i (or, for -1, is cancelled with the right button).
  void pickLater(int32_t i) {
    const uint64_t t = h.now() + 300;
    if (i < 0) {
      h.backend().clickAt(t, MouseButton::Right, 320, 470);
    } else {
      const TPoint p = OverSlot(i);
      h.backend().moveAt(t - 50, p.X, p.Y);
      h.backend().clickAt(t, MouseButton::Left, p.X, p.Y);
    }
  }

  // The game state and the scene that StorySlot{} describes.
  static void SetScene(const StorySlot& s, TKIRBForm& f) {
    f.Step = s.step;
    for (int i = 0; i < 4096; ++i) ScriptVars[i] = StorySlot::ScriptVar(s.scriptSeed, i);
    for (int i = 0; i < 1024; ++i) StoryVars[i] = StorySlot::ScriptVar(s.storySeed, i);
    for (int i = 0; i < 516; ++i) PartyStatus[i] = StorySlot::PartyByte(s.partySeed, i);
    TDoEventInfo& in = EventInfo;
    in.ReadMark = s.readMark;
    in.StandList = {3, 0, 6};
    // Longer names first: what they leave behind the shorter ones is not saved.
    in.EventName = "EV0101_LONGER_NAME";
    in.EventName = "EV0101";
    in.ResumePoint = s.resumePoint;
    in.BackgroundName = "BACKGROUND_LONG";
    in.BackgroundName = "BG05";
    const char* names[8] = {"ST_A", "", "ABCDEFGHIJKLMNOPQRST", "ST_DD", "", "", "", "EIGHTH"};
    for (int i = 0; i < 8; ++i) in.StandNames[static_cast<size_t>(i)] = names[i];
    for (int i = 0; i < 8; ++i) in.StandParams[static_cast<size_t>(i)] = s.standParams[i];
    in.BGMNumber = s.bgmNumber;
    in.BGMLoop = s.bgmLoop;
    in.WindowVisible = s.windowVisible;
    in.NameTag = "SPEAKER";
    in.NameTag = "AB";
  }
  static void ClearScene(TKIRBForm& f) {
    f.Step = 0;
    std::fill(std::begin(ScriptVars), std::end(ScriptVars), 0);
    std::fill(std::begin(StoryVars), std::end(StoryVars), 0);
    std::fill(std::begin(PartyStatus), std::end(PartyStatus), 0);
    TDoEventInfo& in = EventInfo;
    in.ReadMark = 0;
    in.StandList = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    in.EventName.clear();
    in.ResumePoint = 0;
    in.BackgroundName = "STALE";
    for (TName20& n : in.StandNames) n = "STALE";
    in.StandParams.fill(-7);
    in.BGMNumber = in.BGMLoop = in.WindowVisible = 0;
    in.NameTag = "KEPT";
  }

  std::string oldTz_;
  bool hadTz_ = false;
};

TEST_F(Saves, AStorySaveWritesTheSlotLayoutByteForByte) {
  TKIRBForm& f = create();
  writeSequence("");  // a file that holds nothing yet
  const StorySlot s;
  SetScene(s, f);
  LastSlot = 30;
  pickLater(2);
  f.UMSaveStory();
  EXPECT_EQ(LastSlot, 2);
  const std::string file = sequence();
  const std::string want = SequenceImage({{2, s.image()}});
  ASSERT_EQ(file.size(), want.size());
  // Field by field first, so that a mismatch names its place.
  for (size_t at = 0; at < want.size(); at += 4)
    if (file.compare(at, 4, want, at, 4) != 0) {
      ADD_FAILURE() << "first difference in the word at slot offset " << at - 2 * kSlot;
      break;
    }
  EXPECT_TRUE(file == want);
  // The save menu showed the new label afterwards.
  EXPECT_EQ(SaveMenu.Labels[2], "ADV-03/03/05  9:07:04=4" + kEpisode);
}

TEST_F(Saves, AStorySlotLoadsBackIntoEveryPlace) {
  // Saved by the game, then read back over a scene that differs in every field.
  TKIRBForm& f = create();
  const StorySlot s;
  SetScene(s, f);
  pickLater(20);
  f.UMSaveStory();
  ASSERT_EQ(LastSlot, 20);
  ClearScene(f);
  f.Mode = gmTitle;
  // No script of that name exists: the scene stays as the slot put it, and the title comes back.
  f.UMLoadSlot(20, 0);
  EXPECT_EQ(f.Mode, gmIdle);
  EXPECT_EQ(f.Step, 10);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(ScriptVars[i], StorySlot::ScriptVar(s.scriptSeed, i)) << i;
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(StoryVars[i], StorySlot::ScriptVar(s.storySeed, i)) << i;
  for (int i = 0; i < 516; ++i) ASSERT_EQ(PartyStatus[i], StorySlot::PartyByte(s.partySeed, i)) << i;
  const TDoEventInfo& in = EventInfo;
  EXPECT_EQ(in.ReadMark, s.readMark);
  EXPECT_EQ(in.StandList, (std::vector<int32_t>{3, 0, 6}));
  EXPECT_EQ(in.EventName.str(), "EV0101");
  EXPECT_EQ(in.ResumePoint, 1234);
  EXPECT_EQ(in.BackgroundName.str(), "BG05");
  const char* names[8] = {"ST_A", "", "ABCDEFGHIJKLMNOPQRS", "ST_DD", "", "", "", "EIGHTH"};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(in.StandNames[i].str(), names[i]) << i;
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(in.StandParams[i], s.standParams[i]) << i;
  EXPECT_EQ(in.BGMNumber, 7);
  EXPECT_EQ(in.BGMLoop, -1);
  EXPECT_EQ(in.WindowVisible, s.windowVisible);
  EXPECT_EQ(in.NameTag.str(), "KEPT");
}

TEST_F(Saves, ADamagedStorySlotIsCheckedWhereItIsRead) {
  struct Case {
    const char* what;
    int32_t count;
    std::array<int32_t, 8> stands;
    uint8_t nameLength;
    std::vector<int32_t> wantStands;
    std::string wantName;
  } cases[] = {
      {"count above 8", 12, {0, 1, 2, 3, 4, 5, 6, 0}, 6, {0, 1, 2, 3, 4, 5, 6, 0}, "EV0101"},
      {"negative count", -3, {0, 1, 2, -1, -1, -1, -1, -1}, 6, {}, "EV0101"},
      {"slots outside 0..6", 5, {7, 2, -1, 100, 4, -1, -1, -1}, 6, {2, 4}, "EV0101"},
      {"name length 20", 3, {3, 0, 6, -1, -1, -1, -1, -1}, 20, {3, 0, 6}, "EV0101" + std::string(13, '\0')},
      {"name length 255", 3, {3, 0, 6, -1, -1, -1, -1, -1}, 255, {3, 0, 6}, "EV0101" + std::string(13, '\0')},
  };
  TKIRBForm& f = create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StorySlot s;
    s.standCount = c.count;
    std::copy(c.stands.begin(), c.stands.end(), s.stands);
    s.eventLength = c.nameLength;
    if (c.nameLength != 6)
      for (uint8_t& l : s.standLength) l = c.nameLength;
    writeSequence(SequenceImage({{0, s.image()}}));
    ClearScene(f);
    f.UMLoadSlot(0, 0);
    EXPECT_EQ(EventInfo.StandList, c.wantStands);
    EXPECT_EQ(EventInfo.EventName.str(), c.wantName);
    for (const TName20& n : EventInfo.StandNames) EXPECT_LE(n.Length, 19);
  }
}

TEST_F(Saves, LongStandListsKeepEachStandOnceAtItsLastPlace) {
  struct Case {
    std::vector<int32_t> list;
    int32_t count;
    std::array<int32_t, 8> stored;
  } cases[] = {
      {{}, 0, {-1, -1, -1, -1, -1, -1, -1, -1}},
      {{0, 1, 2, 3, 4, 5, 6, 0}, 8, {0, 1, 2, 3, 4, 5, 6, 0}},  // eight fit as they stand
      {{0, 1, 2, 3, 4, 5, 6, 0, 1}, 7, {2, 3, 4, 5, 6, 0, 1, -1}},
      {{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 2}, 2, {5, 2, -1, -1, -1, -1, -1, -1}},
  };
  TKIRBForm& f = create();
  SetScene(StorySlot{}, f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list.size());
    EventInfo.StandList = c.list;
    pickLater(1);
    f.UMSaveStory();
    const std::string file = sequence();
    ASSERT_GE(file.size(), kSlot + kStoryBytes);
    EXPECT_EQ(Get32(file, kSlot + 21032), c.count);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(Get32(file, kSlot + 21036 + 4 * i), c.stored[i]) << i;
    // The fields behind the list keep their places.
    EXPECT_EQ(file.substr(kSlot + 21068, 7), std::string("\x06" "EV0101", 7));
    EXPECT_EQ(Get32(file, kSlot + 21088), 1234);
    f.UMLoadSlot(1, 0);
    const std::vector<int32_t> back(c.stored.begin(), c.stored.begin() + c.count);
    EXPECT_EQ(EventInfo.StandList, back);
  }
}

TEST_F(Saves, LabelsComeFromEachSlotsOwnWords) {
  writeSequence(SequenceImage({
      {0, HeaderImage(1, {2003, 3, 5, 9, 7, 4}, 10)},
      {1, HeaderImage(2, {2026, 12, 19, 23, 59, 59}, 27)},
      {3, HeaderImage(1, {2010, 1, 2, 0, 0, 0}, 0)},
      {4, HeaderImage(1, {2003, 3, 5, 9, 7, 4}, 28)},      // the ending: past the table
      {5, HeaderImage(2, {2003, 3, 5, 9, 7, 4}, -4)},
      {6, HeaderImage(7, {1999, 3, 5, 9, 7, 4}, 13)},      // any kind but 1 reads as a battle
      {7, HeaderImage(0, {2003, 3, 5, 9, 7, 4}, 10)},      // kind 0 whatever follows
      {33, HeaderImage(1, {2004, 11, 5, 19, 7, 4}, 16).substr(0, 10)},  // the file ends in the month
  }));
  create();
  struct Case {
    int32_t slot;
    std::string label;
  } cases[] = {
      {0, "ADV-03/03/05  9:07:04=4" + kEpisode},  {1, "SLG-26/12/19 23:59:59=8" + kEpisode},
      {2, kEmpty},                                {3, "ADV-10/01/02  0:00:00=1" + kEpisode},
      {4, "ADV-03/03/05  9:07:04=8" + kEpisode},  {5, "SLG-03/03/05  9:07:04=1" + kEpisode},
      {6, "SLG-999/03/05  9:07:04=4" + kEpisode}, {7, kEmpty},
      {8, kEmpty},                                {33, "ADV-04/00/00  0:00:00=1" + kEpisode},
  };
  for (const Case& c : cases) EXPECT_EQ(SlotLabel(c.slot), c.label) << c.slot;
  // The load menu enables only the slots that hold something.
  pickLater(-1);
  EXPECT_EQ(form->RunLoadMenu(), -1);
  for (const Case& c : cases) {
    EXPECT_EQ(LoadMenu.Labels[static_cast<size_t>(c.slot)], c.label) << c.slot;
    EXPECT_EQ(LoadMenu.Enabled[static_cast<size_t>(c.slot)], c.label != kEmpty) << c.slot;
  }
}

TEST_F(Saves, AFileEndingAfterSlotZeroLeavesTheOtherSlotsEmptyInAllThreeMenus) {
  writeSequence(StorySlot{}.image());
  TKIRBForm& f = create();
  EXPECT_TRUE(f.HasSaveData(-1));
  EXPECT_TRUE(f.HasSaveData(0));
  EXPECT_FALSE(f.HasSaveData(1));
  const std::string zero = "ADV-03/03/05  9:07:04=4" + kEpisode;
  const auto check = [&](const TWBMenu& m, bool enabledMatters) {
    EXPECT_EQ(m.Labels[0], zero);
    for (size_t i = 1; i < 34; ++i) {
      EXPECT_EQ(m.Labels[i], kEmpty) << i;
      if (enabledMatters) {
        EXPECT_FALSE(m.Enabled[i]) << i;
      }
    }
  };
  pickLater(-1);
  f.RunLoadMenu();
  check(LoadMenu, true);
  EXPECT_TRUE(LoadMenu.Enabled[0]);
  SaveMenu.Labels.fill("x");
  pickLater(-1);
  f.RunSaveMenu();
  check(SaveMenu, false);
  EXPECT_TRUE(std::all_of(SaveMenu.Enabled.begin(), SaveMenu.Enabled.end(), [](bool e) { return e; }));
  SaveMenu.Labels.fill("x");
  f.ShowSaveMenuResult();
  check(SaveMenu, false);
}

TEST_F(Saves, TheFirstSaveMakesTheFileAndTheGapReadsAsZeros) {
  TKIRBForm& f = create();
  EXPECT_FALSE(f.HasSaveData(-1));
  for (int32_t i = 0; i < 34; ++i) EXPECT_EQ(SlotLabel(i), kEmpty);
  SetScene(StorySlot{}, f);
  pickLater(19);
  f.UMSaveStory();
  const std::string file = sequence();
  ASSERT_EQ(file.size(), 19 * kSlot + kStoryBytes);
  EXPECT_EQ(file.find_first_not_of('\0'), 19 * kSlot);
  EXPECT_EQ(file.substr(19 * kSlot), StorySlot{}.image());
  for (int32_t i = 0; i < 34; ++i) EXPECT_EQ(SlotHasData(i), i == 19) << i;
}

TEST_F(Saves, ACancelledSaveWritesNothing) {
  for (const bool fileThere : {false, true}) {
    SCOPED_TRACE(fileThere);
    const std::string before = fileThere ? SequenceImage({{1, HeaderImage(1, {2003, 3, 5, 9, 7, 4}, 10)}}) : "";
    if (fileThere) writeSequence(before);
    TKIRBForm& f = create();
    SetScene(StorySlot{}, f);
    LastSlot = 5;
    pickLater(-1);
    f.UMSaveStory();
    EXPECT_EQ(LastSlot, -1);
    EXPECT_EQ(sequence(), before);
    EXPECT_EQ(FileExistsNotDir(SequenceFileName()), fileThere);
    stop();
  }
}

TEST_F(Saves, SlotsOutsideTheRangeAreNothing) {
  writeSequence(SequenceImage({{0, StorySlot{}.image()}}));
  TKIRBForm& f = create();
  for (int32_t slot : {-1, 34, 35, 1000000, INT32_MIN}) {
    EXPECT_FALSE(SlotHasData(slot)) << slot;
    EXPECT_EQ(SlotLabel(slot), kEmpty) << slot;
  }
  // Anything but 0..33 asks about every slot.
  EXPECT_TRUE(f.HasSaveData(-1));
  EXPECT_TRUE(f.HasSaveData(34));
  f.Mode = gmTitle;
  ClearScene(f);
  spy->received.clear();
  for (intptr_t slot : {intptr_t{-1}, intptr_t{34}, intptr_t{1} << 40, -(intptr_t{1} << 40)}) f.UMLoadSlot(slot, 0);
  pump();
  EXPECT_EQ(f.Mode, gmTitle);
  EXPECT_EQ(f.Step, 0);
  EXPECT_EQ(EventInfo.NameTag.str(), "KEPT");
  EXPECT_EQ(EventInfo.ResumePoint, 0);
  EXPECT_TRUE(spy->received.empty());
}

TEST_F(Saves, AnEmptySlotLoadsNothingAndTheTitleComesBack) {
  writeSequence(SequenceImage({{3, HeaderImage(0, {2003, 3, 5, 9, 7, 4}, 10)}}));
  TKIRBForm& f = create();
  ClearScene(f);
  for (int32_t slot : {3, 4}) {  // kind 0, and past the end of the file
    f.Mode = gmStory;
    f.UMLoadSlot(slot, 0);
    EXPECT_EQ(f.Mode, gmIdle);
    EXPECT_EQ(f.Step, 0);
    EXPECT_EQ(EventInfo.NameTag.str(), "KEPT");
  }
}

TEST_F(Saves, AReadOnlyFileIsMadeWritable) {
  writeSequence(SequenceImage({{0, HeaderImage(1, {2001, 1, 1, 1, 1, 1}, 1)}}));
  ASSERT_EQ(chmod(dir.file("SEQUENCE.DAR").c_str(), 0444), 0);
  TKIRBForm& f = create();
  SetScene(StorySlot{}, f);
  pickLater(0);
  f.UMSaveStory();
  EXPECT_EQ(sequence(), StorySlot{}.image());
}

// The immutable attribute: not even the superuser can clear the read-only bit of such a file.
class ImmutableFile {
 public:
  explicit ImmutableFile(const std::string& path) : path_(path) { ok_ = set(true); }
  ~ImmutableFile() {
    if (ok_) set(false);
  }
  bool ok() const { return ok_; }

 private:
  bool set(bool on) {
    const int fd = open(path_.c_str(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
  }
  std::string path_;
  bool ok_ = false;
};

TEST_F(Saves, AFileThatCannotBeMadeWritableIsLeftAsItIs) {
  const std::string before = SequenceImage({{0, HeaderImage(1, {2001, 1, 1, 1, 1, 1}, 1)}});
  writeSequence(before);
  const std::string path = dir.file("SEQUENCE.DAR");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ImmutableFile lock(path);
  if (!lock.ok()) GTEST_SKIP() << "this file system or user cannot make a file immutable";
  TKIRBForm& f = create();
  SetScene(StorySlot{}, f);
  pickLater(0);
  f.UMSaveStory();
  EXPECT_EQ(LastSlot, 0);
  EXPECT_EQ(sequence(), before);
  EXPECT_EQ(SaveMenu.Labels[0], "ADV-01/01/01  1:01:01=1" + kEpisode);
}

// A script in the scenario archive: a fresh run ends at the title, a resumed one sets
// ScriptVars[100] and ends normally, or pauses (for a stop from outside).
struct ResumeScript {
  int32_t resume = 0, pause = 0;
  std::vector<uint8_t> bytes;
  ResumeScript() {
    testkit::ScriptAssembler a;
    a.op(3).V(0);
    a.label("resume").op(35).D(3, 0, 100).V(77).op(2).V(0);
    a.label("pause").op(80).V(60000).op(2).V(0);
    resume = a.at("resume");
    pause = a.at("pause");
    bytes = a.finish();
  }
};

TEST_F(Saves, AStorySlotResumesItsScriptAtTheSavedPoint) {
  const ResumeScript script;
  testkit::NafWriter scenario;
  scenario.add("EV0101", "EVT", script.bytes);
  dir.write("DATA/Scenario.NAF", scenario.bytes());
  struct Case {
    const char* what;
    int32_t resumePoint;
    bool ranResume;
    uint8_t mode;
    bool advance;
    bool reload;
  } cases[] = {
      {"resumed, ends normally", script.resume, true, gmStory, true, false},
      {"from the start, ends at the title", 0, false, gmIdle, false, false},
      {"outside the script", 1 << 20, false, gmIdle, false, false},
      {"a slot picked in the script's load menu", script.pause, false, gmStory, false, true},
  };
  TKIRBForm& f = create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StorySlot s;
    s.resumePoint = c.resumePoint;
    s.bgmNumber = 0;
    s.windowVisible = 0;
    writeSequence(SequenceImage({{6, s.image()}}));
    if (c.reload)
      h.backend().taskAt(h.now() + 200, [&f] {
        LastSlot = 9;
        f.Event->RequestStop(erLoadPicked);
      });
    f.UMLoadSlot(6, 0);
    EXPECT_EQ(f.Mode, c.mode);
    EXPECT_EQ(ScriptVars[100], c.ranResume ? 77 : StorySlot::ScriptVar(s.scriptSeed, 100));
    EXPECT_EQ(f.Step, 10);
    // What the load asks of the story and of itself is only caught here, not run.
    const std::vector<Received> queued = takePosted();
    const auto posted = [&](uint32_t msg, intptr_t w, intptr_t l) {
      return std::any_of(queued.begin(), queued.end(),
                         [&](const Received& r) { return r.msg == msg && r.wParam == w && r.lParam == l; });
    };
    EXPECT_EQ(posted(UM_ADVANCE_STORY, 1, 256), c.advance);
    EXPECT_EQ(posted(UM_LOAD_SLOT, 9, 0), c.reload);
  }
}

TEST_F(Saves, ABattleSaveWritesTheCommonHeaderWithKindTwo) {
  TKIRBForm& f = create();
  const StorySlot s;
  SetScene(s, f);
  FakeNow = At(2026, 12, 19, 23, 59, 58);
  // Without a battle there is nothing to save: no menu (the cancel below stays unused), no file.
  spy->received.clear();
  pickLater(-1);
  f.UMSaveBattle();
  Wait(400, true);
  EXPECT_EQ(spy->count(UM_UI_SOUND), 0u);
  EXPECT_FALSE(FileExistsNotDir(SequenceFileName()));
  // A battle of its own (its block behind the header is the battle's to write).
  f.Battle = CreateBattle(1);
  pickLater(33);
  f.UMSaveBattle();
  f.FreeBattle();
  const std::string file = sequence();
  ASSERT_GE(file.size(), 33 * kSlot + 21028);
  const std::string header = file.substr(33 * kSlot, 21028);
  StorySlot want = s;
  want.kind = 2;
  const int32_t date[6] = {2026, 12, 19, 23, 59, 58};
  std::copy(std::begin(date), std::end(date), want.date);
  EXPECT_TRUE(header == want.image().substr(0, 21028));
  EXPECT_EQ(SlotLabel(33), "SLG-26/12/19 23:59:58=4" + kEpisode);
  // A battle slot loads no story: it makes the battle that resumes slot 33. Here there is no
  // stage to resume on: the resume is refused, says so, and the title comes back with the
  // story as it was.
  ClearScene(f);
  const size_t shown = h.backend().messages().size();
  f.UMLoadSlot(33, 0);
  EXPECT_EQ(h.backend().messages().size(), shown + 1);
  EXPECT_EQ(f.Mode, gmIdle);
  EXPECT_EQ(f.Battle, nullptr);
  EXPECT_EQ(f.Step, 0);
  EXPECT_EQ(EventInfo.NameTag.str(), "KEPT");
}

// A file of all 34 slots, each with its own bytes, to see that a save touches only its own.
std::string FullSequence() {
  std::string file(34 * kSlot, '\0');
  for (size_t slot = 0; slot < 34; ++slot) {
    std::string img = HeaderImage(slot % 2 ? 2 : 1, {2001, 1, 1, 1, 1, static_cast<int32_t>(slot)}, 1);
    img.resize(kSlot, static_cast<char>(0x40 + slot));
    file.replace(slot * kSlot, kSlot, img);
  }
  return file;
}

// What saving the StorySlot{} scene into slot 5 or a battle into slot 7 of FullSequence() gives.
class SaveFaults : public Saves {
 protected:
  void SetUp() override {
    before = FullSequence();
    writeSequence(before);
    TKIRBForm& f = create();
    SetScene(StorySlot{}, f);
    after = before;
    after.replace(5 * kSlot, kStoryBytes, StorySlot{}.image());
  }
  void TearDown() override { SetFileFaults(nullptr); }
  // A story save into slot 5 with the faults set; the messages it showed.
  std::vector<std::string> saveStory(FileFaults* faults) {
    const size_t shown = h.backend().messages().size();
    pickLater(5);
    SetFileFaults(faults);
    form->UMSaveStory();
    SetFileFaults(nullptr);
    const auto& m = h.backend().messages();
    return std::vector<std::string>(m.begin() + static_cast<std::ptrdiff_t>(shown), m.end());
  }
  // Nothing but SEQUENCE.DAR and what the fixture wrote is in the folder.
  bool nothingBeside() const {
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("SEQUENCE.DAR.", 0) == 0) return false;
    return true;
  }
  std::string before, after;
};

TEST_F(SaveFaults, ASaveOnAFullDiskSaysWhyAndLeavesEverySlotAsItWas) {
  const std::string real = std::filesystem::canonical(dir.path()).string() + "/SEQUENCE.DAR";
  for (int64_t room : {int64_t{0}, int64_t{4096}, int64_t{13 * 1024}, int64_t{34 * kSlot - 1}}) {
    SCOPED_TRACE(room);
    FileFaults faults;
    faults.bytesLeft = room;
    const std::vector<std::string> shown = saveStory(&faults);
    ASSERT_EQ(shown.size(), 1u);
    // The file as this system spells it, and why.
    EXPECT_EQ(shown[0], "Cannot write file \"" + real + "\". No space left on device");
    EXPECT_TRUE(sequence() == before);
    EXPECT_TRUE(nothingBeside());
    // The game goes on: the next save, with room, goes in.
    EXPECT_TRUE(saveStory(nullptr).empty());
    EXPECT_TRUE(sequence() == after);
    writeSequence(before);
  }
}

TEST_F(SaveFaults, ASaveStoppedAtAnyStepLeavesTheOldSaveOrTheNewOne) {
  FileFaults count;
  saveStory(&count);
  ASSERT_TRUE(sequence() == after);
  const int64_t steps = count.ops;
  ASSERT_GE(steps, 4);
  for (int64_t k = 0; k <= steps; ++k) {
    writeSequence(before);
    FileFaults faults;
    faults.stopAfterOps = k;
    saveStory(&faults);
    const std::string now = sequence();
    EXPECT_TRUE(now == before || now == after) << "stopped after " << k << " of " << steps << " steps";
    if (k == 0) {
      EXPECT_TRUE(now == before);
    }
    if (k == steps) {
      EXPECT_TRUE(now == after);
    }
  }
}

TEST_F(SaveFaults, ABattleSaveIsOneReplaceOfHeaderAndBlock) {
  TKIRBForm& f = *form;
  f.Battle = CreateBattle(1);
  f.Battle->Tick = 4321;
  f.Battle->MusicNo = 3;
  std::vector<uint8_t> block(21028, 0);
  f.Battle->PutSaveBlock(block);
  FileFaults count;
  pickLater(7);
  SetFileFaults(&count);
  f.UMSaveBattle();
  SetFileFaults(nullptr);
  const std::string saved = sequence();
  ASSERT_EQ(saved.size(), before.size());
  EXPECT_EQ(Get32(saved, 7 * kSlot), 2);
  EXPECT_EQ(Get32(saved, 7 * kSlot + 161320), 4321);
  EXPECT_TRUE(std::equal(block.begin() + 21028, block.end(), saved.begin() + 7 * kSlot + 21028,
                         [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
  // The slot's tail and every other slot as they were.
  EXPECT_EQ(saved.substr(7 * kSlot + 180416, kSlot - 180416), before.substr(7 * kSlot + 180416, kSlot - 180416));
  EXPECT_EQ(saved.substr(0, 7 * kSlot), before.substr(0, 7 * kSlot));
  EXPECT_EQ(saved.substr(8 * kSlot), before.substr(8 * kSlot));
  // Stopped at any step, the slot is the old one or the new one, never a header without its block.
  for (int64_t k = 0; k <= count.ops; ++k) {
    writeSequence(before);
    FileFaults faults;
    faults.stopAfterOps = k;
    pickLater(7);
    SetFileFaults(&faults);
    f.UMSaveBattle();
    SetFileFaults(nullptr);
    const std::string now = sequence();
    EXPECT_TRUE(now == before || now == saved) << k;
  }
  f.FreeBattle();
}

// A real small disk and a real read-only one, where this system lets a test mount them: the
// save file lives there, the rest of the game where it was.
TEST_F(SaveFaults, ARealFullOrReadOnlyDiskKeepsTheSaveFile) {
  const std::string disk = dir.file("disk");
  std::filesystem::create_directory(disk);
  const std::string oldAppDir = AppDir;
  const int status = testkit::RunOnSmallDisk(disk, 8 * 1024 * 1024, [&] {
    AppDir = GameFolder(disk);
    // The menus' sounds come from the game's own folder.
    std::filesystem::create_directory_symlink(dir.file("DATA"), disk + "/DATA");
    const std::string file = disk + "/SEQUENCE.DAR";
    if (!testkit::WriteFileBytes(file, before)) return 10;
    // The old file fills most of the disk: its new copy cannot fit beside it.
    if (saveStory(nullptr).size() != 1) return 11;
    if (testkit::ReadFileText(file) != before) return 12;
    if (!testkit::MakeSmallDiskReadOnly(disk)) return 13;
    const std::vector<std::string> shown = saveStory(nullptr);
    if (shown.size() != 1 || shown[0].find("Cannot create file \"" + disk) != 0) return 14;
    if (testkit::ReadFileText(file) != before) return 15;
    return 0;
  });
  AppDir = oldAppDir;
  if (status < 0) GTEST_SKIP() << "no file system of its own can be mounted here";
  EXPECT_EQ(status, 0);
}

TEST_F(SaveFaults, TheOptionsFileIsReplacedWholeOrNotAtAll) {
  std::string old(9000, '\0');
  for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i * 13 + 1);
  dir.write("BASIC.DAR", old);
  OptionsBlock.fill(0x5A);
  FileFaults faults;
  faults.bytesLeft = 100;
  SetFileFaults(&faults);
  EXPECT_FALSE(WriteOptionsFile(h.app()));
  SetFileFaults(nullptr);
  EXPECT_EQ(options(), old);
  ASSERT_FALSE(h.backend().messages().empty());
  EXPECT_EQ(h.backend().messages().back().find("Cannot write file"), 0u);
  // With room, the block goes in and the bytes behind it stay.
  EXPECT_TRUE(WriteOptionsFile(h.app()));
  EXPECT_EQ(options(), std::string(kOptionsBlockSize, '\x5A') + old.substr(kOptionsBlockSize));
}

TEST_F(Saves, TheMenusDrawTheirPicturesAndGiveTheSceneBack) {
  const uint8_t loadBgr[3] = {0x10, 0x20, 0x30}, saveBgr[3] = {0x40, 0x50, 0x60};
  testkit::NafWriter aux;
  aux.add("GameOver", "BMP", SolidPicture(640, 480, kGameOverBgr));
  aux.add("LOADMENU", "BMP", SolidPicture(640, 480, loadBgr));
  aux.add("SAVEMENU", "BMP", SolidPicture(640, 480, saveBgr));
  dir.write("DATA/AUXFile.NAF", aux.bytes());
  writeSequence(SequenceImage({{0, HeaderImage(1, {2003, 3, 5, 9, 7, 4}, 10)}}));
  TKIRBForm& f = create();
  f.BackBuffer->FillRect(f.BackBuffer->BoundsRect(), 0x123456);
  const std::unique_ptr<TBitmapX> scene = f.BackBuffer->CopyRegion(f.BackBuffer->BoundsRect());
  const auto sameAsScene = [&] {
    for (int32_t y = 0; y < 480; ++y)
      if (!std::equal(scene->GetRow(y), scene->GetRow(y) + 640 * 3, f.BackBuffer->GetRow(y))) return false;
    return true;
  };
  // A corner that no label reaches shows the menu's picture while it runs.
  const auto corner = [&] {
    const uint8_t* p = f.BackBuffer->GetRow(470) + 3 * 630;
    return std::vector<uint8_t>(p, p + 3);
  };
  const std::vector<uint8_t> loadPx(loadBgr, loadBgr + 3), savePx(saveBgr, saveBgr + 3);
  std::vector<uint8_t> during;
  h.backend().taskAt(h.now() + 200, [&] { during = corner(); });
  pickLater(0);
  EXPECT_EQ(f.RunLoadMenu(), 0);
  EXPECT_EQ(during, loadPx);
  EXPECT_TRUE(sameAsScene());

  // The save menu holds the chosen list a second before it gives the scene back.
  const uint64_t t0 = h.now();
  h.backend().taskAt(t0 + 200, [&] { during = corner(); });
  pickLater(1);
  std::vector<uint8_t> held;
  h.backend().taskAt(t0 + 1100, [&] { held = corner(); });
  EXPECT_EQ(f.RunSaveMenu(), 1);
  EXPECT_EQ(during, savePx);
  EXPECT_EQ(held, savePx);
  EXPECT_GE(h.now() - t0, 300u + 1000u);  // the click, then the hold
  EXPECT_TRUE(sameAsScene());

  const uint64_t start = h.now();
  h.backend().taskAt(start + 500, [&] { held = corner(); });
  f.ShowSaveMenuResult();
  EXPECT_EQ(held, savePx);
  EXPECT_GE(h.now() - start, 1000u);
  EXPECT_TRUE(sameAsScene());
}

TEST_F(Saves, ASlotPickedInTheScriptsLoadMenuStopsTheScript) {
  writeSequence(SequenceImage({{4, HeaderImage(1, {2003, 3, 5, 9, 7, 4}, 10)}}));
  TKIRBForm& f = create();
  // An empty slot cannot be picked: the click on slot 3 does nothing, the one on 4 chooses.
  const TPoint empty = OverSlot(3);
  h.backend().clickAt(h.now() + 200, MouseButton::Left, empty.X, empty.Y);
  pickLater(4);
  h.app().send(UM_LOAD_MENU, 0, 0);
  EXPECT_EQ(LastSlot, 4);
  EXPECT_EQ(f.Event->StopCode, erLoadPicked);
}

TEST_F(Saves, TheOptionsFileGoesBackAsItWasRead) {
  // Every byte distinct from its neighbours; the four switches of the window left off.
  std::string block(kOptionsBlockSize, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + 3);
  for (size_t at : {0, 8, 12}) Put32(block, at, 0);
  dir.write("BASIC.DAR", block);
  create();
  EXPECT_EQ(OptionWord(opt::ShortBattleAnimations), Get32(block, 4));
  EXPECT_EQ(OptionsBlock[opt::CGFlags + 143], static_cast<uint8_t>(block[opt::CGFlags + 143]));
  runUntilClose(50);
  EXPECT_TRUE(options() == block);
}

TEST_F(Saves, AMissingOptionsFileMeansEverythingOff) {
  std::fill(OptionsBlock.begin(), OptionsBlock.end(), 0xAB);
  create();
  EXPECT_TRUE(std::all_of(OptionsBlock.begin(), OptionsBlock.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_FALSE(GameFlags->Get(gf::MusicOff));
  EXPECT_FALSE(GameFlags->Get(gf::EffectsOff));
  EXPECT_FALSE(h.backend().display.fullScreen);
  runUntilClose(50);
  EXPECT_EQ(options(), std::string(kOptionsBlockSize, '\0'));
}

}  // namespace
}  // namespace kiro::shelltest
