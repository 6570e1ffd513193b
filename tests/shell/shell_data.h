// A small game folder for the main window's tests: the eight archives (the font in BasicCG, a
// game-over picture in AUXFile), the effect archive with three effects and two music files.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/BmpWriter.h"
#include "testkit/Files.h"
#include "testkit/FontWriter.h"
#include "testkit/NafWriter.h"
#include "testkit/QdaWriter.h"
#include "testkit/WavWriter.h"

namespace kiro::shelltest {

// The game-over picture's colour, as blue, green, red bytes.
inline constexpr uint8_t kGameOverBgr[3] = {0x30, 0x60, 0x90};

inline std::vector<uint8_t> SolidPicture(int32_t w, int32_t h, const uint8_t bgr[3]) {
  std::vector<uint8_t> px;
  px.reserve(static_cast<size_t>(w) * h * 3);
  for (int32_t i = 0; i < w * h; ++i) px.insert(px.end(), bgr, bgr + 3);
  return testkit::WriteBmp(w, h, px, {});
}

// An effect: a short 16-bit stereo ramp, long enough to be still sounding in a test.
inline std::vector<uint8_t> EffectWave(uint32_t frames = 44100) {
  return testkit::MakeWav(testkit::WavShape{}, testkit::RampPattern(frames));
}

// Writes the folder's files under dir (which must exist).
inline void WriteShellData(const std::string& dir) {
  const auto put = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    if (!testkit::WriteFileBytes(dir + "/" + name, bytes)) throw std::runtime_error("cannot write " + name);
  };
  testkit::CommandOutput("mkdir -p " + testkit::ShellQuote(dir + "/DATA") + " " + testkit::ShellQuote(dir + "/Data/BGM"));
  testkit::NafWriter aux, basic, empty;
  aux.add("GameOver", "BMP", SolidPicture(640, 480, kGameOverBgr));
  basic.add("FONT", "DAT", testkit::DotFont());
  put("DATA/AUXFile.NAF", aux.bytes());
  put("DATA/BasicCG.NAF", basic.bytes());
  for (const char* n : {"CG", "Scenario", "StandCG", "DOT", "MAP", "BattleParts"})
    put(std::string("DATA/") + n + ".NAF", empty.bytes());
  testkit::QdaWriter se;
  for (const char* id : {"Click.wav", "Cancel.wav", "Bell.wav"}) se.add(id, EffectWave());
  put("DATA/SE.QDA", se.bytes());
  put("Data/BGM/EM01.dat", testkit::MusicFile(testkit::RampPattern(44100)));
  put("Data/BGM/EM02.dat", testkit::MusicFile(testkit::RampPattern(44100, 7)));
}

}  // namespace kiro::shelltest
