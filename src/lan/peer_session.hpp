// One registered connection's session, for both roles: registration, the limits and deadlines on what
// it receives, its writer, and exactly one close event at its end.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <cstdint>
#include <memory>

#include "lan/lan_events.hpp"
#include "lan/lan_state.hpp"

namespace lan {

// The connection's TCP stream. Its teardown after a closing handshake (or after the WebSocket layer has
// failed the connection) shuts the socket at once instead of reading until the other side goes, so a
// hostile peer cannot keep a failed session waiting.
class LanStream : public boost::beast::tcp_stream {
 public:
  using boost::beast::tcp_stream::tcp_stream;
};

void teardown(boost::beast::role_type, LanStream& stream, boost::system::error_code& ec);

template <class TeardownHandler>
void async_teardown(boost::beast::role_type role, LanStream& stream, TeardownHandler&& handler) {
  boost::system::error_code ec;
  teardown(role, stream, ec);
  boost::asio::post(stream.get_executor(), [h = std::forward<TeardownHandler>(handler), ec]() mutable { h(ec); });
}

using WebSocket = boost::beast::websocket::stream<LanStream>;

// The settings both roles share: message and frame limits, write buffer, one frame per message, the
// handshake limit (which also bounds the closing handshake), no idle close and no pings of its own.
void configure_websocket(WebSocket& ws);

// Runs on the WebSocket's strand until the session has ended and its close event is out.
boost::asio::awaitable<void> run_peer(WebSocket ws, std::shared_ptr<LanState> state, LanEmitter emitter,
                                      std::uint64_t id, bool initially_trusted);

}  // namespace lan
