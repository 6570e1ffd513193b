// The cached local date and time that dates the save slots.
#include <chrono>
#include <ctime>

#include "core/CommonEx.h"

namespace kiro {
namespace {

// 3.4e-5 days: calls closer together than this describe the same moment.
constexpr int64_t kHoldUs = 2937600;

int64_t systemClock() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

struct Snapshot {
  bool taken = false;
  int64_t us = 0;  // since 1970 UTC
  int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
};

Snapshot Snap;
int64_t (*WallClock)() = systemClock;

void take(int64_t now) {
  int64_t secs = now / 1000000;
  int64_t us = now % 1000000;
  if (us < 0) {
    us += 1000000;
    --secs;
  }
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm {};
  localtime_r(&t, &tm);
  Snap.taken = true;
  Snap.us = now;
  Snap.year = tm.tm_year + 1900;
  Snap.month = tm.tm_mon + 1;
  Snap.day = tm.tm_mday;
  Snap.hour = tm.tm_hour;
  Snap.minute = tm.tm_min;
  // A leap second shows as the last second of its minute.
  Snap.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  Snap.msec = static_cast<int32_t>(us / 1000);
}

// Either direction counts: a clock set back must not keep an old date for an hour.
const Snapshot& current() {
  int64_t now = WallClock();
  if (!Snap.taken || now - Snap.us > kHoldUs || Snap.us - now > kHoldUs) take(now);
  return Snap;
}

}  // namespace

int32_t SnapshotYear() { return current().year; }
int32_t SnapshotMonth() { return current().month; }
int32_t SnapshotDay() { return current().day; }
int32_t SnapshotHour() { return current().hour; }
int32_t SnapshotMinute() { return current().minute; }
int32_t SnapshotSecond() { return current().second; }
int32_t SnapshotMSec() { return current().msec; }

void TakeSnapshot() { take(WallClock()); }

void SetSnapshotClock(int64_t (*clock)()) {
  WallClock = clock ? clock : systemClock;
  Snap = Snapshot{};
}

}  // namespace kiro
