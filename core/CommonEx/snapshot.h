// The shared service unit: the date snapshot, in which consecutive calls within about three
// seconds describe one moment.
#pragma once
#include <cstdint>

namespace kiro {

int32_t SnapshotYear();
int32_t SnapshotMonth();
int32_t SnapshotDay();
int32_t SnapshotHour();
int32_t SnapshotMinute();
int32_t SnapshotSecond();
int32_t SnapshotMSec();
// Takes the snapshot now, whatever its age: a save does this before reading its six fields,
// so they can never straddle a refresh.
void TakeSnapshot();
// For tests: the wall clock the snapshot reads (microseconds since 1970 UTC); null restores
// the system clock. Either way the snapshot is dropped.
void SetSnapshotClock(int64_t (*clock)());

}  // namespace kiro
