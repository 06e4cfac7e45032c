// The hub: lan_start, the server task with its accept loop, and the server handshake of each socket.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "lan/clock_alarm.hpp"
#include "lan/lan_commands.hpp"
#include "lan/lan_limits.hpp"
#include "lan/peer_session.hpp"

namespace lan {

namespace net = boost::asio;
namespace beast = boost::beast;
using net::ip::tcp;
using net::experimental::awaitable_operators::operator||;

namespace {

constexpr auto tuple_awaitable = net::as_tuple(net::use_awaitable);

// An accepted socket in its handshake, shared between its connection task and the drop call that a
// newcomer may make; both touch it on the socket's strand only.
struct Handshake {
  WebSocket* ws = nullptr;  // while the handshake runs
  bool dropped = false;
  bool over = false;
};

// Holds an accepted socket's place among the handshakes until its handshake has ended.
class HandshakeSlot {
 public:
  HandshakeSlot(LanState& state, std::uint64_t seq) : state_(&state), seq_(seq) {}
  HandshakeSlot(HandshakeSlot&& other) noexcept : state_(std::exchange(other.state_, nullptr)), seq_(other.seq_) {}
  ~HandshakeSlot() { release(); }
  void release() {
    if (auto* state = std::exchange(state_, nullptr)) state->handshakes.with([&](auto& h) { h.erase(seq_); });
  }

