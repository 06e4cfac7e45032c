/*
 * Calls from a page are judged by refuse_call, which returns the reason for a refusal, or nothing
 * when the call may go on. It tests the content's origin, then the window's grant, then the
 * service's scope, handing addresses to opener_address and paths to inside_folder. Both of these
 * compare a normalized form instead of the text they were given. content_security_policy stands
 * apart and only joins the policy text.
 */
#include "shell/permissions.hpp"

#include <glib.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>

namespace shell {

namespace {

using UriPtr = std::unique_ptr<GUri, decltype(&g_uri_unref)>;

// g_ascii_tolower ignores the locale, so hosts compare the same way under every language setting.
std::string ascii_lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(g_ascii_tolower(c)); });
  return s;
}

// The path with its "." and ".." segments resolved, as an address's path is read.
std::string remove_dot_segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  // The bound includes path.size() so that the empty segment after a final slash is seen: "/a/"
  // yields "a" and "", which join back to "/a/".
  while (i <= path.size()) {
    const std::size_t slash = path.find('/', i);
    const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
    const auto seg = path.substr(i, end - i);
    // A final ".." leaves a folder, so an empty segment keeps its slash: "/a/b/.." becomes "/a/".
    // At the root there is nothing to pop, and "/../x" becomes "/x".
    if (seg == "..") {
      if (!out.empty()) out.pop_back();
      if (end == path.size()) out.emplace_back("");
    } else if (seg == ".") {
      if (end == path.size()) out.emplace_back("");
    } else if (!(seg.empty() && i == 0)) {
      out.push_back(seg);
    }
    if (slash == std::string_view::npos) break;
    i = slash + 1;
  }
  std::string result;
  for (auto seg : out) result.append("/").append(seg);
  return result.empty() ? "/" : result;
}

struct Location {
  std::string host;
  std::string path;
};

std::optional<Location> parse_location(const std::string& address) {
  UriPtr u(g_uri_parse(address.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE), nullptr),
           g_uri_unref);
  if (!u || !g_uri_get_host(u.get())) return std::nullopt;
  std::string path = g_uri_get_path(u.get());
  // The added slash makes the prefix test stop at a segment boundary: a location "/docs" covers
  // "/docs/x" but not "/docsx", nor "/docs" itself.
  if (path.empty() || path.back() != '/') path += '/';
  return Location{ascii_lower(g_uri_get_host(u.get())), path};
}

// G_URI_FLAGS_ENCODED leaves escapes in the path, so remove_dot_segments would take "%2e%2e" for
// an ordinary name. Such paths are refused, not decoded, as are those with a backslash, plain or
// encoded.
bool has_encoded_separator(std::string_view path) {
  const std::string lower = ascii_lower(std::string(path));
  return lower.find("%2e") != std::string::npos || lower.find("%2f") != std::string::npos ||
         lower.find("%5c") != std::string::npos || lower.find('\\') != std::string::npos;
}

}  // namespace

bool permitted(const Context& context, std::string_view window_label, std::string_view command) {
  if (window_label != context.grant_window) return false;
  return std::find(context.grants.begin(), context.grants.end(), command) != context.grants.end();
}

std::string content_security_policy(const Context& context, std::string_view nonce) {
  // Hashes and nonce go between head and tail, each after a space, so the head must end inside the
  // directive whose sources they are.
  std::string policy = context.policy_head;
  for (const auto& h : context.script_hashes) policy.append(" ").append(h);
  if (!nonce.empty()) policy.append(" 'nonce-").append(nonce).append("'");
  return policy + context.policy_tail;
}

