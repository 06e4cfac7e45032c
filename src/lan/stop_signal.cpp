/*
 * Parks one coroutine on a timer set never to expire; a sender on whatever thread posts the flag
 * and the cancel to that coroutine's executor.
 */
#include "lan/stop_signal.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace lan {

namespace net = boost::asio;

StopReceiver::StopReceiver(net::any_io_executor executor) : state_(std::make_shared<State>(executor)) {}

net::awaitable<void> StopReceiver::wait() {
  // Only the flag ends the wait; firing beforehand returns at once.
  while (!state_->fired) {
    state_->timer.expires_at(net::steady_timer::time_point::max());
    co_await state_->timer.async_wait(net::as_tuple(net::use_awaitable));
  }
}

void StopSender::fire() {
  if (!state_) return;
  auto state = std::move(state_);
  auto executor = state->executor;
  net::post(executor, [state] {
    state->fired = true;
    state->timer.cancel();
  });
}

}  // namespace lan
