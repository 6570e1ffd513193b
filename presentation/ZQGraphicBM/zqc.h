// The ZQC decoder's choice of delta-row code (zqc.cpp).
#pragma once

namespace kiro::zqc {

// True while delta rows are decoded by byte shuffles (SSSE3 and POPCNT, when the processor has
// them); tests clear it to run the portable code.
extern bool gVectorDelta;

}  // namespace kiro::zqc
