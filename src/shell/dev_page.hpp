// The development server's page, for development builds only (configured with FRAMEWICK_DEV_SERVER):
// shipped and test builds never call this and always show the embedded front end.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/context.hpp"

namespace shell {

struct DevPage {
  std::string url;      // the window's first page on the server
  std::string origin;   // as the page's location.origin says it: only its pages get the bridge
  std::string pattern;  // the web view's pattern for the bridge's script (its patterns hold no port)
  std::string bridge;   // the bridge for the pages of `origin` only
};

// The development server that `dev_url` names, when it is a plain http origin on this machine
// ("localhost" or "127.0.0.1", an optional port, nothing after the origin but one "/"); nothing
// otherwise, and the window then shows the embedded front end.
std::optional<DevPage> development_page(const Context& context);

// True when `uri` is `origin` itself or an address under it.
bool on_origin(std::string_view uri, std::string_view origin);

}  // namespace shell
