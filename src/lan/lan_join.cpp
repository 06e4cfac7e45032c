// The joiner: one outgoing WebSocket connection to another Mac's hub, trusted from the start.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "lan/clock_alarm.hpp"
#include "lan/join_address.hpp"
#include "lan/lan_commands.hpp"
#include "lan/lan_limits.hpp"
#include "lan/peer_session.hpp"

namespace lan {

namespace net = boost::asio;
namespace beast = boost::beast;
using net::ip::tcp;

namespace {

constexpr auto tuple_awaitable = net::as_tuple(net::use_awaitable);

// On the connection's strand: connect and shake hands, then start the session; answers the id.
net::awaitable<lib::Outcome> join(tcp::endpoint endpoint, std::shared_ptr<LanState> state, LanEmitter emitter) {
  WebSocket ws(co_await net::this_coro::executor, state->clock);
  auto& tcp_stream = beast::get_lowest_layer(ws);
  // The connect and then the upgrade each have their limit on the sessions' clock, so a silent hub
  // cannot hold us.
  auto limit = ClockAlarm::make(ws.get_executor(), state->clock);
  auto bound = [&](Clock::duration d) {
    limit->set(state->clock->now() + d, [&tcp_stream] { tcp_stream.close(); });
    state->join_deadlines.fetch_add(1);
  };
  bound(kConnectTimeout);
  auto [connect_error] = co_await tcp_stream.async_connect(endpoint, tuple_awaitable);
  limit->cancel();
  if (connect_error) co_return lib::Outcome::failure("Couldn't reach your co-writer's computer");
  boost::system::error_code ignored;
  tcp_stream.socket().set_option(tcp::no_delay(true), ignored);

  configure_websocket(ws);
  const std::string host = endpoint.address().is_v6()
                               ? "[" + endpoint.address().to_string() + "]:" + std::to_string(endpoint.port())
                               : endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
  bound(kHandshakeTimeout);
  auto [handshake_error] = co_await ws.async_handshake(host, "/", tuple_awaitable);
  limit->cancel();
  if (handshake_error) co_return lib::Outcome::failure("Your co-writer's computer didn't answer");

  const std::uint64_t id = state->next_id.fetch_add(1) + 1;
  auto executor = ws.get_executor();
  net::co_spawn(executor, run_peer(std::move(ws), std::move(state), std::move(emitter), id, true), net::detached);
  co_return lib::Outcome::success(id);
}

}  // namespace

net::awaitable<lib::Outcome> lan_join(std::shared_ptr<LanState> state, const shell::AppHandle& app, std::string host) {
  const auto endpoint = local_join_endpoint(host);
  if (!endpoint) co_return lib::Outcome::failure("That address isn't on the local network");
  LanEmitter emitter{app.events, "join"};
  co_return co_await net::co_spawn(net::make_strand(*app.io), join(*endpoint, std::move(state), std::move(emitter)),
                                   net::use_awaitable);
}

}  // namespace lan
