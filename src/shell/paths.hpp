// The app's data and configuration folders: the XDG base folders followed by the bundle identifier.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace shell {

class PathResolver {
 public:
  using GetEnv = std::function<std::optional<std::string>(const char*)>;

  // get_env defaults to the process environment; the home folder falls back to the passwd entry.
  explicit PathResolver(std::string identifier = {}, GetEnv get_env = {});

  // None when no absolute base folder can be found.
  std::optional<std::filesystem::path> app_data_dir() const;
  std::optional<std::filesystem::path> app_config_dir() const;
  // The web view's caches: $XDG_CACHE_HOME (else ~/.cache) followed by the identifier.
  std::optional<std::filesystem::path> app_cache_dir() const;
  // Sockets and locks of the running app: $XDG_RUNTIME_DIR (else the cache folder's base) followed by
  // the identifier.
  std::optional<std::filesystem::path> app_runtime_dir() const;

 private:
  std::optional<std::filesystem::path> base(const char* xdg_var, const char* home_suffix) const;
  std::string identifier_;
  GetEnv get_env_;
};

}  // namespace shell
