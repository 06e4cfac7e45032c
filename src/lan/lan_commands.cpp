// The short LAN commands: they only touch the shared state and the connections' queues.
#include "lan/lan_commands.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "lan/lan_limits.hpp"
#include "lib/base64.hpp"

namespace lan {

namespace net = boost::asio;

// Decoding and the size check run before the peers lock is taken. A queue that does not take the
// frame and an unknown conn give the same answer.
lib::Outcome lan_send(LanState& state, std::uint64_t conn, const std::string& data) {
  auto frame = lib::base64_decode(data);
  if (!frame) return lib::Outcome::failure("Bad frame");
  if (frame->size() > kLargestFrame) return lib::Outcome::failure("Frame too large");
  const bool queued = state.peers.with([&](auto& peers) {
    auto it = peers.find(conn);
    return it != peers.end() && it->second.tx->push(OutMessage::binary(std::move(*frame))) == OutQueue::Push::queued;
  });
  if (!queued) return lib::Outcome::failure("Not connected");
  return lib::Outcome::success(nullptr);
}

// Once the flag is set, make_room in lan_host.cpp no longer displaces this connection for a
// newcomer. An unknown conn is not an error, since the connection may have gone meanwhile.
lib::Outcome lan_trust(LanState& state, std::uint64_t conn) {
  state.peers.with([&](auto& peers) {
    if (auto it = peers.find(conn); it != peers.end()) it->second.trusted->store(true);
  });
  return lib::Outcome::success(nullptr);
}

lib::Outcome lan_close(LanState& state, std::uint64_t conn) {
  state.peers.with([&](auto& peers) {
    auto it = peers.find(conn);
    if (it == peers.end()) return;
    // Queued before the erase, which drops the map's hold on the queue. The place is free at once,
    // and later sends to this conn answer Not connected.
    it->second.tx->push(OutMessage::close());
    peers.erase(it);
  });
  return lib::Outcome::success(nullptr);
}

// Returns without waiting for the listener to close; the next lan_start waits for that itself, for
// up to 200 pauses of 10 ms.
lib::Outcome lan_stop(LanState& state) {
  // Taking the slot also ends a start in progress: it finds the slot gone and does not take up hosting.
  auto hosting = state.hosting.with([](Hosting& h) { return std::exchange(h, Hosting{}); });
  // Empty when nothing was hosted or the start had not yet taken up hosting. It fires after the
  // slot has been emptied, outside the hosting call.
  if (hosting.stop) hosting.stop->fire();
  shut_down_without_waiting(std::move(hosting.mdns));
  state.peers.with([](auto& peers) {
    for (auto it = peers.begin(); it != peers.end();) {
      // Joined connections are not part of hosting, so they stay open.
      if (it->second.joined) {
        ++it;
        continue;
      }
      it->second.tx->push(OutMessage::close());
      it = peers.erase(it);
    }
  });
  return lib::Outcome::success(nullptr);
}

// Null stands for no usable address, whether no route exists or only loopback is found; the cause
// is not reported.
lib::Outcome lan_address() {
  try {
    net::io_context io;
    net::ip::udp::socket socket(io);
    boost::system::error_code ec;
    socket.open(net::ip::udp::v4(), ec);
    if (!ec) socket.bind({net::ip::address_v4::any(), 0}, ec);
    // Connecting a UDP socket sends nothing: it only picks the outgoing interface and address.
    if (!ec) socket.connect({net::ip::make_address_v4("192.168.0.1"), 9}, ec);
    if (ec) return lib::Outcome::success(nullptr);
    const auto local = socket.local_endpoint(ec);
    socket.close();
    if (ec || !local.address().is_v4()) return lib::Outcome::success(nullptr);
    const auto v4 = local.address().to_v4();
    if (v4.is_unspecified() || v4.to_bytes()[0] == 127) return lib::Outcome::success(nullptr);
    return lib::Outcome::success(v4.to_string());
  } catch (...) {
    return lib::Outcome::success(nullptr);
  }
}

}  // namespace lan
