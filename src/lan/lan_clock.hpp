// The clock of the relay's sessions: the handshake, connect, write and trust limits, the idle limit and
// the rate window read it.
#pragma once

#include <atomic>
#include <chrono>

namespace lan {

class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  using duration = std::chrono::steady_clock::duration;

  virtual ~Clock() = default;
  virtual time_point now() const { return std::chrono::steady_clock::now(); }
  // The longest single sleep of a waiter; a clock that can jump answers a short one so waiters notice.
  virtual duration tick() const { return duration::max(); }
};

// A clock that runs with real time and can be moved forward at once.
class ManualClock : public Clock {
 public:
  time_point now() const override {
    return std::chrono::steady_clock::now() + duration(offset_.load(std::memory_order_relaxed));
  }
  duration tick() const override { return std::chrono::milliseconds(10); }
  void advance(duration d) { offset_.fetch_add(d.count(), std::memory_order_relaxed); }

 private:
  std::atomic<duration::rep> offset_{0};
};

}  // namespace lan
