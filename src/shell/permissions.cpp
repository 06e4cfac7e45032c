#include "shell/permissions.hpp"

#include <array>

namespace shell {

namespace {
// A strict placeholder grant set: only what the page uses today.
constexpr std::array<std::string_view, 12> kGranted = {
    "plugin:app|version",           "plugin:app|name",           "plugin:window|is_fullscreen",
    "plugin:window|set_fullscreen", "plugin:window|start_dragging", "plugin:window|toggle_maximize",
    "plugin:process|restart",       "plugin:updater|check",     "plugin:opener|open_url",
    "plugin:menu|set_menu",         "plugin:menu|close_ready",  "plugin:updater|download_and_install",
};
}  // namespace

bool permitted(std::string_view window_label, std::string_view command) {
  if (window_label != "main") return false;
  for (auto g : kGranted)
    if (g == command) return true;
  return false;
}

std::string content_security_policy(const Context& context) {
  std::string scripts = "'self' 'wasm-unsafe-eval'";
  for (const auto& h : context.script_hashes) scripts += " " + h;
  return "default-src 'self'; script-src " + scripts +
         "; style-src 'self' 'unsafe-inline'; font-src 'self'; img-src 'self' blob: data:; "
         "media-src 'self' blob:; object-src 'self' blob:; frame-src 'none'; connect-src 'self'; "
         "base-uri 'none'; form-action 'none'";
}

}  // namespace shell
