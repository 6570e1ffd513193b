/*
 * Mixes the playing sound buffers into 16-bit stereo and tells waiting threads when playback
 * passes marked frames. A device calls render, which walks playing_, adds each buffer to a 32-bit
 * accumulator through mixVoice and clamps the sums. Positions are 32.32 fixed point, with whole
 * frames in the high half. Marks crossed on the way go to the buffer's queue, or to held_ until
 * deliver, and a thread takes them with waitNotification. Methods whose names end in Locked expect
 * the caller to hold the core's lock.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace kiro {

// ---------------------------------------------------------------------------------------------
// Gains

int32_t GainOf(int32_t hundredthsDb) {
  // Volumes are hundredths of a decibel: -2000 is -20 dB, a tenth of kUnityGain. The floor gives
  // exactly 0, which mixVoice tests for to skip the mixing.
  if (hundredthsDb <= kVolumeSilent) return 0;
  if (hundredthsDb >= 0) return kUnityGain;
  return static_cast<int32_t>(std::lround(kUnityGain * std::pow(10.0, hundredthsDb / 2000.0)));
}

void PanGains(int32_t volume, int32_t pan, int32_t& left, int32_t& right) {
  // Pan lowers just the side it moves away from: volume -500 with pan 1000 gives left -1500 and
  // right -500. The 64-bit arithmetic keeps the subtraction from overflowing before the floor is
  // applied.
  int64_t l = int64_t{volume} - std::max(pan, 0);
  int64_t r = int64_t{volume} - std::max(-int64_t{pan}, int64_t{0});
  left = GainOf(static_cast<int32_t>(std::max<int64_t>(l, kVolumeSilent)));
  right = GainOf(static_cast<int32_t>(std::max<int64_t>(r, kVolumeSilent)));
}

// ---------------------------------------------------------------------------------------------
// Mixing kernels: one plain loop per source format, the 1:1 copy apart so that it vectorises.

namespace {

template <int Bits>
inline int32_t sampleAt(const uint8_t* bytes, const int16_t* words, uint32_t i) {
  // 8-bit samples are unsigned around 128, so 0 becomes -32768, 128 becomes 0 and 255 becomes
  // 32512.
  if constexpr (Bits == 8)
    return (int32_t{bytes[i]} - 128) * 256;
  else
    return words[i];
}

template <int Ch, int Bits>
void mixCopy(int32_t* __restrict acc, const SoundBuffer::Memory& m, uint32_t first, uint32_t n,
             int32_t gl, int32_t gr) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(m.words.data());
  const int16_t* words = m.words.data();
  const uint32_t base = first * Ch;
  for (uint32_t j = 0; j < n; ++j) {
    int32_t l = sampleAt<Bits>(bytes, words, base + j * Ch);
    int32_t r = Ch == 2 ? sampleAt<Bits>(bytes, words, base + j * Ch + 1) : l;
    acc[2 * j] += (l * gl) >> 16;
    acc[2 * j + 1] += (r * gr) >> 16;
  }
}

// Linear interpolation between frame i and the next one (`wrapNext` after the last frame).
template <int Ch, int Bits>
void mixResample(int32_t* __restrict acc, const SoundBuffer::Memory& m, uint64_t pos, uint64_t step,
                 uint32_t n, uint32_t frames, uint32_t wrapNext, int32_t gl, int32_t gr) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(m.words.data());
  const int16_t* words = m.words.data();
  for (uint32_t j = 0; j < n; ++j) {
    uint64_t p = pos + j * step;
    uint32_t i = static_cast<uint32_t>(p >> 32);
    // The top 15 bits of the fraction: halfway is 16384, so samples 100 and 200 give 150. With 15
    // bits the largest product, 65535 * 32767, still fits in an int32_t.
    int32_t f = static_cast<int32_t>((p >> 17) & 0x7FFF);
    uint32_t i1 = i + 1 < frames ? i + 1 : wrapNext;
    int32_t l0 = sampleAt<Bits>(bytes, words, i * Ch), l1 = sampleAt<Bits>(bytes, words, i1 * Ch);
    int32_t l = l0 + (((l1 - l0) * f) >> 15);
    int32_t r = l;
    if constexpr (Ch == 2) {
      int32_t r0 = sampleAt<Bits>(bytes, words, i * Ch + 1), r1 = sampleAt<Bits>(bytes, words, i1 * Ch + 1);
      r = r0 + (((r1 - r0) * f) >> 15);
    }
    acc[2 * j] += (l * gl) >> 16;
    acc[2 * j + 1] += (r * gr) >> 16;
  }
}

template <int Ch, int Bits>
void mixSpan(int32_t* acc, const SoundBuffer::Memory& m, uint64_t pos, uint64_t step, uint32_t n,
             uint32_t frames, uint32_t wrapNext, int32_t gl, int32_t gr) {
  // The plain copy needs a step of exactly one frame and a position on a whole frame; otherwise
  // samples fall between frames.
  if (step == (uint64_t{1} << 32) && (pos & 0xFFFFFFFFu) == 0)
    mixCopy<Ch, Bits>(acc, m, static_cast<uint32_t>(pos >> 32), n, gl, gr);
  else
    mixResample<Ch, Bits>(acc, m, pos, step, n, frames, wrapNext, gl, gr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The render

void MixerCore::fireLocked(SoundBuffer& b, int32_t index, bool started) {
  // A held entry names its buffer by raw pointer, so dropLocked has to remove it before the buffer
  // dies.
  SoundBuffer::Notification n{index, started};
  if (hold_) {
    held_.push_back(Held{&b, n});
  } else {
    b.queue_.push_back(n);
    b.wake_.notify_all();
  }
}

// Every mark in the frames (from, to].
void MixerCore::fireRangeLocked(SoundBuffer& b, uint32_t from, uint32_t to) {
  for (const SoundBuffer::Mark& k : b.marks_)
    if (k.frame > from && k.frame <= to) fireLocked(b, k.index, false);
}

void MixerCore::unlistLocked(SoundBuffer& b) {
  // The flag guards the erase, which would be undefined if find returned end().
  if (!b.listed_) return;
  b.listed_ = false;
  playing_.erase(std::find(playing_.begin(), playing_.end(), &b));
}

void MixerCore::dropLocked(SoundBuffer& b) {
  b.queue_.clear();
  // A delivery may be waiting for that queue to empty.
  handled.notify_all();
  held_.erase(std::remove_if(held_.begin(), held_.end(), [&](const Held& h) { return h.buffer == &b; }),
              held_.end());
}

// Advances one buffer in spans that end at the next mark or at the end of the samples. A muted
// buffer skips just the mixing: its position still moves and its marks still fire.
void MixerCore::mixVoice(SoundBuffer& b, int32_t* acc, uint32_t frames, bool mute) {
  const uint32_t length = b.frames_;
  const SoundBuffer::Memory& m = *b.memory_;
  const int ch = b.format_.channels, bits = b.format_.bits;
  mute = mute || (b.gainL_ == 0 && b.gainR_ == 0);
  uint32_t done = 0;
  while (done < frames && b.playing_) {
    const uint32_t from = static_cast<uint32_t>(b.pos_ >> 32);
    uint32_t target = length;
    for (const SoundBuffer::Mark& k : b.marks_)
      if (k.frame > from && k.frame < target) target = k.frame;
    const uint64_t dist = (uint64_t{target} << 32) - b.pos_;
    // Rounds up to the output frames needed to reach the target. From position 0 with a step of
    // 1.5, a mark at frame 4 takes 3 outputs, read at 0, 1.5 and 3, and leaves the position at
    // 4.5.
    const uint64_t need = (dist + b.step_ - 1) / b.step_;
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(need, frames - done));
    if (!mute) {
      int32_t* a = acc + 2 * size_t{done};
      // Interpolation after the last frame uses the first one when looping and repeats the last
      // one otherwise, so it stays inside the memory.
      const uint32_t wrapNext = b.looping_ ? 0 : length - 1;
      if (ch == 1 && bits == 8)
        mixSpan<1, 8>(a, m, b.pos_, b.step_, n, length, wrapNext, b.gainL_, b.gainR_);
      else if (ch == 1)
        mixSpan<1, 16>(a, m, b.pos_, b.step_, n, length, wrapNext, b.gainL_, b.gainR_);
      else if (bits == 8)
        mixSpan<2, 8>(a, m, b.pos_, b.step_, n, length, wrapNext, b.gainL_, b.gainR_);
      else
        mixSpan<2, 16>(a, m, b.pos_, b.step_, n, length, wrapNext, b.gainL_, b.gainR_);
    }
    b.pos_ += n * b.step_;
    done += n;
    uint64_t to = b.pos_ >> 32;
    fireRangeLocked(b, from, static_cast<uint32_t>(std::min<uint64_t>(to, length - 1)));
    if (to >= length) {
      if (b.looping_) {
        // The modulo keeps the overshoot, so loops do not drift: with 100 frames, position 100.5
        // becomes 0.5. Marks from frame 0 up to the new frame then fire, including one at frame 0
        // itself.
        b.pos_ %= uint64_t{length} << 32;
        uint32_t wrapped = static_cast<uint32_t>(b.pos_ >> 32);
        for (const SoundBuffer::Mark& k : b.marks_)
          if (k.frame <= wrapped) fireLocked(b, k.index, false);
      } else {
        b.playing_ = false;
        // Rewinds so that the next play() starts at the top. The buffer stays in playing_ for now,
        // because render is still walking that list.
        b.pos_ = 0;
        if (b.stopIndex_ >= 0) fireLocked(b, b.stopIndex_, false);
      }
    }
  }
}

void MixerCore::render(int16_t* out, uint32_t frames) {
  std::lock_guard<std::mutex> g(lock);
  acc_.assign(size_t{frames} * 2, 0);
  for (size_t i = 0; i < playing_.size(); ++i) {
    SoundBuffer& b = *playing_[i];
    mixVoice(b, acc_.data(), frames, !focused_ && !b.sticky_);
  }
  // Buffers that played to their end leave the list.
  for (size_t i = playing_.size(); i-- > 0;) {
    // Going backwards keeps the indexes still to be visited valid after an erase.
    if (!playing_[i]->playing_) {
      playing_[i]->listed_ = false;
      playing_.erase(playing_.begin() + static_cast<ptrdiff_t>(i));
    }
  }
  const int32_t* a = acc_.data();
  for (size_t i = 0; i < size_t{frames} * 2; ++i)
    out[i] = static_cast<int16_t>(std::clamp(a[i], int32_t{-32768}, int32_t{32767}));
}

size_t MixerCore::deliver() {
  std::unique_lock<std::mutex> lk(lock);
  std::vector<Held> items;
  // Empties held_ before the wait gives up the lock, so notifications raised meanwhile are left
  // for the next call.
  items.swap(held_);
  for (const Held& h : items) {
    h.buffer->queue_.push_back(h.n);
    h.buffer->wake_.notify_all();
  }
  // A waiting thread that never answers must not hang the caller for ever; the caller's own
  // queues are its own business.
  const std::thread::id self = std::this_thread::get_id();
  handled.wait_for(lk, std::chrono::seconds(10), [&] {
    // The list is read afresh on each wake, since buffers can come and go while the lock is
    // released. A notification counts as pending both while queued and while its thread is
    // handling it.
    for (SoundBuffer* b : all_)
      if (b->consumer_ && !b->cancelled_ && b->consumerId_ != self && (!b->queue_.empty() || b->inFlight_))
        return false;
    return true;
  });
  return items.size();
}

size_t MixerCore::held() const {
  std::lock_guard<std::mutex> g(lock);
  return held_.size();
}

// ---------------------------------------------------------------------------------------------
// Buffers

SoundBuffer::SoundBuffer(std::shared_ptr<MixerCore> core, const PcmFormat& format, uint32_t bytes,
                         std::shared_ptr<Memory> memory, bool sticky)
    : core_(std::move(core)),
      format_(format),
      bytes_(bytes),
      frames_(bytes / format.blockAlign()),
      memory_(std::move(memory)),
      sticky_(sticky),
      frequency_(format.rate) {
  // Needs no lock here, as the mixer cannot reach the buffer until it joins all_.
  updateStepLocked();
}

// The core keeps raw pointers in playing_, held_ and all_, so the buffer leaves all three under
// the lock. The guard unlocks before core_ is released, which keeps the mutex alive long enough.
SoundBuffer::~SoundBuffer() {
  std::lock_guard<std::mutex> g(core_->lock);
  core_->unlistLocked(*this);
  core_->dropLocked(*this);
  auto& all = core_->all_;
  all.erase(std::find(all.begin(), all.end(), this));
  core_->handled.notify_all();
}

void SoundBuffer::updateGainsLocked() { PanGains(volume_, pan_, gainL_, gainR_); }

void SoundBuffer::updateStepLocked() {
  // Rounded down to 32.32 fixed point: a frequency equal to kRate gives exactly 1 << 32, the step
  // mixSpan can copy directly, and half of kRate gives 1 << 31.
  step_ = (uint64_t{frequency_} << 32) / AudioDevice::kRate;
}

// Treats the memory as a ring: with 100 bytes, writing 20 at offset 90 puts 10 at the end and 10
// at the start. Duplicates share the memory, so they play the new samples too.
bool SoundBuffer::write(uint32_t offset, const void* data, uint32_t count) {
  if (offset >= bytes_ || count > bytes_) return false;
  std::lock_guard<std::mutex> g(core_->lock);
  const uint8_t* src = static_cast<const uint8_t*>(data);
  uint32_t first = std::min(count, bytes_ - offset);
  std::memcpy(memory_->bytes() + offset, src, first);
  std::memcpy(memory_->bytes(), src + first, count - first);
  return true;
}

bool SoundBuffer::read(uint32_t offset, void* data, uint32_t count) const {
  if (offset >= bytes_ || count > bytes_) return false;
  std::lock_guard<std::mutex> g(core_->lock);
  uint8_t* dst = static_cast<uint8_t*>(data);
  uint32_t first = std::min(count, bytes_ - offset);
  std::memcpy(dst, memory_->bytes() + offset, first);
  std::memcpy(dst + first, memory_->bytes(), count - first);
  return true;
}

// On a buffer already playing just the loop flag changes, so play(false) lets a looping sound run
// to its end. Otherwise playback starts at the current position, which stop() leaves in place.
void SoundBuffer::play(bool loop) {
  std::lock_guard<std::mutex> g(core_->lock);
  looping_ = loop;
  if (playing_) return;
  playing_ = true;
  if (!listed_) {
    listed_ = true;
    core_->playing_.push_back(this);
  }
  const uint32_t at = static_cast<uint32_t>(pos_ >> 32);
  // The render looks for marks after the starting frame, so one exactly there is raised here. With
  // a fraction the position is already past that frame's start.
  if ((pos_ & 0xFFFFFFFFu) == 0)
    for (const Mark& k : marks_)
      if (k.frame == at) core_->fireLocked(*this, k.index, true);
}

// Pending notifications are dropped before the stop notification is raised, or it would be lost
// with them. The call then waits until the buffer's thread has finished the notification in hand;
// that thread itself is exempt, since it would wait for itself.
void SoundBuffer::stop() {
  std::unique_lock<std::mutex> lk(core_->lock);
  const bool was = playing_;
  playing_ = false;
  core_->unlistLocked(*this);
  core_->dropLocked(*this);
  if (was && stopIndex_ >= 0) core_->fireLocked(*this, stopIndex_, false);
  if (consumer_ && consumerId_ != std::this_thread::get_id())
    core_->handled.wait(lk, [&] { return !inFlight_ || cancelled_; });
}

uint32_t SoundBuffer::status() const {
  std::lock_guard<std::mutex> g(core_->lock);
  if (!playing_) return 0;
  return kStatusPlaying | (looping_ ? uint32_t{kStatusLooping} : 0u);
}

bool SoundBuffer::setPosition(uint32_t offset) {
  if (offset >= bytes_) return false;
  std::lock_guard<std::mutex> g(core_->lock);
  // Rounds down to a whole frame: with 4-byte frames, offset 10 becomes frame 2, which cursors()
  // reports as 8.
  pos_ = uint64_t{offset / format_.blockAlign()} << 32;
  return true;
}

void SoundBuffer::cursors(uint32_t& play, uint32_t& write) const {
  std::lock_guard<std::mutex> g(core_->lock);
  play = write = static_cast<uint32_t>(pos_ >> 32) * format_.blockAlign();
}

void SoundBuffer::setVolume(int32_t v) {
  std::lock_guard<std::mutex> g(core_->lock);
  volume_ = std::clamp(v, kVolumeSilent, int32_t{0});
  updateGainsLocked();
}

int32_t SoundBuffer::volume() const {
  std::lock_guard<std::mutex> g(core_->lock);
  return volume_;
}

void SoundBuffer::setPan(int32_t p) {
  std::lock_guard<std::mutex> g(core_->lock);
  pan_ = std::clamp(p, int32_t{-10000}, int32_t{10000});
  updateGainsLocked();
}

int32_t SoundBuffer::pan() const {
  std::lock_guard<std::mutex> g(core_->lock);
  return pan_;
}

void SoundBuffer::setFrequency(uint32_t hz) {
  std::lock_guard<std::mutex> g(core_->lock);
  frequency_ = hz == 0 ? format_.rate : std::clamp(hz, kMinFrequency, kMaxFrequency);
  updateStepLocked();
}

uint32_t SoundBuffer::frequency() const {
  std::lock_guard<std::mutex> g(core_->lock);
  return frequency_;
}

bool SoundBuffer::setNotifications(const std::vector<uint32_t>& offsets) {
  std::lock_guard<std::mutex> g(core_->lock);
  if (playing_) return false;
  // All offsets are checked before anything changes, so a refusal keeps the old marks.
  for (uint32_t o : offsets)
    if (o != kNotifyAtStop && o >= bytes_) return false;
  marks_.clear();
  stopIndex_ = -1;
  for (size_t i = 0; i < offsets.size(); ++i) {
    // The index reported is the entry's place in offsets. If kNotifyAtStop appears twice, the
    // later one wins.
    if (offsets[i] == kNotifyAtStop)
      stopIndex_ = static_cast<int32_t>(i);
    else
      marks_.push_back(Mark{offsets[i] / format_.blockAlign(), static_cast<int32_t>(i)});
  }
  // Marks crossed in one span fire in frame order, and marks on the same frame keep the caller's
  // order.
  std::stable_sort(marks_.begin(), marks_.end(), [](const Mark& a, const Mark& b) { return a.frame < b.frame; });
  return true;
}

// Lets deliver() wait for this buffer even before its thread has first called waitNotification().
void SoundBuffer::expectWaiter() {
  std::lock_guard<std::mutex> g(core_->lock);
  consumer_ = true;
}

bool SoundBuffer::waitNotification(uint32_t timeoutMs, Notification& out) {
  std::unique_lock<std::mutex> lk(core_->lock);
  consumer_ = true;
  consumerId_ = std::this_thread::get_id();
  // Coming back for more counts as finishing the previous notification.
  if (inFlight_) {
    inFlight_ = false;
    core_->handled.notify_all();
  }
  wake_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return cancelled_ || !queue_.empty(); });
  // False means a timeout or a cancellation, and out is left untouched.
  if (cancelled_ || queue_.empty()) return false;
  out = queue_.front();
  queue_.pop_front();
  inFlight_ = true;
  core_->handled.notify_all();
  return true;
}

void SoundBuffer::notificationDone() {
  std::lock_guard<std::mutex> g(core_->lock);
  inFlight_ = false;
  core_->handled.notify_all();
}

void SoundBuffer::cancelWaits() {
  std::lock_guard<std::mutex> g(core_->lock);
  // Later waits return false at once, and deliver() and stop() no longer wait for this buffer's
  // thread.
  cancelled_ = true;
  wake_.notify_all();
  core_->handled.notify_all();
}

long SoundBuffer::sharers() const { return memory_.use_count(); }

// ---------------------------------------------------------------------------------------------
// Devices

AudioDevice::AudioDevice(bool holdNotifications) : core_(std::make_shared<MixerCore>(holdNotifications)) {}

AudioDevice::~AudioDevice() = default;

std::shared_ptr<SoundBuffer> AudioDevice::createBuffer(const PcmFormat& format, uint32_t bytes, bool sticky) {
  // At least one whole frame is required, so the last frame, length - 1 in mixVoice, exists.
  if (!format.valid() || bytes == 0 || bytes > SoundBuffer::kMaxBytes || bytes % format.blockAlign() != 0)
    return nullptr;
  auto memory = std::make_shared<SoundBuffer::Memory>(bytes);
  std::shared_ptr<SoundBuffer> b(new SoundBuffer(core_, format, bytes, std::move(memory), sticky));
  std::lock_guard<std::mutex> g(core_->lock);
  core_->all_.push_back(b.get());
  return b;
}

std::shared_ptr<SoundBuffer> AudioDevice::duplicate(const SoundBuffer& o) {
  // Shared samples need one common lock, so a buffer of another device is refused. Volume, pan and
  // frequency are copied below; position, marks and playing state are not.
  if (o.core_ != core_) return nullptr;
  std::shared_ptr<SoundBuffer> b(new SoundBuffer(core_, o.format_, o.bytes_, o.memory_, o.sticky_));
  std::lock_guard<std::mutex> g(core_->lock);
  b->volume_ = o.volume_;
  b->pan_ = o.pan_;
  b->frequency_ = o.frequency_;
  b->updateGainsLocked();
  b->updateStepLocked();
  core_->all_.push_back(b.get());
  return b;
}

void AudioDevice::setFocused(bool focused) {
  std::lock_guard<std::mutex> g(core_->lock);
  // Takes effect at the next render, where buffers that are not sticky go silent but keep
  // advancing.
  core_->focused_ = focused;
}

bool AudioDevice::focused() const {
  std::lock_guard<std::mutex> g(core_->lock);
  return core_->focused_;
}

}  // namespace kiro
