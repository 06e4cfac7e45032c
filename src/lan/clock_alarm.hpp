// A call made once the sessions' clock reaches a time, on one executor. It sleeps at most the clock's
// tick at a time, so a clock that jumps is noticed.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "lan/lan_clock.hpp"

namespace lan {

class ClockAlarm : public std::enable_shared_from_this<ClockAlarm> {
 public:
  static std::shared_ptr<ClockAlarm> make(boost::asio::any_io_executor executor, std::shared_ptr<const Clock> clock) {
    return std::shared_ptr<ClockAlarm>(new ClockAlarm(std::move(executor), std::move(clock)));
  }

  // Replaces any call set before.
  void set(Clock::time_point at, std::function<void()> fire) {
    at_ = at;
    fire_ = std::move(fire);
    ++round_;
    wait();
  }
  void cancel() {
    ++round_;
    fire_ = nullptr;
    timer_.cancel();
  }

 private:
  ClockAlarm(boost::asio::any_io_executor executor, std::shared_ptr<const Clock> clock)
      : clock_(std::move(clock)), timer_(std::move(executor)) {}

  void wait() {
    const auto left = std::max(at_ - clock_->now(), Clock::duration::zero());
    timer_.expires_after(
        std::chrono::duration_cast<boost::asio::steady_timer::duration>(std::min(left, clock_->tick())));
    timer_.async_wait([weak = weak_from_this(), round = round_](boost::system::error_code ec) {
      auto self = weak.lock();
      if (!self || ec || self->round_ != round) return;
      if (self->clock_->now() < self->at_) return self->wait();
      if (auto fire = std::exchange(self->fire_, nullptr)) fire();
    });
  }

  const std::shared_ptr<const Clock> clock_;
  boost::asio::steady_timer timer_;
  Clock::time_point at_{};
  std::function<void()> fire_;
  std::uint64_t round_ = 0;
};

}  // namespace lan
