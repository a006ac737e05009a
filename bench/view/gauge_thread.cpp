/*
 * One worker thread runs the start hook, then sleeps on the condition variable until the next tick
 * or watch deadline, or until work is posted. Queued jobs run with the mutex released, so post
 * never waits for a job to finish; the hooks also run unlocked. The destructor sets stopping_
 * under the lock, wakes the thread and joins it.
 */
#include "view/gauge_thread.h"

#include <stdexcept>

namespace gb::view {

GaugeThread::GaugeThread(Clock::duration framePeriod, Clock::duration watchInterval, Hooks hooks)
    : framePeriod_(framePeriod), watchInterval_(watchInterval), hooks_(std::move(hooks)) {
  thread_ = std::thread([this] { main(); });
}

GaugeThread::~GaugeThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void GaugeThread::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    // Once stopping, nothing more is queued, so call throws instead of waiting on a future no job
    // would fulfil.
    if (stopping_) throw std::runtime_error("the viewer is shutting down");
    work_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void GaugeThread::main() {
  hooks_.start();
  auto nextTick = Clock::now() + framePeriod_;
  auto nextWatch = Clock::now() + watchInterval_;
  std::unique_lock lock(mutex_);
  for (;;) {
    // Wakes early for work or stopping; otherwise at whichever deadline comes first.
    wake_.wait_until(lock, std::min(nextTick, nextWatch), [&] { return stopping_ || !work_.empty(); });
    // Work left in the queue runs even when stopping, so no caller waits forever.
    while (!work_.empty()) {
      std::function<void()> job = std::move(work_.front());
      work_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
    if (stopping_) break;
    const auto now = Clock::now();
    lock.unlock();
    if (now >= nextTick) {
      hooks_.tick();
      nextTick += framePeriod_;
      // With a period of about 56 ms and a tick that took 200 ms, the next tick comes 56 ms after
      // now instead of several in a row.
      if (nextTick < now) nextTick = now + framePeriod_;  // fell behind: skip, do not race to catch up
    }
    if (now >= nextWatch) {
      hooks_.watch();
      // Measured from now, so a late watch delays the following one rather than firing twice.
      nextWatch = now + watchInterval_;
    }
    lock.lock();
  }
}

}  // namespace gb::view
