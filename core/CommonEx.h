// The shared service unit: game flags and input state, timer slots and waits, files at an
// offset, the shared file stream, the date snapshot and small services. One header per section
// of the unit, each beside its implementation in core/CommonEx/:
//   flags.h       the flag set, GameFlags and its indexes, the keyboard and mouse state
//   timers.h      timer slots, the clock and the waits
//   files.h       files read and written at an offset, files replaced whole
//   errors.h      the errors the unit raises
//   sharedfile.h  the shared file stream
//   snapshot.h    the date snapshot
//   services.h    rectangles and points, numbers, raw memory, the integer stack
//   sharedmem.h   the stream over named shared memory
//   display.h     display modes
//   startup.h     the unit's start and shutdown, the effect requests
//   fileio.h      what the file routines share among themselves (not part of the unit's face)
#pragma once
#include "core/CommonEx/display.h"
#include "core/CommonEx/errors.h"
#include "core/CommonEx/files.h"
#include "core/CommonEx/flags.h"
#include "core/CommonEx/services.h"
#include "core/CommonEx/sharedfile.h"
#include "core/CommonEx/sharedmem.h"
#include "core/CommonEx/snapshot.h"
#include "core/CommonEx/startup.h"
#include "core/CommonEx/timers.h"
