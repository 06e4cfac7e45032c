// A phone on loopback for the host benchmarks: a plain WebSocket client of the LAN hub.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdint>
#include <string>

namespace bench {

inline std::uint64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct Phone {
  boost::asio::io_context io;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws{io};
  bool connect(std::uint16_t port) {
    boost::system::error_code ec;
    ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
    if (!ec) {
      ws.next_layer().set_option(boost::asio::ip::tcp::no_delay(true));
      ws.read_message_max(64u << 20);
      ws.auto_fragment(false);
      ws.binary(true);
      ws.handshake("127.0.0.1:" + std::to_string(port), "/", ec);
    }
    return !ec;
  }
  bool send(const std::string& bytes) {
    boost::system::error_code ec;
    ws.write(boost::asio::buffer(bytes), ec);
    return !ec;
  }
  // The next frame's first eight bytes as a little-endian number (a send time in microseconds) and its
  // size; nothing when the read fails.
  bool read_stamp(std::uint64_t& stamp, std::size_t& size) {
    boost::beast::flat_buffer buffer;
    boost::system::error_code ec;
    ws.read(buffer, ec);
    if (ec || buffer.size() < 8) return false;
    const auto* b = static_cast<const unsigned char*>(buffer.data().data());
    stamp = 0;
    for (int i = 7; i >= 0; --i) stamp = stamp * 256 + b[i];
    size = buffer.size();
    return true;
  }
};

}  // namespace bench
