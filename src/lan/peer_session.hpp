// One registered connection's session, for both roles: registration, the limits and deadlines on what
// it receives, its writer, and exactly one close event at its end.
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <cstdint>
#include <memory>

#include "lan/lan_events.hpp"
#include "lan/lan_state.hpp"

namespace lan {

using WebSocket = boost::beast::websocket::stream<boost::beast::tcp_stream>;

// The settings both roles share: message and frame limits, write buffer, one frame per message, the
// handshake limit (which also bounds the closing handshake), no idle close and no pings of its own.
void configure_websocket(WebSocket& ws);

// Runs on the WebSocket's strand until the session has ended and its close event is out.
boost::asio::awaitable<void> run_peer(WebSocket ws, std::shared_ptr<LanState> state, LanEmitter emitter,
                                      std::uint64_t id, bool initially_trusted);

}  // namespace lan
