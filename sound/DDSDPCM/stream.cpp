// The music stream: a WAVE file read half a second at a time into the two halves of the ring
// on channel 0. The refill runs on the notification thread; StreamOpen and Busy keep it and
// the main thread apart: a refill either finishes before the file is closed or does not start.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "core/CommonEx.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "sound/DDSDPCM.h"

namespace kiro {
namespace {

// Opened by the main thread through the path resolver; the refills only read by position. A
// file that is not there plays nothing in silence; one that is there but cannot be played is
// said once.
bool openTrack(const std::string& name, File& track, int64_t& size) {
  // No name: a missing file already said so where it was looked up.
  if (name.empty()) return false;
  if (!track.open(ResolvePath(name), File::Mode::Read)) {
    if (track.error() != ENOENT && track.error() != ENOTDIR)
      ReportSoundFailure(name, "Cannot open file \"" + ShownFileName(name) + "\". " + std::strerror(track.error()));
    return false;
  }
  size = track.size();
  if (!track.isRegular() || size < 0) {
    track.close();
    ReportSoundFailure(name, "Cannot open file \"" + ShownFileName(name) + "\". " + std::strerror(EISDIR));
    return false;
  }
  return true;
}

// A rest of a millisecond while the refill thread finishes (it posts nothing to wake us).
void pump() {
  if (Application::exists())
    WaitForMessages(Clock64() + 1);
  else
    std::this_thread::yield();
}

}  // namespace

void TDDSDCtrl::closeTrack() { FileHandle.close(); }

void TDDSDCtrl::fillTransfer(uint32_t count) {
  uint8_t* dst = TransferBuffer.data();
  uint32_t filled = 0;
  while (filled < count) {
    const int64_t rest = int64_t{EndPos} - filePos_;
    if (rest <= 0) {
      if (Loop && EndPos > LoopStart) {
        filePos_ = LoopStart;
        continue;
      }
      break;
    }
    const uint32_t want = static_cast<uint32_t>(std::min<int64_t>(rest, count - filled));
    const int64_t got = FileHandle.readAt(dst + filled, want, filePos_);
    filled += static_cast<uint32_t>(got);
    filePos_ += got;
    if (got < want) {
      // The file shrank or cannot be read: a track that does not loop ends here, a looping
      // one plays silence and tries again at the next refill.
      if (!Loop) filePos_ = EndPos;
      break;
    }
  }
  std::memset(dst + filled, 0, count - filled);
  // The last data sits in the half just written: it is heard during the next refill's half,
  // and has been heard when the one after it comes.
  if (!Loop && filePos_ >= EndPos && ++tailRefills_ >= 3) Ended = true;
}

bool TDDSDCtrl::PlayStream(const std::string& FileName, bool PlayLooped, int32_t Volume, int32_t Pan) {
  if (!DDSD || !UseStream) return false;
  if (Ended) StopStream();
  TDDSDChannel* c0 = ChannelOf(0);
  // The battle asks for its music every tick. An effect sounding on channel 0 in the music's
  // place counts as playing too: it is left to finish.
  if (c0 && c0->GetStatus() != 0 && FileHandle.isOpen() && FileName == CurrentName && PlayLooped == Loop) return false;
  // A stop pumps messages, and a handler it runs may start a track of its own.
  while (FileHandle.isOpen())
    if (!StopStream()) break;

  CurrentName = FileName;
  int64_t size = 0;
  if (!openTrack(FileName, FileHandle, size)) {
    ReapChannels();
    return false;
  }
  ++trackSerial_;
  // An effect played on channel 0 took the stream's place there.
  if (c0) c0->SetWaveData(StreamWave.get());
  SetChannelVolume(0, Volume);
  SetChannelPan(0, Pan);

  // Canonical WAVE: the data size at 40, the samples from 44, played in the stream buffer's
  // format whatever the header says. The size counts only as far as the file goes, in frames.
  uint8_t field[4] = {};
  FileHandle.readAt(field, 4, kDataSizeOffset);
  const uint32_t declared = uint32_t{field[0]} | uint32_t{field[1]} << 8 | uint32_t{field[2]} << 16 |
                            uint32_t{field[3]} << 24;
  int64_t data = std::min<int64_t>(declared, std::max<int64_t>(size - kSampleOffset, 0));
  data = std::min<int64_t>(data, std::numeric_limits<int32_t>::max() - kSampleOffset);
  const int64_t frame = std::max<int64_t>(StreamWave->Format.nBlockAlign, 1);
  data -= data % frame;
  LoopStart = kSampleOffset;
  EndPos = kSampleOffset + static_cast<int32_t>(data);

  Loop = PlayLooped;
  Ended = false;
  tailRefills_ = 0;
  filePos_ = LoopStart;
  Position = LoopStart;
  const uint32_t half = static_cast<uint32_t>(HalfSize);
  fillTransfer(half);
  StreamWave->WriteData(0, TransferBuffer.data(), half);
  std::fill(TransferBuffer.begin(), TransferBuffer.end(), uint8_t{0});
  StreamWave->WriteData(half, TransferBuffer.data(), static_cast<uint32_t>(BufferSize) - half);

  // Only now may a refill read the file: the first half is in and the position is set.
  StreamOpen = true;
  if (c0) c0->PlayLoop();
  ReapChannels();
  return true;
}

bool TDDSDCtrl::StopStream() {
  if (!DDSD || !UseStream) return false;
  if (!FileHandle.isOpen()) {
    StreamOpen = false;
    ReapChannels();
    return false;
  }
  const uint64_t serial = trackSerial_;
  StreamOpen = false;
  while (Busy) pump();
  // A handler run by the pump may have stopped this track or started another.
  if (trackSerial_ != serial || !FileHandle.isOpen()) return true;
  TDDSDChannel* c0 = ChannelOf(0);
  if (c0 && c0->GetStatus() != 0) {
    c0->Stop();
    for (int32_t i = 0; c0->GetStatus() != 0 && i < kStopWaitMs; ++i) Wait(1, true);
    if (trackSerial_ != serial || !FileHandle.isOpen()) return true;
  }
  closeTrack();
  CurrentName.clear();
  Ended = false;
  ReapChannels();
  return true;
}

void TDDSDCtrl::StreamNotify(TDDSDGenWave* Sender, TDDSDChannel* /*Channel*/, uint32_t Offset, uint32_t Count) {
  if (Busy || !StreamOpen) return;
  if (Busy.exchange(true)) return;
  struct Release {
    std::atomic<bool>& busy;
    ~Release() { busy = false; }
  } release{Busy};
  // The main thread may have begun a stop between the two looks.
  if (!StreamOpen) return;
  try {
    const uint32_t n = std::min<uint32_t>(Count, static_cast<uint32_t>(TransferBuffer.size()));
    if (Ended) {
      std::fill(TransferBuffer.begin(), TransferBuffer.begin() + n, uint8_t{0});
    } else {
      Position = static_cast<int32_t>(filePos_);
      fillTransfer(n);
    }
    Sender->WriteData(Offset, TransferBuffer.data(), n);
  } catch (...) {
    // A report raised on this thread has nowhere to go.
  }
}

}  // namespace kiro
