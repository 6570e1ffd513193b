#include "platform/movie/Decoder.h"

#include "platform/Files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace kiro {
namespace {

// Times far outside any real movie are held here, so that sums of them cannot overflow.
constexpr int64_t kFarMs = int64_t{1} << 40;
// A stream whose packets pile up while the other one is wanted loses its oldest.
constexpr size_t kMaxQueuedPackets = 2048;
constexpr size_t kMaxQueuedBytes = size_t{32} << 20;
// Decoding errors in a row after which a stream is given up.
constexpr int kMaxErrorsInARow = 256;
// Silence before the first sound, at most.
constexpr int64_t kMaxLeadInMs = 1000;
// The longest a frame may stay up before the next is taken for a jump in the file's times.
constexpr int64_t kMaxGapMs = 2000;

int64_t clampMs(int64_t ms) { return std::clamp(ms, -kFarMs, kFarMs); }

void quietLibraries() {
  static std::once_flag once;
  // A damaged file is an expected case here, not something to print.
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The file, read by us: FFmpeg sees only these bytes and can open nothing else.
struct FileIo {
  File file;
  int64_t size = -1;
  int64_t pos = 0;
};

int readIo(void* opaque, uint8_t* buf, int size) {
  auto* io = static_cast<FileIo*>(opaque);
  if (size <= 0) return 0;
  const int64_t n = io->file.readAt(buf, size, io->pos);
  if (n <= 0) return io->file.error() ? AVERROR(io->file.error()) : AVERROR_EOF;
  io->pos += n;
  return static_cast<int>(n);
}

int64_t seekIo(void* opaque, int64_t offset, int whence) {
  auto* io = static_cast<FileIo*>(opaque);
  if (whence & AVSEEK_SIZE) return io->size >= 0 ? io->size : AVERROR(ENOSYS);
  whence &= ~AVSEEK_FORCE;
  int64_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = io->pos; break;
    case SEEK_END:
      if (io->size < 0) return AVERROR(ENOSYS);
      base = io->size;
      break;
    default: return AVERROR(EINVAL);
  }
  // A position before the start, or one whose sum would overflow, is no place in the file.
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return AVERROR(EINVAL);
  io->pos = base + offset;
  return io->pos;
}

// The MPEG program and elementary streams, and MPEG transport streams.
constexpr const char* kMovieFormats = "mpeg,mpegvideo,mpegts";

int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

struct Stream {
  int index = -1;
  AVCodecContext* codec = nullptr;
  AVRational timeBase{0, 1};
  std::deque<AVPacket*> queue;
  size_t queuedBytes = 0;
  bool flushed = false;  // the end has been sent to the decoder
  bool ended = false;
  int errors = 0;

  bool present() const { return codec != nullptr; }
  void dropOldest() {
    AVPacket* p = queue.front();
    queue.pop_front();
    queuedBytes -= static_cast<size_t>(p->size);
    av_packet_free(&p);
  }
  void clear() {
    while (!queue.empty()) dropOldest();
    avcodec_free_context(&codec);
  }
};

}  // namespace

struct MovieDecoder::State {
  FileIo io;
  AVIOContext* pb = nullptr;
  AVFormatContext* format = nullptr;
  AVPacket* packet = nullptr;
  bool fileEnded = false;
  int64_t originMs = 0;

  Stream video, audio;
  int64_t frameMs = 40;
  AVFrame* ahead = nullptr;    // decoded, not yet shown
  AVFrame* current = nullptr;  // the one on screen
  bool haveCurrent = false;
  int64_t lastVideoMs = 0;
  bool anyVideo = false;
  int64_t videoShiftMs = 0;  // added to the file's times since a jump in them
  SwsContext* scaler = nullptr;
  std::vector<uint8_t> pictureBytes;

  AVFrame* sound = nullptr;
  SwrContext* resampler = nullptr;
  int resamplerRate = 0;
  int resamplerFormat = -1;
  AVChannelLayout resamplerLayout{};
  bool resamplerFlushed = false;
  bool leadInDone = false;
  std::vector<int16_t> pcm;  // converted, not yet read
  size_t pcmRead = 0;        // samples of pcm already given out

  ~State() {
    video.clear();
    audio.clear();
    av_frame_free(&ahead);
    av_frame_free(&current);
    av_frame_free(&sound);
    av_packet_free(&packet);
    sws_freeContext(scaler);
    swr_free(&resampler);
    av_channel_layout_uninit(&resamplerLayout);
    avformat_close_input(&format);
    if (pb) av_freep(&pb->buffer);
    avio_context_free(&pb);

  }

