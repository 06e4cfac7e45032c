/*
 * The first page and its origin are chosen here: a development build takes the configured address
 * if loopback_origin accepts it, and otherwise the embedded origin is used. The origins produced
 * never end in a slash, and page_pattern and on_origin count on that when they add or look for
 * one.
 */
#include "shell/page_source.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

namespace shell {

namespace {

// The origin of a development server address: "http://" and a loopback host with an optional port,
// nothing after it but one "/".
std::optional<std::string> loopback_origin(std::string_view address) {
  constexpr std::string_view scheme = "http://";
  if (address.rfind(scheme, 0) != 0) return std::nullopt;
  std::string_view rest = address.substr(scheme.size());
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  std::string_view host = rest;
  std::string_view port;
  // The IPv6 host contains colons itself, so it is split off before the search for a port:
  // "[::1]:5173" gives "[::1]" and ":5173".
  if (rest.rfind("[::1]", 0) == 0) {
    host = rest.substr(0, 5);
    port = rest.substr(5);
  } else if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon);
  }
  if (host != "localhost" && host != "127.0.0.1" && host != "[::1]") return std::nullopt;
  if (!port.empty()) {
    const std::string_view digits = port.substr(1);
    // The limit of five digits keeps stoul from overflowing; values such as 70000 are then refused
    // by the range test.
    const bool number = port[0] == ':' && !digits.empty() && digits.size() <= 5 &&
                        std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); });
    if (!number) return std::nullopt;
    const unsigned long n = std::stoul(std::string(digits));
    if (n == 0 || n > 65535) return std::nullopt;
  }
  return std::string(scheme) + std::string(rest);
}

}  // namespace

BuildKind this_build() {
#ifdef FRAMEWICK_DEV_SERVER
  return BuildKind::development;
#else
  return BuildKind::shipped;
#endif
}

PageSource page_source(const Context& context, BuildKind kind) {
  const std::string page = context.windows.empty() ? "index.html" : context.windows.front().url;
  if (kind == BuildKind::development) {
    if (auto origin = loopback_origin(context.dev_url)) return {*origin + "/" + page, *origin};
  }
  return {std::string(kAppOrigin) + "/" + page, std::string(kAppOrigin)};
}

std::string page_pattern(std::string_view origin) {
  const auto host = origin.find("://");
  const auto port = origin.rfind(':');
  const bool has_port = host != std::string_view::npos && port > host + 2 && origin.back() != ']';
  return std::string(has_port ? origin.substr(0, port) : origin) + "/*";
}

bool on_origin(std::string_view uri, std::string_view origin) {
  return uri.rfind(origin, 0) == 0 && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

}  // namespace shell
