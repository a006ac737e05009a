// The one thread that touches the emulated module. It runs the session's
// start, then a frame every period and a look at the module's file every
// watch interval, and between them the work requests hand it, one at a time,
// so access to the module is serialised. Work queued when it stops still
// runs, so no caller waits forever.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace gb::view {

class GaugeThread {
 public:
  using Clock = std::chrono::steady_clock;
  struct Hooks {
    std::function<void()> start;  // once, before anything else
    std::function<void()> tick;   // every frame period
    std::function<void()> watch;  // every watch interval
  };

  // The thread starts at once.
  GaugeThread(Clock::duration framePeriod, Clock::duration watchInterval, Hooks hooks);
  // Runs what is queued, then stops the thread.
  ~GaugeThread();
  GaugeThread(const GaugeThread&) = delete;
  GaugeThread& operator=(const GaugeThread&) = delete;

  // Runs `work` on the thread and waits for its result; throws
  // std::runtime_error once the thread is stopping.
  template <class F>
  auto call(F work) -> decltype(work()) {
    using R = decltype(work());
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
    std::future<R> result = task->get_future();
    post([task] { (*task)(); });
    return result.get();
  }

 private:
  void post(std::function<void()> job);
  void main();

  Clock::duration framePeriod_;
  Clock::duration watchInterval_;
  Hooks hooks_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace gb::view
