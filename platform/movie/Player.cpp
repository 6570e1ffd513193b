// The player's clock is the application's: movie time is the time since play(). Each pump ends
// with a step that puts up the last frame that is due (decoding the ones before it without
// showing them) and keeps the sound ring filled half a second ahead. Nothing waits for the
// mixer: the sound is read from the file at the pace of the clock, so a device that renders
// late, or not at all, can neither stall the movie nor keep it from ending.
#include <algorithm>
#include <vector>

#include "platform/Audio.h"
#include "platform/Movie.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/movie/Decoder.h"

namespace kiro {
namespace {

constexpr uint32_t kFrameBytes = MovieDecoder::kChannels * 2;
constexpr uint64_t kRingFrames = 2 * MovieDecoder::kRate;
constexpr uint64_t kLeadMs = 500;
constexpr uint64_t kLeadFrames = kLeadMs * MovieDecoder::kRate / 1000;
constexpr size_t kChunkFrames = 4096;
// Frames decoded in one step at most, when the clock has run far ahead of the picture.
constexpr int kMaxFramesPerStep = 16;
// Between two frames the sound ring is topped up at least this often (it holds kLeadMs ahead).
constexpr uint64_t kAudioStepMs = 100;

}  // namespace

struct MoviePlayer::Impl {
  enum class State { Closed, Ready, Playing, Done };

  struct Notifier {
    std::function<void()> notify;
  };

  explicit Impl(Application& a) : app(a), notifier(std::make_shared<Notifier>()) {}
  ~Impl() { halt(); }

  Application& app;
  std::unique_ptr<MovieDecoder> decoder;
  State state = State::Closed;
  TRect rect{0, 0, Application::kWidth, Application::kHeight};
  std::shared_ptr<Notifier> notifier;
  uint64_t task = 0;
  uint64_t startMs = 0;

  bool aheadReady = false;  // a decoded frame waits for its time
  int64_t aheadMs = 0;
  bool videoEnded = false;
  int64_t videoEndMs = 0;  // when the last frame put up stops being current

  std::shared_ptr<SoundBuffer> ring;
  uint64_t written = 0;  // frames put into the ring
  uint64_t played = 0;   // frames the mixer has taken from it
  uint32_t lastCursor = 0;
  uint64_t pulled = 0;  // frames read from the file, written or not
  bool audioEnded = false;
  int64_t audioEndMs = 0;
  std::vector<int16_t> scratch;

  void reset() {
    aheadReady = false;
    aheadMs = 0;
    videoEnded = false;
    videoEndMs = 0;
    ring.reset();
    written = played = pulled = 0;
    lastCursor = 0;
    audioEnded = false;
    audioEndMs = 0;
  }

  // Ends playback at once, telling nobody.
  void halt() {
    if (task) app.removeFrameTask(task);
    task = 0;
    if (ring) ring->stop();
    ring.reset();
  }

  void finish() {
    halt();
    state = State::Done;
    Message m;
    m.kind = Message::Kind::Task;
    m.task = [weak = std::weak_ptr<Notifier>(notifier)] {
      std::shared_ptr<Notifier> n = weak.lock();
      if (!n || !n->notify) return;
      // A copy: the callback may replace itself.
      std::function<void()> notify = n->notify;
      notify();
    };
    app.enqueue(std::move(m));
  }

  void draw() {
    const int64_t w = int64_t{rect.Right} - rect.Left, h = int64_t{rect.Bottom} - rect.Top;
    if (w <= 0 || h <= 0 || w > MovieDecoder::kMaxSide || h > MovieDecoder::kMaxSide) return;
    if (rect.Right <= 0 || rect.Bottom <= 0 || rect.Left >= Application::kWidth || rect.Top >= Application::kHeight)
      return;
    PixelView picture = decoder->picture(static_cast<int32_t>(w), static_cast<int32_t>(h));
    if (picture.empty()) return;
    PlacePicture(picture, rect.Left, rect.Top, app.surface());
    app.markDirty();
  }

  void stepVideo(int64_t t) {
    if (!decoder->hasVideo()) return;
    bool show = false;
    for (int n = 0; !videoEnded;) {
      if (!aheadReady) {
        if (n == kMaxFramesPerStep) break;
        ++n;
        if (!decoder->decodeVideo(aheadMs)) {
          videoEnded = true;
          break;
        }
        aheadReady = true;
      }
      if (aheadMs > t) break;
      decoder->takeVideo();
      aheadReady = false;
      show = true;
      videoEndMs = std::max(videoEndMs, aheadMs + decoder->frameDurationMs());
    }
    if (show) draw();
  }

  // Into the ring after what is there, as far as the mixer has made room; the rest is lost.
  void queue(const int16_t* data, uint64_t frames) {
    if (!ring) return;
    const uint64_t n = std::min(frames, kRingFrames - (written - played));
    if (n == 0) return;
    ring->write(static_cast<uint32_t>(written % kRingFrames * kFrameBytes), data,
                static_cast<uint32_t>(n * kFrameBytes));
    written += n;
  }

