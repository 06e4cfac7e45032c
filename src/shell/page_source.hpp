// Where the main window's page comes from: the embedded assets under the app's own origin, or, in a
// development build only, the development server on this machine.
#pragma once

#include <string>
#include <string_view>

#include "shell/context.hpp"

namespace shell {

// The app's own origin, under which the embedded assets are served.
inline constexpr std::string_view kAppOrigin = "app://localhost";

enum class BuildKind { shipped, development };

// What this program was compiled as: a development build only when configured with FRAMEWICK_DEV_SERVER.
BuildKind this_build();

struct PageSource {
  std::string url;     // the window's first page
  std::string origin;  // the one origin whose pages are the app's: they get the bridge and reach the host
};

// A shipped build always loads the embedded page. A development build loads the configured development
// server when that is a plain http origin on the loopback host; otherwise the embedded page too.
PageSource page_source(const Context& context, BuildKind kind);

// The web view's pattern for the pages of `origin`, for its injected scripts: the port left out, which
// its patterns cannot name (the bridge checks the port itself).
std::string page_pattern(std::string_view origin);

// True when `uri` is `origin` itself or an address under it.
bool on_origin(std::string_view uri, std::string_view origin);

}  // namespace shell
