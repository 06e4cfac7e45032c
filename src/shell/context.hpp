// The application context: everything the host is built with, compiled in, read-only at run time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.hpp"

namespace shell {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
};

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool maximized = false;
  bool drag_drop_enabled = false;
};

struct Context {
  Identity identity;
  std::vector<WindowConfig> windows;
  std::string dev_url;
  // Shell service settings by service name; only the updater has an entry.
  std::map<std::string, nlohmann::json> services;
  AssetTable assets;
  // One 'sha256-…' source per embedded script file, over its uncompressed bytes.
  std::vector<std::string> script_hashes;
  // The content security policy around its script sources: the host puts the hashes and a nonce between.
  std::string policy_head;
  std::string policy_tail;
  // The shell-service commands the page may call, as "plugin:<service>|<command>", for one window label.
  std::string grant_window;
  std::vector<std::string> grants;
  // Services whose calls are limited to a scope: "appData" (paths) or "downloadLocations" (addresses).
  std::map<std::string, std::string> scopes;
  // The addresses the opener may open: https prefixes with host and path.
  std::vector<std::string> opener_locations;
};

}  // namespace shell

// Built by the generator from the configuration file and the front end's build output.
shell::Context generate_context();
