/*
 * Each folder is an absolute base followed by the identifier, the base being the XDG variable,
 * else a suffix under HOME, else the same suffix under the passwd home. Nothing is cached or
 * created on disk: each call reads the environment again through get_env_.
 */
#include "shell/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace shell {

namespace {
std::optional<std::string> process_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> passwd_home() {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested. pw_dir
  // points into buf and must be copied before returning.
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir) return std::nullopt;
  return std::string(found->pw_dir);
}

bool absolute(const std::optional<std::string>& p) { return p && !p->empty() && (*p)[0] == '/'; }
}  // namespace

PathResolver::PathResolver(std::string identifier, GetEnv get_env)
    : identifier_(std::move(identifier)), get_env_(get_env ? std::move(get_env) : GetEnv(process_env)) {}

std::optional<std::filesystem::path> PathResolver::base(const char* xdg_var, const char* home_suffix) const {
  // An empty or relative value is treated as unset, not resolved against the working directory.
  if (auto xdg = get_env_(xdg_var); absolute(xdg)) return std::filesystem::path(*xdg);
  auto home = get_env_("HOME");
  if (!absolute(home)) home = passwd_home();
  if (!absolute(home)) return std::nullopt;
  return std::filesystem::path(*home) / home_suffix;
}

std::optional<std::filesystem::path> PathResolver::app_data_dir() const {
  auto b = base("XDG_DATA_HOME", ".local/share");
  if (!b) return std::nullopt;
  return *b / identifier_;
}

std::optional<std::filesystem::path> PathResolver::app_config_dir() const {
  auto b = base("XDG_CONFIG_HOME", ".config");
  if (!b) return std::nullopt;
  return *b / identifier_;
}

std::optional<std::filesystem::path> PathResolver::app_cache_dir() const {
  auto b = base("XDG_CACHE_HOME", ".cache");
  if (!b) return std::nullopt;
  return *b / identifier_;
}

std::optional<std::filesystem::path> PathResolver::app_runtime_dir() const {
  // This base takes no home suffix, and the fallback already ends in the identifier.
  if (auto runtime = get_env_("XDG_RUNTIME_DIR"); absolute(runtime)) return std::filesystem::path(*runtime) / identifier_;
  return app_cache_dir();
}

}  // namespace shell
