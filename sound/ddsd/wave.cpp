// Wave buffers: WAVE files read by their RIFF chunks, empty and stream buffers.
#include <algorithm>
#include <cstring>
#include <limits>

#include "core/CommonEx.h"
#include "core/Cp932.h"
#include "core/LittleEndian.h"
#include "sound/ddsd.h"
#include "sound/ddsd/WaveImage.h"

namespace kiro {
namespace {

// The first five are sentence tails that InitFromSource puts after the wave's name; the last three
// are whole messages for DDSDCheck.
const JpText kNotFound("が、見つかりません");
const JpText kNotWave("は、WAVEファイルではありません");
const JpText kNoFmt("には、fmtチャンクが有りません");
const JpText kBadFmt("のfmtチャンクが不正です");
const JpText kNoData("には、dataチャンクが有りません");
const JpText kCreateFailed("サウンドバッファの作成に失敗しました");
const JpText kLockFailed("DirectSoundBufferのロックに失敗しました");
const JpText kNotifyFailed("NotifyPositionの設定に失敗しました");

// The sub-format of an extensible header that means plain PCM.
const uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A chunk inside [start, end): its body's offset and its declared size.
struct Chunk {
  int64_t body = 0;
  uint32_t size = 0;
  int64_t next = 0;  // where the chunk after it starts
};

// Walks the chunk headers from start and stops at the first one with this id. Only the 8-byte
// header must lie before end; the body may run past it, so the caller checks the size. Each step
// moves on by at least 8 bytes, so the loop ends even on chunks of size 0.
bool findChunk(WaveSource& src, int64_t start, int64_t end, uint32_t id, Chunk& out) {
  int64_t p = start;
  uint8_t h[8];
  while (p + 8 <= end) {
    if (!src.read(p, h, 8)) return false;
    const uint32_t size = ReadLE32(h + 4);
    // Chunks are padded to even length: a body of 5 bytes at p + 8 puts the next header at p + 14.
    // The 64-bit sum keeps a huge declared size from wrapping back into the file.
    const int64_t next = p + 8 + int64_t{size} + (size & 1);
    if (ReadLE32(h) == id) {
      out = Chunk{p + 8, size, next};
      return true;
    }
    p = next;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sources

bool MemoryWaveSource::read(int64_t offset, void* out, uint32_t count) {
  // Subtracting from the size, instead of adding offset and count, leaves nothing to overflow.
  if (offset < 0 || offset > size() || int64_t{count} > size() - offset) return false;
  if (count == 0) return true;
  std::memcpy(out, bytes_.data() + offset, count);
  return true;
}

FileWaveSource::FileWaveSource(const std::string& name) : name_(name) {
  // A negative size passes through the min below unchanged. ParseWave then answers NotFound, and
  // read refuses every request.
  size_ = FileSizeOf(name);
  // The file routines address files by 32-bit offsets.
  size_ = std::min<int64_t>(size_, std::numeric_limits<int32_t>::max());
}

bool FileWaveSource::read(int64_t offset, void* out, uint32_t count) {
  if (offset < 0 || offset > size_ || int64_t{count} > size_ - offset) return false;
  if (count == 0) return true;
  uint8_t* dst = static_cast<uint8_t*>(out);
  // Both casts fit: the check above keeps offset and count within size_, which is capped at the
  // 32-bit maximum.
  int32_t got = ReadFileAt(name_, dst, static_cast<int32_t>(count), static_cast<int32_t>(offset));
  // A file that shrank under us reads as silence.
  if (got < 0) got = 0;
  std::memset(dst + got, 0, count - static_cast<uint32_t>(got));
  return true;
}

// Works in three steps: find the WAVE form, check its fmt chunk, then find the data chunk. The
// outputs are complete only on Ok; fmt may already be filled when BadFmt or NoData comes back.
WaveParse ParseWave(WaveSource& src, TWaveFormatEx& fmt, int64_t& dataOffset, uint32_t& dataBytes) {
  const int64_t size = src.size();
  if (size < 0) return WaveParse::NotFound;
  // The RIFF form "WAVE" among the file's top-level chunks.
  int64_t p = 0, riffBody = 0, riffEnd = 0;
  bool found = false;
  uint8_t h[12];
  while (p + 12 <= size && src.read(p, h, 12)) {
    const uint32_t len = ReadLE32(h + 4);
    // Other top-level chunks, and RIFF forms that are not WAVE, are stepped over, so the wave need
    // not begin at offset 0.
    if (ReadLE32(h) == MakeFourCC('R', 'I', 'F', 'F') && ReadLE32(h + 8) == MakeFourCC('W', 'A', 'V', 'E')) {
      riffBody = p + 12;
      // The RIFF length counts from the form type, 8 bytes after the chunk's start. It is cut to
      // the source's size, so a length left too large does no harm.
      riffEnd = std::min<int64_t>(p + 8 + int64_t{len}, size);
      found = true;
      break;
    }
    p += 8 + int64_t{len} + (len & 1);
  }
  if (!found) return WaveParse::NotWave;

  Chunk fc;
  if (!findChunk(src, riffBody, riffEnd, MakeFourCC('f', 'm', 't', ' '), fc)) return WaveParse::NoFmt;
  // The record's 18 bytes at most; a 16-byte chunk leaves cbSize 0.
  const uint32_t want = std::min<uint32_t>(fc.size, 18);
  uint8_t f[40] = {};
  if (fc.size < 16 || fc.body + want > riffEnd || !src.read(fc.body, f, want)) return WaveParse::BadFmt;
  fmt = TWaveFormatEx{ReadLE16(f), ReadLE16(f + 2), ReadLE32(f + 4), ReadLE32(f + 8), ReadLE16(f + 12), ReadLE16(f + 14),
                      want >= 18 ? ReadLE16(f + 16) : uint16_t{0}};
  bool pcm = fmt.wFormatTag == WAVE_FORMAT_PCM;
  // The extensible header keeps its sub-format in bytes 24 to 39, so all 40 bytes must be there.
  // If they are not, pcm stays false and the result is BadFmt. The format tag itself is left as
  // extensible in fmt.
  if (fmt.wFormatTag == WAVE_FORMAT_EXTENSIBLE && fc.size >= 40 && fc.body + 40 <= riffEnd &&
      src.read(fc.body, f, 40))
    pcm = std::memcmp(f + 24, kPcmSubFormat, 16) == 0;
  const PcmFormat pf{fmt.nSamplesPerSec, fmt.nChannels, fmt.wBitsPerSample};
  // The block align must match the channels and bits, for example 4 for 16-bit stereo. It also has
  // to be nonzero for the remainder taken below.
  if (!pcm || !pf.valid() || fmt.nBlockAlign == 0 || fmt.nBlockAlign != pf.blockAlign()) return WaveParse::BadFmt;

  Chunk dc;
  // The search starts behind the fmt chunk, so a data chunk placed before it counts as NoData.
  if (!findChunk(src, fc.next, riffEnd, MakeFourCC('d', 'a', 't', 'a'), dc)) return WaveParse::NoData;
  // The declared size is taken only as far as the file goes, in whole frames.
  int64_t bytes = std::min<int64_t>(dc.size, size - dc.body);
  bytes -= bytes % fmt.nBlockAlign;
  dataOffset = dc.body;
  dataBytes = static_cast<uint32_t>(std::max<int64_t>(bytes, 0));
  return WaveParse::Ok;
}

// ---------------------------------------------------------------------------------------------
// TDDSDGenWave

TDDSDGenWave::~TDDSDGenWave() {
  // The thread goes first: it may be using the buffer.
  Thread.reset();
  Buffer.reset();
}

void TDDSDGenWave::InitWAV(TDDSD* dd, const std::string& FileName, bool Is3D) {
  FileWaveSource src(FileName);
  InitFromSource(dd, src, FileName, Is3D);
}

// The source only refers to Image, which is enough because the samples are in the sound buffer
// before this returns.
void TDDSDGenWave::InitWAVImage(TDDSD* dd, const std::vector<uint8_t>& Image, const std::string& Name, bool Is3D) {
  MemoryWaveSource src(Image);
  InitFromSource(dd, src, Name, Is3D);
}

void TDDSDGenWave::InitFromSource(TDDSD* dd, WaveSource& src, const std::string& Name, bool /*Is3D*/) {
  DDSD = dd;
  // Without sound the wave stays empty and nothing is reported.
  if (!DDSD || !DDSD->Ready) return;
  int64_t offset = 0;
  uint32_t bytes = 0;
  TWaveFormatEx fmt;
  const WaveParse parsed = ParseWave(src, fmt, offset, bytes);
  switch (parsed) {
    case WaveParse::NotFound: Failure = Name + kNotFound.str(); break;
    case WaveParse::NotWave: Failure = Name + kNotWave.str(); break;
    case WaveParse::NoFmt: Failure = Name + kNoFmt.str(); break;
    case WaveParse::BadFmt: Failure = Name + kBadFmt.str(); break;
    case WaveParse::NoData: Failure = Name + kNoData.str(); break;
    case WaveParse::Ok: break;
  }
  if (parsed != WaveParse::Ok) {
    // With raising on, this throws and the caller never receives the wave. Otherwise the caller
    // gets a wave with no Buffer and the reason in Failure.
    DDSDReport(Failure);
    return;
  }
  Format = fmt;
  const PcmFormat pf{fmt.nSamplesPerSec, fmt.nChannels, fmt.wBitsPerSample};
  // Data over the limit skips the creation and ends in the same failure as a refused buffer.
  if (bytes <= SoundBuffer::kMaxBytes) Buffer = DDSD->DirectSound->createBuffer(pf, bytes, DDSD->StickyFocus);
  if (!Buffer) {
    DDSDCheck(kDDSDErrInvalidParam, kCreateFailed);
    return;
  }
  BufferBytes = bytes;
  std::vector<uint8_t> data(bytes);
  src.read(offset, data.data(), bytes);
  Buffer->write(0, data.data(), bytes);
}

// The format and sizes are filled in before the Ready check, so a wave made without sound still
// answers for them. With Notify the buffer becomes a stream, refilled half by half through
// DoNotify.
void TDDSDGenWave::InitBuffer(TDDSD* dd, int32_t SamplesPerSec, int32_t BitsPerSample, bool Stereo,
                              uint32_t Bytes, bool /*Is3D*/, bool Notify) {
  DDSD = dd;
  const uint16_t channels = Stereo ? 2 : 1;
  const uint16_t bits = static_cast<uint16_t>(BitsPerSample);
  const uint16_t align = static_cast<uint16_t>(bits * channels >> 3);
  const uint32_t rate = static_cast<uint32_t>(SamplesPerSec);
  Format = TWaveFormatEx{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
  BufferBytes = Bytes;
  IsStream = Notify;
  // An odd size rounds down, and DoNotify gives the rest to the second half: 1001 bytes split into
  // 500 and 501.
  HalfSize = Bytes >> 1;
  if (!DDSD || !DDSD->Ready) return;
  if (SamplesPerSec > 0) Buffer = DDSD->DirectSound->createBuffer(PcmFormat{rate, channels, bits}, Bytes, DDSD->StickyFocus);
  if (!Buffer) {
    DDSDCheck(kDDSDErrInvalidParam, kCreateFailed);
    return;
  }
  if (!Notify) return;
  // The order matters: Execute takes index 0 as the start of the buffer and index 1 as its middle.
  // The stop notification has index 2, for which it refills nothing.
  if (!Buffer->setNotifications({0, HalfSize, SoundBuffer::kNotifyAtStop})) {
    DDSDCheck(kDDSDErrInvalidParam, kNotifyFailed);
    return;
  }
  // The thread comes last, because it copies Buffer and reads HalfSize as soon as it runs.
  Thread = std::make_unique<TDDSDNotifyThread>(this);
}

std::unique_ptr<TDDSDGenWave> TDDSDGenWave::LoadWAV(TDDSD* dd, const std::string& FileName, bool Is3D) {
  std::unique_ptr<TDDSDGenWave> w(new TDDSDGenWave());
  w->InitWAV(dd, FileName, Is3D);
  return w;
}

std::unique_ptr<TDDSDGenWave> TDDSDGenWave::CreateFromArchive(TDDSD* dd, const std::string& ArchiveFile,
                                                              const std::string& ID, bool Is3D) {
  std::unique_ptr<TDDSDGenWave> w(new TDDSDGenWave());
  w->InitFromArchive(dd, ArchiveFile, ID, Is3D);
  return w;
}

std::unique_ptr<TDDSDGenWave> TDDSDGenWave::CreateBuffer(TDDSD* dd, int32_t SamplesPerSec, int32_t BitsPerSample,
                                                         bool Stereo, uint32_t Bytes, bool Is3D, bool Notify) {
  std::unique_ptr<TDDSDGenWave> w(new TDDSDGenWave());
  w->InitBuffer(dd, SamplesPerSec, BitsPerSample, Stereo, Bytes, Is3D, Notify);
  return w;
}

// Without sound or a buffer the data is dropped silently; only a refused write is reported.
void TDDSDGenWave::WriteData(uint32_t Offset, const void* Data, uint32_t Count) {
  if (!DDSD || !DDSD->Ready || !Buffer) return;
  if (!Buffer->write(Offset, Data, Count)) DDSDCheck(kDDSDErrInvalidParam, kLockFailed);
}

// Called from the notification thread, so the OnNotify handler runs there and not on the thread
// that made the wave. The handler receives the offset and length of the half to fill; SecondHalf
// is set by Execute just before the call.
void TDDSDGenWave::DoNotify() {
  if (!OnNotify) return;
  const bool second = Thread && Thread->SecondHalf;
  if (second)
    OnNotify(this, Channel, HalfSize, BufferBytes - HalfSize);
  else
    OnNotify(this, Channel, 0, HalfSize);
}

// ---------------------------------------------------------------------------------------------
// The two wave classes the sound control uses, and the 3D one

std::unique_ptr<TDDSDWaveData> TDDSDWaveData::Create(TDDSD* dd, const std::string& ArchiveFile, const std::string& ID) {
  std::unique_ptr<TDDSDWaveData> w(new TDDSDWaveData());
  w->InitFromArchive(dd, ArchiveFile, ID, false);
  return w;
}

std::unique_ptr<TDDSDWaveData> TDDSDWaveData::CreateStream(TDDSD* dd, int32_t SamplesPerSec, int32_t BitsPerSample,
                                                           bool Stereo, uint32_t Bytes) {
  std::unique_ptr<TDDSDWaveData> w(new TDDSDWaveData());
  w->InitBuffer(dd, SamplesPerSec, BitsPerSample, Stereo, Bytes, false, true);
  return w;
}

// The flag passed on does not make the wave 3D. SetWaveData recognises the class itself by
// dynamic_cast and copies its Params3D into the channel.
std::unique_ptr<TDDSDWave3D> TDDSDWave3D::Create(TDDSD* dd, const std::string& ArchiveFile, const std::string& ID) {
  std::unique_ptr<TDDSDWave3D> w(new TDDSDWave3D());
  w->InitFromArchive(dd, ArchiveFile, ID, true);
  return w;
}

}  // namespace kiro
