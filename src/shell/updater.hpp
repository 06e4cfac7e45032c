// Updates on Linux: the manifest at the configured address, the signed host binary it names, and
// the atomic replacement of a self-contained copy. A copy the package manager owns never updates.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/minisign.hpp"

namespace shell {

struct UpdaterSettings {
  std::string endpoint;
  std::string public_key;  // base64 of the whole public-key file
  std::string current_version;
  std::filesystem::path install_path;  // the running binary, read once at start-up
  // Folders of package file lists (*.list, one installed path a line).
  std::vector<std::filesystem::path> package_lists{"/var/lib/dpkg/info"};
  std::string platform = "linux-x86_64";
  std::size_t manifest_limit = 64 * 1024;
  std::size_t artifact_limit = 512u * 1024 * 1024;
  std::chrono::milliseconds timeout{25'000};
};

struct UpdateManifest {
  std::string version;
  std::string notes;
  std::string date;
  std::string url;
  std::string signature;  // the signature file's text
};

// The updater's own answer for a copy that doesn't update itself; the page reads it as "off".
extern const char* const kUpdaterNotAllowed;

struct NoUpdate {};
struct UpdateError {
  std::string message;
};
using CheckResult = std::variant<NoUpdate, UpdateManifest, UpdateError>;

// Reads a manifest; an error sentence when it is malformed or has nothing for `platform`.
std::variant<UpdateManifest, UpdateError> parse_update_manifest(const std::string& text, const std::string& platform);

// -1, 0 or 1; nothing when either is not dotted decimal numbers.
std::optional<int> compare_versions(const std::string& a, const std::string& b);

// True when the trusted comment names `version` as a whole word.
bool names_version(const std::string& trusted_comment, const std::string& version);

// A copy the user may replace: outside the system folders, in no package's file list, writable.
bool self_contained_copy(const std::filesystem::path& binary, const std::vector<std::filesystem::path>& package_lists);

class Updater {
 public:
  explicit Updater(UpdaterSettings settings);
  CheckResult check() const;
  // Downloads, verifies, then replaces the binary; an error sentence when anything fails, with the
  // binary untouched.
  std::optional<std::string> install(const UpdateManifest& update) const;
  const UpdaterSettings& settings() const { return settings_; }

 private:
  // Whether this copy may be replaced; worked out at the first check or install, since reading every
  // package's file list takes seconds and the window's start never needs it.
  bool self_contained() const;

  UpdaterSettings settings_;
  std::optional<MinisignKey> key_;
  mutable std::once_flag self_contained_once_;
  mutable bool self_contained_ = false;
};

// Replaces `target` with `bytes` through a private temporary file in its folder, keeping its mode.
std::optional<std::string> replace_binary(const std::filesystem::path& target, const std::string& bytes);

}  // namespace shell
