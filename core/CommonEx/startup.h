// The shared service unit: its start and shutdown, and the effect requests it keeps.
#pragma once
#include <cstdint>
#include <string>

namespace kiro {

// Per channel 0..6: the effect name requested and whether a request is pending.
constexpr int32_t kSEChannels = 7;
extern std::string SENames[kSEChannels];
extern bool SEPending[kSEChannels];

// The service unit's start and shutdown (the Application must exist).
void StartServiceUnit();
void StopServiceUnit();

}  // namespace kiro
