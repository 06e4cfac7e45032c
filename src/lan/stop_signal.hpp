// A one-shot stop signal: the sender fires it (or fires it by being dropped); one task waits for it.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>

namespace lan {

class StopReceiver {
 public:
  // executor: the strand the waiting task runs on.
  explicit StopReceiver(boost::asio::any_io_executor executor);
  // On the executor: returns once the signal has fired.
  boost::asio::awaitable<void> wait();

 private:
  friend class StopSender;
  struct State {
    explicit State(boost::asio::any_io_executor e) : executor(e), timer(e) {}
    boost::asio::any_io_executor executor;
    boost::asio::steady_timer timer;
    bool fired = false;
  };
  std::shared_ptr<State> state_;
};

class StopSender {
 public:
  explicit StopSender(const StopReceiver& receiver) : state_(receiver.state_) {}
  StopSender(StopSender&&) = default;
  StopSender& operator=(StopSender&& other) noexcept {
    if (this != &other) {
      fire();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~StopSender() { fire(); }
  // Any thread; only the first call does anything.
  void fire();

 private:
  std::shared_ptr<StopReceiver::State> state_;
};

}  // namespace lan