  void stepAudio(int64_t t) {
    if (!decoder->hasAudio()) return;
    if (ring) {
      uint32_t play = 0, write = 0;
      ring->cursors(play, write);
      const uint32_t at = play / kFrameBytes;
      played += (at + kRingFrames - lastCursor) % kRingFrames;
      lastCursor = at;
      // The mixer ran past what was written: go on from where it is.
      written = std::max(written, played);
    }
    const uint64_t target = (static_cast<uint64_t>(std::max<int64_t>(t, 0)) + kLeadMs) * MovieDecoder::kRate / 1000;
    scratch.resize(kChunkFrames * MovieDecoder::kChannels);
    while (!audioEnded && pulled < target) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(target - pulled, kChunkFrames));
      const size_t got = decoder->readAudio(scratch.data(), want);
      queue(scratch.data(), got);
      pulled += got;
      if (got < want) {
        audioEnded = true;
        audioEndMs = static_cast<int64_t>(pulled * 1000 / MovieDecoder::kRate);
      }
    }
    // After the sound, silence, so that the ring never plays old sound again.
    if (audioEnded && ring) {
      std::fill(scratch.begin(), scratch.end(), int16_t{0});
      while (written < played + kLeadFrames) {
        const uint64_t before = written;
        queue(scratch.data(), std::min<uint64_t>(played + kLeadFrames - written, kChunkFrames));
        if (written == before) break;
      }
    }
  }

  // When the next step has work: the next frame's time, the ring's next top-up, the end.
  uint64_t due() const {
    if (state != State::Playing) return Application::kForever;
    const uint64_t now = app.millis();
    const int64_t t = static_cast<int64_t>(now - startMs);
    uint64_t next = Application::kForever;
    auto at = [&](int64_t movieMs) { next = std::min(next, startMs + static_cast<uint64_t>(std::max<int64_t>(movieMs, 0))); };
    if (decoder->hasVideo()) {
      if (aheadReady)
        at(aheadMs);  // overdue or not, it is the next thing to show
      else if (!videoEnded)
        next = now;  // the last step stopped at its frame limit
      else if (videoEndMs > t)
        at(videoEndMs);
    }
    if (decoder->hasAudio()) {
      next = std::min(next, now + kAudioStepMs);
      if (audioEnded && audioEndMs > t) at(audioEndMs);
    }
    return next;
  }

  void step() {
    if (state != State::Playing) return;
    const int64_t t = static_cast<int64_t>(app.millis() - startMs);
    stepVideo(t);
    stepAudio(t);
    const bool videoDone = !decoder->hasVideo() || (videoEnded && !aheadReady && t >= videoEndMs);
    const bool audioDone = !decoder->hasAudio() || (audioEnded && t >= audioEndMs);
    if (videoDone && audioDone) finish();
  }
};

MoviePlayer::MoviePlayer(Application& app) : impl_(std::make_unique<Impl>(app)) {}

MoviePlayer::~MoviePlayer() = default;

bool MoviePlayer::open(const std::string& path) {
  close();
  auto decoder = std::make_unique<MovieDecoder>();
  if (!decoder->open(ResolvePath(path))) return false;
  impl_->decoder = std::move(decoder);
  impl_->state = Impl::State::Ready;
  return true;
}

void MoviePlayer::close() {
  stop();
  impl_->halt();
  impl_->reset();
  impl_->decoder.reset();
  impl_->state = Impl::State::Closed;
}

bool MoviePlayer::isOpen() const { return impl_->state != Impl::State::Closed; }

void MoviePlayer::setDisplayRect(const TRect& rect) { impl_->rect = rect; }

TRect MoviePlayer::displayRect() const { return impl_->rect; }

bool MoviePlayer::play() {
  Impl& p = *impl_;
  if (p.state != Impl::State::Ready) return false;
  p.reset();
  p.state = Impl::State::Playing;
  p.startMs = p.app.millis();
  AudioDevice* device = p.app.audio();
  if (p.decoder->hasAudio() && device)
    p.ring = device->createBuffer(PcmFormat{MovieDecoder::kRate, MovieDecoder::kChannels, 16},
                                  static_cast<uint32_t>(kRingFrames * kFrameBytes), false);
  // The first half second is in the ring before it starts.
  p.stepAudio(0);
  if (p.ring) p.ring->play(true);
  p.task = p.app.addFrameTask([&p] { p.step(); }, [&p] { return p.due(); });
  return true;
}

bool MoviePlayer::playing() const { return impl_->state == Impl::State::Playing; }

void MoviePlayer::stop() {
  if (impl_->state == Impl::State::Playing) impl_->finish();
}

void MoviePlayer::setNotify(std::function<void()> notify) { impl_->notifier->notify = std::move(notify); }

}  // namespace kiro
