// One registered connection's session, for both roles: registration, the limits and deadlines on what
// it receives, its writer, and exactly one close event at its end.
#pragma once

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <cstdint>
#include <memory>

#include "lan/clock_alarm.hpp"
#include "lan/lan_clock.hpp"
#include "lan/lan_events.hpp"
#include "lan/lan_state.hpp"

namespace lan {

// The connection's TCP stream. Every socket write on it is bounded, the WebSocket layer's own pongs and
// close frame included: one that has not finished kWriteTimeout after it began (on the sessions' clock)
// shuts the socket, so a peer that never reads cannot hold the connection. Its teardown after a closing
// handshake (or after the WebSocket layer has failed the connection) shuts the socket at once instead of
// reading until the other side goes, so a hostile peer cannot keep a failed session waiting.
class LanStream : public boost::beast::tcp_stream {
 public:
  // from: a socket or an executor, as for the TCP stream.
  template <class From>
  LanStream(From&& from, std::shared_ptr<const Clock> clock)
      : boost::beast::tcp_stream(std::forward<From>(from)),
        watch_(std::make_shared<WriteWatch>(this, std::move(clock), get_executor())) {}
  ~LanStream() { watch_->stop(); }
  LanStream(const LanStream&) = delete;
  LanStream& operator=(const LanStream&) = delete;

  template <class ConstBufferSequence, class WriteToken>
  auto async_write_some(const ConstBufferSequence& buffers, WriteToken&& token) {
    return boost::asio::async_compose<WriteToken, void(boost::system::error_code, std::size_t)>(
        BoundedWrite<ConstBufferSequence>{this, buffers}, token, *this);
  }

 private:
  // Times the write in flight on the stream's executor; outlives the stream while its alarm waits.
  struct WriteWatch : std::enable_shared_from_this<WriteWatch> {
    WriteWatch(LanStream* s, std::shared_ptr<const Clock> c, const executor_type& e)
        : stream(s), clock(c), alarm(ClockAlarm::make(e, std::move(c))) {}
    void began();
    void ended();
    void stop();

    LanStream* stream;
    const std::shared_ptr<const Clock> clock;
    const std::shared_ptr<ClockAlarm> alarm;
  };

  template <class ConstBufferSequence>
  struct BoundedWrite {
    LanStream* stream;
    ConstBufferSequence buffers;
    bool started = false;

    template <class Self>
    void operator()(Self& self, boost::system::error_code ec = {}, std::size_t written = 0) {
      if (!std::exchange(started, true)) {
        stream->watch_->began();
        stream->boost::beast::tcp_stream::async_write_some(buffers, std::move(self));
        return;
      }
      stream->watch_->ended();
      self.complete(ec, written);
    }
  };

  std::shared_ptr<WriteWatch> watch_;
};

void teardown(boost::beast::role_type, LanStream& stream, boost::system::error_code& ec);

template <class TeardownHandler>
void async_teardown(boost::beast::role_type role, LanStream& stream, TeardownHandler&& handler) {
  boost::system::error_code ec;
  teardown(role, stream, ec);
  boost::asio::post(stream.get_executor(), [h = std::forward<TeardownHandler>(handler), ec]() mutable { h(ec); });
}

using WebSocket = boost::beast::websocket::stream<LanStream>;

// The settings both roles share: message and frame limits, write buffer, one frame per message, no
// timeouts of the WebSocket layer's own (the handshakes are bounded by their callers) and no pings.
void configure_websocket(WebSocket& ws);

// Runs on the WebSocket's strand until the session has ended and its close event is out.
boost::asio::awaitable<void> run_peer(WebSocket ws, std::shared_ptr<LanState> state, LanEmitter emitter,
                                      std::uint64_t id, bool initially_trusted);

}  // namespace lan
