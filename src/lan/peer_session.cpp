#include "lan/peer_session.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "lan/lan_limits.hpp"

namespace lan {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using net::experimental::awaitable_operators::operator&&;

void LanStream::WriteWatch::began() {
  alarm->set(clock->now() + kWriteTimeout, [weak = weak_from_this()] {
    if (auto self = weak.lock(); self && self->stream) self->stream->close();
  });
}

void LanStream::WriteWatch::ended() { alarm->cancel(); }

void LanStream::WriteWatch::stop() {
  stream = nullptr;
  ended();
}

void teardown(beast::role_type, LanStream& stream, boost::system::error_code& ec) {
  ec = {};
  boost::system::error_code ignored;
  stream.socket().shutdown(net::ip::tcp::socket::shutdown_both, ignored);
  stream.close();
}

void configure_websocket(WebSocket& ws) {
  websocket::stream_base::timeout timeouts;
  // The opening handshake is bounded on the sessions' clock by whoever starts it, the closing one by the
  // session's end bound.
  timeouts.handshake_timeout = websocket::stream_base::none();
  timeouts.idle_timeout = websocket::stream_base::none();
  timeouts.keep_alive_pings = false;
  ws.set_option(timeouts);
  ws.read_message_max(kLargestFrame);
  ws.write_buffer_bytes(kWriteBufferBytes);
  ws.auto_fragment(false);
  ws.binary(true);
}

namespace {

constexpr auto tuple_awaitable = net::as_tuple(net::use_awaitable);

struct Session : std::enable_shared_from_this<Session> {
  Session(WebSocket s, std::shared_ptr<LanState> st, LanEmitter e, std::uint64_t i, bool trusted_at_start)
      : ws(std::move(s)),
        state(std::move(st)),
        clock(*state->clock),
        emitter(std::move(e)),
        id(i),
        trusted(std::make_shared<std::atomic<bool>>(trusted_at_start)),
        watch_timer(ws.get_executor()),
        end_timer(ws.get_executor()) {}

  WebSocket ws;
  std::shared_ptr<LanState> state;
  const Clock& clock;
  LanEmitter emitter;
  const std::uint64_t id;
  std::shared_ptr<std::atomic<bool>> trusted;
  std::shared_ptr<OutQueue> queue;

  Clock::time_point start{}, window_start{}, deadline{};
  unsigned count = 0;
  bool ending = false;    // the session has begun its end: nothing more is reported
  bool finished = false;  // the read side is done
  net::steady_timer watch_timer;
  net::steady_timer end_timer;
  bool end_timer_armed = false;

  // Once the end has begun, the closing handshake gets the handshake's limit; after it the socket is
  // shut, whatever the other side does, so the close event always comes.
  void bound_the_end() {
    if (end_timer_armed) return;
    end_timer_armed = true;
    end_timer.expires_after(kHandshakeTimeout);
    end_timer.async_wait([w = weak_from_this()](boost::system::error_code ec) {
      if (auto s = w.lock(); s && !ec) beast::get_lowest_layer(s->ws).close();
    });
  }

  // Re-arms the deadline; the trusted flag is read here only.
  void arm() { deadline = trusted->load() ? clock.now() + kIdleLimit : start + kTrustDeadline; }

  // Counts a received message in the rate window; false once the window holds too many.
  bool count_message() {
    const auto now = clock.now();
    if (now - window_start >= kRateWindow) {
      window_start = now;
      count = 1;
    } else {
      ++count;
    }
    return count <= kRateLimit;
  }