  int64_t toMs(int64_t ts, AVRational tb) const {
    if (ts == AV_NOPTS_VALUE || tb.num <= 0 || tb.den <= 0) return AV_NOPTS_VALUE;
    const int64_t ms = av_rescale_q(ts, tb, AVRational{1, 1000});
    return clampMs(ms) - originMs;
  }

  bool openStream(Stream& s, AVMediaType type, int related) {
    const int i = av_find_best_stream(format, type, -1, related, nullptr, 0);
    if (i < 0) return false;
    AVStream* st = format->streams[i];
    if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) return false;
    const AVCodecParameters* par = st->codecpar;
    if (type == AVMEDIA_TYPE_VIDEO && (par->width <= 0 || par->height <= 0 || par->width > kMaxSide ||
                                       par->height > kMaxSide))
      return false;
    const AVCodec* dec = avcodec_find_decoder(par->codec_id);
    if (!dec) return false;
    AVCodecContext* c = avcodec_alloc_context3(dec);
    if (!c) return false;
    // One thread: decoding happens when the player asks, on the thread that asks.
    c->thread_count = 1;
    c->max_pixels = int64_t{kMaxSide} * kMaxSide;
    if (avcodec_parameters_to_context(c, par) < 0 || avcodec_open2(c, dec, nullptr) < 0) {
      avcodec_free_context(&c);
      return false;
    }
    s.index = i;
    s.codec = c;
    s.timeBase = st->time_base;
    return true;
  }

  // Reads one packet of the file into the queue of its stream; false at the end of the file.
  bool readPacket() {
    if (fileEnded) return false;
    if (av_read_frame(format, packet) < 0) {
      // A read error is the end as well: what was read so far still plays.
      fileEnded = true;
      return false;
    }
    Stream* s = packet->stream_index == video.index   ? &video
                : packet->stream_index == audio.index ? &audio
                                                      : nullptr;
    if (!s || !s->present() || s->ended || packet->size < 0) {
      av_packet_unref(packet);
      return true;
    }
    AVPacket* p = av_packet_alloc();
    if (!p) {
      av_packet_unref(packet);
      return true;
    }
    av_packet_move_ref(p, packet);
    s->queue.push_back(p);
    s->queuedBytes += static_cast<size_t>(p->size);
    while (s->queue.size() > kMaxQueuedPackets || s->queuedBytes > kMaxQueuedBytes) s->dropOldest();
    return true;
  }

  // The stream's next decoded frame into f; false when the stream has ended.
  bool receive(Stream& s, AVFrame* f) {
    while (!s.ended) {
      const int r = avcodec_receive_frame(s.codec, f);
      if (r >= 0) {
        s.errors = 0;
        return true;
      }
      if (r == AVERROR_EOF) {
        s.ended = true;
        break;
      }
      if (r != AVERROR(EAGAIN) && ++s.errors > kMaxErrorsInARow) {
        s.ended = true;
        break;
      }
      // The decoder wants input.
      while (s.queue.empty() && readPacket()) {
      }
      if (!s.queue.empty()) {
        AVPacket* p = s.queue.front();
        s.queue.pop_front();
        s.queuedBytes -= static_cast<size_t>(p->size);
        const int sent = avcodec_send_packet(s.codec, p);
        av_packet_free(&p);
        if (sent < 0 && ++s.errors > kMaxErrorsInARow) s.ended = true;
      } else if (!s.flushed) {
        s.flushed = true;
        avcodec_send_packet(s.codec, nullptr);
      } else {
        s.ended = true;
      }
    }
    return false;
  }

  bool setUpResampler(const AVFrame* f) {
    if (resampler && f->sample_rate == resamplerRate && f->format == resamplerFormat &&
        av_channel_layout_compare(&f->ch_layout, &resamplerLayout) == 0)
      return true;
    swr_free(&resampler);
    av_channel_layout_uninit(&resamplerLayout);
    resamplerRate = 0;
    if (f->sample_rate < 1000 || f->sample_rate > 384000 || f->ch_layout.nb_channels < 1 ||
        f->ch_layout.nb_channels > 64)
      return false;
    AVChannelLayout in{};
    // A layout given only as a number of channels takes the usual one for that number.
    if (f->ch_layout.order != AV_CHANNEL_ORDER_NATIVE)
      av_channel_layout_default(&in, f->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&in, &f->ch_layout) < 0)
      return false;
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    const int ok = swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, kRate, &in,
                                       static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (ok < 0 || swr_init(resampler) < 0) {
      swr_free(&resampler);
      return false;
    }
    resamplerRate = f->sample_rate;
    resamplerFormat = f->format;
    if (av_channel_layout_copy(&resamplerLayout, &f->ch_layout) < 0) {
      swr_free(&resampler);
      return false;
    }
    return true;
  }

  // Converts the frame (or, with none, what the resampler still holds) onto the end of pcm.
  void convertSound(const AVFrame* f) {
    if (!resampler) return;
    const int inSamples = f ? f->nb_samples : 0;
    const int room = swr_get_out_samples(resampler, inSamples);
    if (room <= 0) return;
    compactPcm();
    const size_t at = pcm.size();
    pcm.resize(at + size_t{kChannels} * static_cast<size_t>(room));
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(pcm.data() + at)};
    const int got = swr_convert(resampler, outPlanes, room, f ? const_cast<const uint8_t**>(f->extended_data) : nullptr,
                                inSamples);
    pcm.resize(at + size_t{kChannels} * static_cast<size_t>(std::max(got, 0)));
  }

  void compactPcm() {
    if (pcmRead == 0) return;
    pcm.erase(pcm.begin(), pcm.begin() + static_cast<ptrdiff_t>(pcmRead));
    pcmRead = 0;
  }

  // More converted sound; false when there is none to come.
  bool moreSound() {
    while (receive(audio, sound)) {
      if (!leadInDone) {
        leadInDone = true;
        const int64_t at = toMs(sound->best_effort_timestamp, audio.timeBase);
        if (at != AV_NOPTS_VALUE && at > 0) {
          compactPcm();
          pcm.resize(pcm.size() + size_t{kChannels} * static_cast<size_t>(std::min(at, kMaxLeadInMs) * kRate / 1000), 0);
        }
      }
      const bool ok = setUpResampler(sound) && sound->nb_samples > 0;
      if (ok) convertSound(sound);
      av_frame_unref(sound);
      if (ok) return true;
    }
    if (resampler && !resamplerFlushed) {
      resamplerFlushed = true;
      convertSound(nullptr);
      return true;
    }
    return false;
  }
};

