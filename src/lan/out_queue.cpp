/*
 * Passes messages from any thread to one writer coroutine. push() stores under the mutex and wakes
 * the writer by cancelling a timer that otherwise never expires; next() then looks at the queue
 * again.
 */
#include "lan/out_queue.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace lan {

namespace net = boost::asio;

OutQueue::OutQueue(net::any_io_executor executor, std::size_t byte_limit, std::function<void()> on_overflow)
    : executor_(executor), timer_(executor), byte_limit_(byte_limit), on_overflow_(std::move(on_overflow)) {}

OutQueue::Push OutQueue::push(OutMessage message) {
  bool wake_writer = false;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return Push::closed;
    // With a limit of 100 and 60 bytes waiting, 40 more fit and 41 overflow. A close message is
    // exempt, so a full queue can still end in order.
    if (message.kind == OutMessage::Kind::binary && bytes_ + message.bytes.size() > byte_limit_) {
      closed_ = true;
      items_.clear();
      bytes_ = 0;
      wake_writer = waiting_;
      waiting_ = false;
      // Posted, not called, because the mutex is held and the caller may be on another thread.
      net::post(executor_, [self = shared_from_this()] { if (self->on_overflow_) self->on_overflow_(); });
      if (wake_writer) wake();
      return Push::overflow;
    }
    bytes_ += message.bytes.size();
    items_.push_back(std::move(message));
    wake_writer = waiting_;
    waiting_ = false;
  }
  if (wake_writer) wake();
  return Push::queued;
}

void OutQueue::wake() {
  net::post(executor_, [self = shared_from_this()] { self->timer_.cancel(); });
}

net::awaitable<std::optional<OutMessage>> OutQueue::next() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (!items_.empty()) {
        OutMessage m = std::move(items_.front());
        items_.pop_front();
        bytes_ -= m.bytes.size();
        co_return m;
      }
      if (closed_) co_return std::nullopt;
      // Set under the same lock as the empty check, so no push can slip between them unnoticed.
      waiting_ = true;
    }
    // The wake-up is posted to this executor, so it cannot run before this wait has begun.
    timer_.expires_at(net::steady_timer::time_point::max());
    co_await timer_.async_wait(net::as_tuple(net::use_awaitable));
  }
}

// Wakes nobody: the writer calls it itself, after its last next().
void OutQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  items_.clear();
  bytes_ = 0;
}

}  // namespace lan
