/*
 * Turns the text of an address and port into an endpoint that may be dialled, without any name
 * lookup. local_join_endpoint runs the strict parse first and then tests the port and the address
 * range, so its caller gets either a numeric local endpoint or nothing. No state is kept between
 * calls.
 */
#include "lan/join_address.hpp"

#include <arpa/inet.h>

#include <string>

namespace lan {

namespace net = boost::asio;

std::optional<net::ip::tcp::endpoint> parse_socket_address(std::string_view text) {
  std::string_view ip, port;
  bool v6 = false;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
    ip = text.substr(1, close - 1);
    port = text.substr(close + 2);
    v6 = true;
  } else {
    const auto colon = text.find(':');
    // A second colon without brackets is refused, so fe80::1:80 cannot be read two ways.
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
    ip = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  // Five digits at most keep the number at 99999 or less, so it cannot overflow before the range
  // check.
  if (port.empty() || port.size() > 5) return std::nullopt;
  unsigned long number = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  if (number > 65535) return std::nullopt;

  // inet_pton takes only the plain forms: four decimal parts for IPv4, no zone for IPv6.
  const std::string ip_text(ip);
  if (v6) {
    net::ip::address_v6::bytes_type bytes;
    if (inet_pton(AF_INET6, ip_text.c_str(), bytes.data()) != 1) return std::nullopt;
    return net::ip::tcp::endpoint(net::ip::address_v6(bytes), static_cast<unsigned short>(number));
  }
  net::ip::address_v4::bytes_type bytes;
  if (inet_pton(AF_INET, ip_text.c_str(), bytes.data()) != 1) return std::nullopt;
  return net::ip::tcp::endpoint(net::ip::address_v4(bytes), static_cast<unsigned short>(number));
}

bool is_local_address(const net::ip::address& address) {
  if (address.is_v4()) {
    const auto b = address.to_v4().to_bytes();
    // The mask keeps the high four bits, so 172.16 to 172.31 match: 31 & 0xF0 is 16, while 32 &
    // 0xF0 is 32.
    return b[0] == 10 || (b[0] == 172 && (b[1] & 0xF0) == 16) || (b[0] == 192 && b[1] == 168) ||
           (b[0] == 169 && b[1] == 254) || b[0] == 127;
  }
  const auto v6 = address.to_v6();
  if (v6.is_loopback()) return true;
  const auto b = v6.to_bytes();
  // These are fc00::/7 and fe80::/10: a first byte fd masks to fc, and a second byte bf masks to
  // 80.
  return (b[0] & 0xFE) == 0xFC || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80);
}

std::optional<net::ip::tcp::endpoint> local_join_endpoint(std::string_view host) {
  auto endpoint = parse_socket_address(host);
  // The parse allows port 0, which cannot be dialled.
  if (!endpoint || endpoint->port() == 0 || !is_local_address(endpoint->address())) return std::nullopt;
  return endpoint;
}

}  // namespace lan