MovieDecoder::MovieDecoder() = default;
MovieDecoder::~MovieDecoder() = default;

bool MovieDecoder::open(const std::string& hostPath) {
  s_.reset();
  quietLibraries();
  auto s = std::make_unique<State>();
  // Only a regular file: opening a pipe would wait for a writer.
  if (!IsRegularFile(hostPath) || !s->io.file.open(hostPath, File::Mode::Read) || !s->io.file.isRegular())
    return false;
  s->io.size = s->io.file.size();

  constexpr int kIoBuffer = 32768;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
  if (!buffer) return false;
  s->pb = avio_alloc_context(buffer, kIoBuffer, 0, &s->io, readIo, nullptr, seekIo);
  if (!s->pb) {
    av_free(buffer);
    return false;
  }
  s->format = avformat_alloc_context();
  if (!s->format) return false;
  s->format->pb = s->pb;
  s->format->io_open = refuseOpen;
  // The game's movies are MPEG streams: the other formats' readers never see these bytes.
  s->format->format_whitelist = av_strdup(kMovieFormats);
  if (!s->format->format_whitelist) return false;
  // On failure the context is freed and the pointer cleared; our I/O stays ours to free.
  if (avformat_open_input(&s->format, hostPath.c_str(), nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(s->format, nullptr) < 0) return false;
  if (s->format->start_time != AV_NOPTS_VALUE)
    s->originMs = clampMs(av_rescale(s->format->start_time, 1000, AV_TIME_BASE));

  s->openStream(s->video, AVMEDIA_TYPE_VIDEO, -1);
  s->openStream(s->audio, AVMEDIA_TYPE_AUDIO, s->video.index);
  if (!s->video.present() && !s->audio.present()) return false;
  s->packet = av_packet_alloc();
  s->ahead = av_frame_alloc();
  s->current = av_frame_alloc();
  s->sound = av_frame_alloc();
  if (!s->packet || !s->ahead || !s->current || !s->sound) return false;
  if (s->video.present()) {
    const AVStream* st = s->format->streams[s->video.index];
    AVRational rate = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) s->frameMs = std::clamp<int64_t>(av_rescale(1000, rate.den, rate.num), 1, 1000);
  }
  s_ = std::move(s);
  return true;
}