  // The first half of the end: unregister, and queue a Close when the entry was still there.
  void begin_end() {
    if (ending) return;
    ending = true;
    bound_the_end();
    state->peers.with([&](auto& peers) {
      auto it = peers.find(id);
      if (it == peers.end()) return;
      it->second.tx->push(OutMessage::close());
      peers.erase(it);
    });
  }
};

// Reads one message in pieces, so that no more than its limit (read from the trusted flag as the bytes
// come in) plus one piece is ever buffered. Answers false when the session must end.
net::awaitable<bool> read_message(Session& s, beast::flat_buffer& buffer) {
  constexpr std::size_t kPiece = 65536;
  buffer.clear();
  do {
    const std::size_t limit = s.trusted->load() ? kLargestFrame : kUntrustedFrame;
    const std::size_t room = limit - std::min(limit, buffer.size());
    auto [ec, size] = co_await s.ws.async_read_some(buffer, std::min(kPiece, room + 1), tuple_awaitable);
    if (ec || s.ending) co_return false;
    if (!s.ws.got_binary()) co_return false;  // a text message ends the session at once
    if (buffer.size() > (s.trusted->load() ? kLargestFrame : kUntrustedFrame)) co_return false;
  } while (!s.ws.is_message_done());
  co_return true;
}

net::awaitable<void> read_loop(std::shared_ptr<Session> s) {
  beast::flat_buffer buffer;
  for (;;) {
    if (!co_await read_message(*s, buffer)) break;
    // Re-armed before the frame is handed on, so whoever sees the frame sees the new deadline.
    s->arm();
    if (!s->count_message()) break;
    const auto bytes = buffer.cdata();
    emit_lan_event(s->emitter, {LanEvent::Kind::frame, s->id,
                                std::string_view(static_cast<const char*>(bytes.data()), bytes.size())});
  }
  s->begin_end();
  s->finished = true;
  s->watch_timer.cancel();
}

// Ends the session when its deadline passes; woken by nothing else, since deadlines only move later.
net::awaitable<void> watchdog(std::shared_ptr<Session> s) {
  while (!s->finished) {
    const auto now = s->clock.now();
    if (now >= s->deadline) {
      s->begin_end();
      co_return;
    }
    const auto wait = std::min<Clock::duration>(s->deadline - now, s->clock.tick());
    s->watch_timer.expires_after(std::chrono::duration_cast<net::steady_timer::duration>(wait));
    co_await s->watch_timer.async_wait(tuple_awaitable);
  }
}

// Writes the queued messages one at a time; the stream bounds each write, so a peer that stops reading
// is cut off instead of holding the session's end forever.
net::awaitable<void> peer_writer(std::shared_ptr<Session> s) {
  for (;;) {
    auto message = co_await s->queue->next();
    if (!message) break;
    if (message->kind == OutMessage::Kind::close) {
      s->bound_the_end();
      co_await s->ws.async_close(websocket::close_reason(), tuple_awaitable);
      break;
    }
    auto [ec, written] = co_await s->ws.async_write(net::buffer(message->bytes), tuple_awaitable);
    if (ec) break;
  }
  s->queue->close();
}

}  // namespace

net::awaitable<void> run_peer(WebSocket ws, std::shared_ptr<LanState> state, LanEmitter emitter, std::uint64_t id,
                              bool initially_trusted) {
  auto s = std::make_shared<Session>(std::move(ws), std::move(state), std::move(emitter), id, initially_trusted);
  s->queue = std::make_shared<OutQueue>(s->ws.get_executor(), kQueuedBytesLimit, [w = std::weak_ptr<Session>(s)] {
    if (auto s = w.lock()) beast::get_lowest_layer(s->ws).close();
  });
  const auto registered = s->clock.now();
  s->state->peers.with([&](auto& peers) { peers[id] = Peer{s->queue, s->trusted, initially_trusted, registered}; });
  emit_lan_event(s->emitter, {LanEvent::Kind::open, id, {}});

  s->start = s->window_start = registered;
  s->count = 0;
  s->arm();
  // Pings and pongs are messages too: they re-arm the deadline and count toward the window, and one past
  // its limit ends the session as a binary message does (the WebSocket layer still answers that ping).
  s->ws.control_callback([raw = s.get()](websocket::frame_type kind, beast::string_view) {
    if (kind == websocket::frame_type::close || raw->ending) return;
    raw->arm();
    if (!raw->count_message()) raw->begin_end();
  });

  co_await (read_loop(s) && peer_writer(s) && watchdog(s));
  s->end_timer.cancel();
  s->ws.control_callback();
  emit_lan_event(s->emitter, {LanEvent::Kind::close, id, {}});
}

}  // namespace lan
