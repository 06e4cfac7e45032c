/*
 * Performs a blocking HTTPS GET by running a coroutine on an event loop of its own. https_get
 * splits the URL, prepares the TLS settings and runs fetch_once to its end; the two share one
 * Outcome, which the coroutine fills and the caller reads afterwards. A filled location means a
 * redirect, which https_get resolves and follows by calling itself with one hop fewer. Otherwise
 * the result holds the body or a sentence telling which step failed.
 */
#include "shell/https_fetch.hpp"

#include <openssl/ssl.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <optional>

namespace shell {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

struct Address {
  std::string host;
  std::string port = "443";
  std::string target = "/";
};

std::optional<Address> parse_https(const std::string& url) {
  constexpr std::string_view scheme = "https://";
  if (url.rfind(scheme, 0) != 0) return std::nullopt;
  const std::string rest = url.substr(scheme.size());
  const auto slash = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, slash);
  Address a;
  if (slash != std::string::npos) a.target = rest.substr(slash);
  if (const auto hash = a.target.find('#'); hash != std::string::npos) a.target.erase(hash);
  if (a.target.empty() || a.target[0] != '/') a.target = "/" + a.target;
  if (authority.find('@') != std::string::npos || authority.empty()) return std::nullopt;
  if (const auto colon = authority.rfind(':'); colon != std::string::npos && authority.find(']') == std::string::npos) {
    a.port = authority.substr(colon + 1);
    authority.resize(colon);
    if (a.port.empty() || a.port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  }
  // Emptiness is tested again because ":443" passes the first test and loses everything once the
  // port is split off.
  if (authority.empty() || authority.find_first_of(" \t\r\n/\\") != std::string::npos) return std::nullopt;
  a.host = authority;
  return a;
}

struct Outcome {
  FetchResult result;
  std::string location;  // a redirect's target
};

// Holds tls and out by reference, so both must outlive the coroutine; address is its own copy.
// Each failing step leaves its sentence in out and ends the exchange.
asio::awaitable<void> fetch_once(asio::ssl::context& tls, Address address, std::size_t max_bytes,
                                 std::chrono::milliseconds timeout, Outcome& out) {
  auto executor = co_await asio::this_coro::executor;
  const auto fail = [&](std::string sentence) { out.result = FetchResult{false, {}, std::move(sentence)}; };
  tcp::resolver resolver(executor);
  beast::ssl_stream<beast::tcp_stream> stream(executor, tls);
  // The name has to be set before the handshake, because a server with several sites picks its
  // certificate by it.
  if (!SSL_set_tlsext_host_name(stream.native_handle(), address.host.c_str())) {
    fail("Couldn't set up a secure connection to the update server");
    co_return;
  }
  stream.set_verify_mode(asio::ssl::verify_peer);
  // verify_peer checks only the certificate chain; this callback also ties the certificate to the
  // host, or a valid one for another site would pass.
  stream.set_verify_callback(asio::ssl::host_name_verification(address.host));
  beast::error_code ec;
  // Operations given this token report through ec instead of throwing. Each one overwrites ec, so
  // it must be tested before the next begins.
  auto tok = asio::redirect_error(asio::use_awaitable, ec);
  // Set once and not renewed, so connecting, the handshake, writing and reading share a single
  // deadline.
  beast::get_lowest_layer(stream).expires_after(timeout);
  const auto endpoints = co_await resolver.async_resolve(address.host, address.port, tok);
  if (ec) {
    fail("Couldn't look up the update server");
    co_return;
  }
  co_await beast::get_lowest_layer(stream).async_connect(endpoints, tok);
  if (ec) {
    fail("Couldn't connect to the update server");
    co_return;
  }
  co_await stream.async_handshake(asio::ssl::stream_base::client, tok);
  if (ec) {
    fail("The update server's certificate couldn't be verified");
    co_return;
  }
  http::request<http::empty_body> request{http::verb::get, address.target, 11};
  request.set(http::field::host, address.host);
  request.set(http::field::user_agent, "Framewick Studio updater");
  co_await http::async_write(stream, request, tok);
  if (ec) {
    fail("The update server closed the connection");
    co_return;
  }
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(max_bytes);
  parser.header_limit(16 * 1024);
  co_await http::async_read(stream, buffer, parser, tok);
  if (ec == http::error::body_limit) {
    fail("The update server sent more than an update can hold");
    co_return;
  }
  if (ec) {
    fail("The update server's answer was cut off");
    co_return;
  }
  auto& response = parser.get();
  const unsigned status = response.result_int();
  // 304 lies in the range but names no new address, so it is reported below like other statuses
  // that are not 200.
  if (status >= 300 && status < 400 && status != 304) {
    out.location = std::string(response[http::field::location]);
    if (out.location.empty()) fail("The update server answered " + std::to_string(status));
    co_return;
  }
  if (status != 200) {
    fail("The update server answered " + std::to_string(status));
    co_return;
  }
  // Stored before the shutdown, whose error lands in ec and is not looked at.
  out.result = FetchResult{true, std::move(response.body()), {}};
  // A clean close; a server that skips it changes nothing about the answer.
  co_await stream.async_shutdown(tok);
}

}  // namespace

FetchResult https_get(const std::string& url, std::size_t max_bytes, std::chrono::milliseconds timeout,
                      int redirects_left) {
  const auto address = parse_https(url);
  if (!address) return FetchResult{false, {}, "The update address isn't an HTTPS address"};
  asio::ssl::context tls(asio::ssl::context::tls_client);
  tls.set_options(asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                  asio::ssl::context::no_tlsv1_1);
  // The system's trusted certificates; SSL_CERT_FILE and SSL_CERT_DIR choose others.
  tls.set_default_verify_paths();
  asio::io_context io;
  Outcome out;
  asio::co_spawn(io, fetch_once(tls, *address, max_bytes, timeout, out), asio::detached);
  // Returns once the coroutine has finished, which keeps the locals it refers to alive long enough
  // and makes out ready to read.
  io.run();
  if (!out.location.empty()) {
    std::string next = out.location;
    // Location may lack a scheme ("//host/x") or a host ("/x"); the first gets "https:", the
    // second this request's host and port.
    if (next.rfind("//", 0) == 0) next = "https:" + next;
    else if (next[0] == '/') next = "https://" + address->host + ":" + address->port + next;
    if (next.rfind("https://", 0) != 0) return FetchResult{false, {}, "The update server sent us to an address without HTTPS"};
    // With 3 hops left at the start, up to four requests are made, and a redirect from the fourth
    // is refused. Each hop gets the full timeout again.
    if (redirects_left <= 0) return FetchResult{false, {}, "The update server redirected too many times"};
    return https_get(next, max_bytes, timeout, redirects_left - 1);
  }
  if (!out.result.ok && out.result.error.empty()) out.result.error = "The update server didn't answer in time";
  return out.result;
}

}  // namespace shell