bool MovieDecoder::hasVideo() const { return s_ && s_->video.present(); }
bool MovieDecoder::hasAudio() const { return s_ && s_->audio.present(); }
int64_t MovieDecoder::frameDurationMs() const { return s_ ? s_->frameMs : 40; }

bool MovieDecoder::decodeVideo(int64_t& ms) {
  if (!hasVideo()) return false;
  State& s = *s_;
  av_frame_unref(s.ahead);
  while (s.receive(s.video, s.ahead)) {
    const AVFrame* f = s.ahead;
    if (f->width <= 0 || f->height <= 0 || f->width > kMaxSide || f->height > kMaxSide) {
      av_frame_unref(s.ahead);
      continue;
    }
    // A damaged time would hold the picture for hours, or show the rest at once: a frame
    // far from the one before takes the next frame's place, and the times after it follow.
    const int64_t expected = s.anyVideo ? s.lastVideoMs + s.frameMs : 0;
    int64_t at = s.toMs(f->best_effort_timestamp, s.video.timeBase);
    if (at != AV_NOPTS_VALUE) at = clampMs(at + s.videoShiftMs);
    if (at == AV_NOPTS_VALUE || at > expected + kMaxGapMs || at < expected - kMaxGapMs) {
      if (at != AV_NOPTS_VALUE) s.videoShiftMs = clampMs(s.videoShiftMs + expected - at);
      at = expected;
    }
    s.anyVideo = true;
    s.lastVideoMs = at;
    ms = at;
    return true;
  }
  return false;
}

void MovieDecoder::takeVideo() {
  if (!hasVideo()) return;
  std::swap(s_->ahead, s_->current);
  av_frame_unref(s_->ahead);
  s_->haveCurrent = s_->current->width > 0;
}

PixelView MovieDecoder::picture(int32_t width, int32_t height) {
  if (!hasVideo() || !s_->haveCurrent || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return {};
  State& s = *s_;
  const AVFrame* f = s.current;
  s.scaler = sws_getCachedContext(s.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), width, height,
                                  AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!s.scaler) return {};
  // Rows padded, and room past the last one: the scaler may write in whole vector widths.
  const int stride = (width * 3 + 63) / 64 * 64;
  s.pictureBytes.resize(static_cast<size_t>(stride) * static_cast<size_t>(height) + 64);
  uint8_t* dst[4] = {s.pictureBytes.data(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {stride, 0, 0, 0};
  if (sws_scale(s.scaler, f->data, f->linesize, 0, f->height, dst, dstStride) != height) return {};
  return PixelView{s.pictureBytes.data(), width, height, stride};
}

size_t MovieDecoder::readAudio(int16_t* out, size_t frames) {
  if (!hasAudio()) return 0;
  State& s = *s_;
  size_t done = 0;
  while (done < frames) {
    const size_t have = (s.pcm.size() - s.pcmRead) / kChannels;
    if (have == 0) {
      if (!s.moreSound()) break;
      continue;
    }
    const size_t n = std::min(have, frames - done);
    std::memcpy(out + done * kChannels, s.pcm.data() + s.pcmRead, n * kChannels * sizeof(int16_t));
    s.pcmRead += n * kChannels;
    done += n;
  }
  return done;
}

bool MovieDecoder::audioEnded() const {
  if (!hasAudio()) return true;
  return s_->audio.ended && (!s_->resampler || s_->resamplerFlushed) && s_->pcmRead == s_->pcm.size();
}

void PlacePicture(const PixelView& picture, int64_t left, int64_t top, const PixelView& surface) {
  if (picture.empty() || surface.empty()) return;
  const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(left + picture.width, surface.width);
  const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(top + picture.height, surface.height);
  if (x0 >= x1 || y0 >= y1) return;
  const size_t bytes = static_cast<size_t>(x1 - x0) * 3;
  for (int64_t y = y0; y < y1; ++y)
    std::memcpy(surface.row(static_cast<int32_t>(y)) + x0 * 3,
                picture.row(static_cast<int32_t>(y - top)) + (x0 - left) * 3, bytes);
}

}  // namespace kiro
