// What the page may call of the shell's services, and the policy its content runs under.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context.hpp"

namespace shell {

// Whether the window with this label may call "plugin:<service>|<command>".
bool permitted(const Context& context, std::string_view window_label, std::string_view command);

// The Content-Security-Policy of one response: the compiled policy with every script hash and this
// response's nonce in `script-src`.
std::string content_security_policy(const Context& context, std::string_view nonce);

// The address to hand to the system when `url` lies under one of the opener's locations: https, no
// user info, the location's host exactly, the default port, and a path below the location's path once
// dot segments are gone. Nothing when it lies outside.
std::optional<std::string> opener_address(std::string_view url, const std::vector<std::string>& locations);

// Whether `path`, made canonical (symlinks followed as far as the path exists, then `..` and `.`),
// is `folder` itself or lies below it.
bool inside_folder(const std::filesystem::path& path, const std::filesystem::path& folder);

// Who is calling: the calling window's label and whether its page is the app's own content.
struct Caller {
  std::string window_label;
  bool local_content = false;
};

// Checks one service call against the grants and scopes; the refusal text (always containing
// "not allowed") or nothing when the call may go on. `app_data` is the file-system scope's folder.
std::optional<std::string> refuse_call(const Context& context, const Caller& caller, const std::string& service,
                                       const std::string& command, const nlohmann::json& args,
                                       const std::optional<std::filesystem::path>& app_data);

}  // namespace shell