std::optional<std::string> opener_address(std::string_view url, const std::vector<std::string>& locations) {
  const std::string text(url);
  UriPtr u(g_uri_parse(text.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE), nullptr),
           g_uri_unref);
  if (!u) return std::nullopt;
  const char* scheme = g_uri_get_scheme(u.get());
  const char* host = g_uri_get_host(u.get());
  if (!scheme || g_ascii_strcasecmp(scheme, "https") != 0 || !host || g_uri_get_userinfo(u.get())) return std::nullopt;
  const int port = g_uri_get_port(u.get());
  // -1 means that the address names no port. 443 is the https default, so leaving the port out of
  // the rebuilt address changes nothing.
  if (port != -1 && port != 443) return std::nullopt;
  const std::string raw_path = g_uri_get_path(u.get());
  if (has_encoded_separator(raw_path)) return std::nullopt;
  const std::string path = remove_dot_segments(raw_path.empty() ? "/" : raw_path);
  const std::string lower_host = ascii_lower(host);
  for (const auto& address : locations) {
    const auto location = parse_location(address);
    if (!location || location->host != lower_host || path.rfind(location->path, 0) != 0) continue;
    gchar* joined = g_uri_join(G_URI_FLAGS_ENCODED, "https", nullptr, lower_host.c_str(), -1, path.c_str(),
                               g_uri_get_query(u.get()), g_uri_get_fragment(u.get()));
    std::string out = joined ? joined : "";
    g_free(joined);
    if (!out.empty()) return out;
  }
  return std::nullopt;
}

namespace {

// The longest existing prefix through realpath, the rest read lexically.
std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  // realpath would resolve a relative path against the working directory, so it is refused first.
  if (!path.is_absolute()) return std::nullopt;
  std::filesystem::path existing = path;
  std::vector<std::filesystem::path> rest;
  while (true) {
    // realpath fails for a file that is yet to be created, so names are peeled off the end until
    // it succeeds. If only "/data" exists, "/data/new/a.txt" leaves "a.txt" and "new" in rest,
    // which are put back in reverse. Links in the existing part are followed.
    if (char* real = ::realpath(existing.c_str(), nullptr)) {
      std::filesystem::path out(real);
      ::free(real);
      for (auto it = rest.rbegin(); it != rest.rend(); ++it) out /= *it;
      return out.lexically_normal();
    }
    if (existing == existing.root_path()) return std::nullopt;
    rest.push_back(existing.filename());
    existing = existing.parent_path();
  }
}

}  // namespace

bool inside_folder(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto p = canonical_path(path);
  const auto root = canonical_path(folder);
  if (!p || !root) return false;
  // Comparing whole components keeps "/data/app2" out of "/data/app". The folder itself counts as
  // inside.
  auto a = p->begin();
  for (auto b = root->begin(); b != root->end(); ++b, ++a) {
    if (b->empty()) continue;  // a trailing separator
    if (a == p->end() || *a != *b) return false;
  }
  for (; a != p->end(); ++a)
    if (*a == "..") return false;
  return true;
}

std::optional<std::string> refuse_call(const Context& context, const Caller& caller, const std::string& service,
                                       const std::string& command, const nlohmann::json& args,
                                       const std::optional<std::filesystem::path>& app_data) {
  // Grants are matched as whole strings in this form, for example "plugin:fs|rename", so a grant
  // covers one command and not its service.
  const std::string full = "plugin:" + service + "|" + command;
  if (!caller.local_content) return full + " not allowed from content outside the app";
  if (!permitted(context, caller.window_label, full)) return full + " not allowed on window " + caller.window_label;
  const auto scope = context.scopes.find(service);
  // A service with no scope entry needs only the grant.
  if (scope == context.scopes.end()) return std::nullopt;
  if (scope->second == "downloadLocations") {
    const auto url = args.find("url");
    if (url == args.end() || !url->is_string() || !opener_address(url->get<std::string>(), context.opener_locations))
      return full + " not allowed for that address";
  } else if (scope->second == "appData") {
    // Each of these keys that is present must hold a string inside the app's data folder, so a
    // move with one end outside is refused. When app_data is unset, any such key refuses the call.
    for (const char* key : {"path", "oldPath", "newPath", "fromPath", "toPath"}) {
      const auto it = args.find(key);
      if (it == args.end()) continue;
      if (!it->is_string() || !app_data || !inside_folder(it->get<std::string>(), *app_data))
        return full + " not allowed for that path";
    }
  } else {
    // A scope name not handled above refuses the call, so a new scope needs its own branch here
    // before its service can work.
    return full + " not allowed: unknown scope";
  }
  return std::nullopt;
}

}  // namespace shell