 private:
  LanState* state_;
  std::uint64_t seq_;
};

// accepted: when the socket was accepted, on the sessions' clock; its handshake ends kHandshakeTimeout later.
net::awaitable<void> handle_connection(tcp::socket socket, std::shared_ptr<LanState> state, LanEmitter emitter,
                                       std::shared_ptr<Handshake> handshake, HandshakeSlot slot,
                                       Clock::time_point accepted) {
  if (handshake->dropped) co_return;
  boost::system::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  WebSocket ws(std::move(socket), state->clock);
  configure_websocket(ws);
  handshake->ws = &ws;
  auto limit = ClockAlarm::make(ws.get_executor(), state->clock);
  limit->set(accepted + kHandshakeTimeout, [&ws] { beast::get_lowest_layer(ws).close(); });
  auto [ec] = co_await ws.async_accept(tuple_awaitable);
  limit->cancel();
  handshake->over = true;
  handshake->ws = nullptr;
  slot.release();
  if (ec) co_return;  // a failed, slow or dropped handshake: the socket goes, nothing is reported
  const std::uint64_t id = state->next_id.fetch_add(1) + 1;
  co_await run_peer(std::move(ws), std::move(state), std::move(emitter), id, false);
}

// Whether a newcomer may be registered: below the limit, or in the place of the oldest hosted connection
// that is still untrusted after the pairing grace, which is unregistered as lan_close does. A connection
// in its grace is never displaced, so a flood of newcomers cannot cut off a device that is pairing.
bool make_room(LanState& state) {
  const auto now = state.clock->now();
  return state.peers.with([&](auto& peers) {
    if (peers.size() < kRegisteredLimit) return true;
    for (auto it = peers.begin(); it != peers.end(); ++it) {
      const Peer& peer = it->second;
      if (peer.joined || peer.trusted->load() || now - peer.registered < kPairingGrace) continue;
      peer.tx->push(OutMessage::close());
      peers.erase(it);
      return true;
    }
    return false;
  });
}

// Gives the accepted socket a place among the handshakes; when they are all taken, the oldest one gives
// way, so sockets that never finish cannot keep newcomers out.
std::shared_ptr<Handshake> take_handshake_place(LanState& state, const net::any_io_executor& executor,
                                                std::uint64_t seq) {
  auto handshake = std::make_shared<Handshake>();
  auto drop = [executor, weak = std::weak_ptr<Handshake>(handshake)] {
    net::post(executor, [weak] {
      auto h = weak.lock();
      if (!h || h->over) return;
      h->dropped = true;
      if (h->ws) beast::get_lowest_layer(*h->ws).close();
    });
  };
  std::function<void()> oldest;
  state.handshakes.with([&](auto& h) {
    if (h.size() >= kHandshakingLimit) {
      oldest = std::move(h.begin()->second);
      h.erase(h.begin());
    }
    h.emplace(seq, std::move(drop));
  });
  if (oldest) oldest();
  return handshake;
}

net::awaitable<void> accept_loop(net::io_context& io, tcp::acceptor& acceptor, std::shared_ptr<LanState> state,
                                 LanEmitter emitter) {
  net::steady_timer pause(acceptor.get_executor());
  for (;;) {
    auto [ec, socket] = co_await acceptor.async_accept(net::make_strand(io), tuple_awaitable);
    if ((co_await net::this_coro::cancellation_state).cancelled() != net::cancellation_type::none) co_return;
    if (ec) {
      // Out of descriptors, say: pause instead of spinning.
      pause.expires_after(kAcceptErrorPause);
      co_await pause.async_wait(tuple_awaitable);
      if ((co_await net::this_coro::cancellation_state).cancelled() != net::cancellation_type::none) co_return;
      continue;
    }
    if (!make_room(*state)) {
      boost::system::error_code ignored;
      socket.close(ignored);
      continue;
    }
    const auto accepted = state->clock->now();
    auto executor = socket.get_executor();
    const std::uint64_t seq = state->next_handshake.fetch_add(1);
    auto handshake = take_handshake_place(*state, executor, seq);
    net::co_spawn(executor,
                  handle_connection(std::move(socket), state, emitter, std::move(handshake), HandshakeSlot(*state, seq),
                                    accepted),
                  net::detached);
  }
}

net::awaitable<void> serve(net::io_context& io, tcp::acceptor acceptor, StopReceiver stop,
                           std::shared_ptr<LanState> state, LanEmitter emitter) {
  co_await (stop.wait() || accept_loop(io, acceptor, state, emitter));
  boost::system::error_code ignored;
  acceptor.close(ignored);
  state->live_servers.fetch_sub(1);
}

// A listener of the previous hosting may still be closing: give it a moment to let go of the port.
net::awaitable<void> wait_for_ended_servers(LanState& state) {
  net::steady_timer timer(co_await net::this_coro::executor);
  for (int i = 0; i < 200 && state.live_servers.load() > 0; ++i) {
    timer.expires_after(std::chrono::milliseconds(10));
    co_await timer.async_wait(tuple_awaitable);
  }
}

}  // namespace

net::awaitable<lib::Outcome> lan_start(std::shared_ptr<LanState> state, const shell::AppHandle& app,
                                       std::uint16_t port) {
  const std::uint64_t start = state->next_start.fetch_add(1) + 1;
  const bool taken = state->hosting.with([&](Hosting& h) {
    if (h.held()) return false;
    h.start = start;
    return true;
  });
  if (!taken) co_return lib::Outcome::failure("On-set sync is already running");
  // Frees the slot unless a lan_stop has already taken it.
  auto give_up = [&](std::string sentence) {
    state->hosting.with([&](Hosting& h) {
      if (h.start == start) h = Hosting{};
    });
    return lib::Outcome::failure(std::move(sentence));
  };
  co_await wait_for_ended_servers(*state);

  auto strand = net::make_strand(*app.io);
  tcp::acceptor acceptor(strand);
  boost::system::error_code ec;
  const tcp::endpoint endpoint(net::ip::address_v4::any(), port);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(128, ec);
  if (ec) co_return give_up("Could not open the network port");
  const auto local = acceptor.local_endpoint(ec);
  if (ec || !(local.address().is_v4() || local.address().is_v6())) co_return give_up("No local address");

  if (state->while_starting) co_await state->while_starting();

  // Takes up hosting, unless a lan_stop came meanwhile; the stop then ends this start.
  StopReceiver stop(strand);
  const bool hosting = state->hosting.with([&](Hosting& h) {
    if (h.start != start) return false;
    h.stop.emplace(stop);
    return true;
  });
  if (!hosting) co_return lib::Outcome::failure("On-set sync was stopped before it could start");

  ServiceDescription service;
  service.type = "_quillary._tcp.local.";
  service.instance = app.context ? app.context->identity.product_name : "Framewick Studio";
  service.host = "quillary-host.local.";
  service.port = local.port();
  service.txt = {"v=1"};
  if (state->make_responder) {
    if (auto responder = state->make_responder(service)) {
      // A lan_stop since hosting began has fired the stop signal already: the advertisement goes too.
      state->hosting.with([&](Hosting& h) {
        if (h.start == start) std::swap(h.mdns, responder);
      });
      shut_down_without_waiting(std::move(responder));
    }
  }

  LanEmitter emitter{app.events, "lan"};
  state->live_servers.fetch_add(1);
  net::co_spawn(strand, serve(*app.io, std::move(acceptor), std::move(stop), state, std::move(emitter)), net::detached);
  co_return lib::Outcome::success(local.port());
}

}  // namespace lan
