// The addresses lan_join dials: an IP literal and a port, never a host name, on the local network only.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <optional>
#include <string_view>

namespace lan {

// "a.b.c.d:port" or "[v6]:port", read strictly (dotted quads only, no zone, port 0 to 65535).
std::optional<boost::asio::ip::tcp::endpoint> parse_socket_address(std::string_view text);

// Private, link-local and loopback ranges; IPv4 in IPv6 form and the unspecified address are not local.
bool is_local_address(const boost::asio::ip::address& address);

// The endpoint to dial, or nothing when the text is not a local address with a port other than 0.
std::optional<boost::asio::ip::tcp::endpoint> local_join_endpoint(std::string_view host);

}  // namespace lan
