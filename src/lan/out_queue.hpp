// The outgoing messages of one connection: filled by any thread, drained by the connection's writer
// one message at a time. Closed once the writer has ended, so senders learn it at once.
#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace lan {

struct OutMessage {
  enum class Kind { binary, close };
  Kind kind = Kind::binary;
  std::string bytes;

  static OutMessage binary(std::string b) { return {Kind::binary, std::move(b)}; }
  static OutMessage close() { return {Kind::close, {}}; }
};

class OutQueue : public std::enable_shared_from_this<OutQueue> {
 public:
  enum class Push { queued, closed, overflow };

  // executor: the writer's; byte_limit: the most bytes that may wait; on_overflow runs on the executor
  // when a push would pass the limit (the queue is then closed and emptied).
  OutQueue(boost::asio::any_io_executor executor, std::size_t byte_limit, std::function<void()> on_overflow);

  Push push(OutMessage message);
  // Writer side, on the executor: the next message, or nothing once the queue is closed and empty.
  boost::asio::awaitable<std::optional<OutMessage>> next();
  // The writer has ended: later pushes answer closed; what still waits is dropped.
  void close();

 private:
  void wake();

  boost::asio::any_io_executor executor_;
  boost::asio::steady_timer timer_;
  const std::size_t byte_limit_;
  std::function<void()> on_overflow_;

  std::mutex mutex_;
  std::deque<OutMessage> items_;
  std::size_t bytes_ = 0;
  bool closed_ = false;
  bool waiting_ = false;
};

}  // namespace lan
