/*
 * Turns the configured development address into the page to load and a bridge script bound to that
 * one origin. The address is first reduced to a loopback host and port, and everything in the
 * DevPage is then built from those parts. An address that does not fit yields nothing.
 */
#include "shell/dev_page.hpp"

#include <algorithm>
#include <cctype>

#include "shell/bridge_script.hpp"

namespace shell {

namespace {

// The embedded bridge's test of its page's origin, which the development bridge replaces.
constexpr std::string_view kAppPagesOnly = R"JS(location.protocol !== "app:" || location.host !== "localhost")JS";

struct Origin {
  std::string host;
  std::string port;  // empty: none
};

std::optional<Origin> loopback_origin(std::string_view address) {
  constexpr std::string_view scheme = "http://";
  if (address.rfind(scheme, 0) != 0) return std::nullopt;
  std::string_view rest = address.substr(scheme.size());
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  const auto colon = rest.find(':');
  const std::string_view host = rest.substr(0, colon);
  if (host != "localhost" && host != "127.0.0.1") return std::nullopt;
  if (colon == std::string_view::npos) return Origin{std::string(host), {}};
  std::string_view digits = rest.substr(colon + 1);
  // Five digits at most, so stoul cannot overflow. Anything after the port fails here too:
  // "5173/app" is not all digits.
  const bool number = !digits.empty() && digits.size() <= 5 &&
                      std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  if (!number) return std::nullopt;
  const unsigned long port = std::stoul(std::string(digits));
  if (port == 0 || port > 65535) return std::nullopt;
  // The page's own origin leaves out http's default port, as the bridge compares it.
  return Origin{std::string(host), port == 80 ? std::string() : std::to_string(port)};
}

}  // namespace

std::optional<DevPage> development_page(const Context& context) {
  const auto found = loopback_origin(context.dev_url);
  if (!found) return std::nullopt;
  DevPage page;
  page.origin = "http://" + found->host + (found->port.empty() ? "" : ":" + found->port);
  page.url = page.origin + "/" + (context.windows.empty() ? std::string("index.html") : context.windows.front().url);
  page.pattern = "http://" + found->host + "/*";
  page.bridge = kBridgeScript;
  const auto at = page.bridge.find(kAppPagesOnly);
  // The text must match the embedded script to the letter. Without a match there is no page at
  // all, rather than one whose bridge still tests for the app's origin.
  if (at == std::string::npos) return std::nullopt;
  page.bridge.replace(at, kAppPagesOnly.size(), "location.origin !== \"" + page.origin + "\"");
  return page;
}

bool on_origin(std::string_view uri, std::string_view origin) {
  return uri.rfind(origin, 0) == 0 && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

}  // namespace shell
