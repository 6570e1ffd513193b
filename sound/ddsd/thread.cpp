// The stream buffer's notification thread: refills strictly alternate, beginning with the
// second half, and each one is for the half that the play cursor has just left.
#include "sound/ddsd.h"

namespace kiro {

TDDSDNotifyThread::TDDSDNotifyThread(TDDSDGenWave* wave) : Wave(wave), buffer_(wave->Buffer) {
  buffer_->expectWaiter();
  thread_ = std::thread([this] { Execute(); });
}

TDDSDNotifyThread::~TDDSDNotifyThread() {
  Terminate();
  if (thread_.joinable()) thread_.join();
}

void TDDSDNotifyThread::Terminate() {
  terminated_ = true;
  if (buffer_) buffer_->cancelWaits();
}

void TDDSDNotifyThread::Execute() {
  SoundBuffer::Notification n;
  while (!terminated_) {
    if (!buffer_->waitNotification(100, n)) continue;
    uint32_t play = 0, write = 0;
    try {
      if (n.index == 0) {
        // A start from the top begins the alternation anew, whatever the last track left.
        if (n.started) expectingStart_ = true;
        buffer_->cursors(play, write);
        if (write <= Wave->HalfSize && expectingStart_) {
          SecondHalf = true;
          Wave->DoNotify();
          expectingStart_ = false;
        }
      } else if (n.index == 1) {
        buffer_->cursors(play, write);
        if (write >= Wave->HalfSize && !expectingStart_) {
          SecondHalf = false;
          Wave->DoNotify();
          expectingStart_ = true;
        }
      }
    } catch (...) {
      // Nothing may leave the thread; the refill reports its own failures.
    }
    buffer_->notificationDone();
  }
}

}  // namespace kiro
