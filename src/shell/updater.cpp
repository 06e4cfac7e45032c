/*
 * Finds a newer release and puts it in place of the installed binary. check() fetches the manifest
 * and returns it when its version is higher than the current one; install() takes that manifest,
 * downloads the file, verifies its signature and the version named there, and then swaps the
 * binary. Both first require a readable key and a copy that this user can replace and no package
 * owns. Failures travel back as texts for display, and the installed file stays untouched until
 * the final rename.
 */
#include "shell/updater.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "shell/https_fetch.hpp"

namespace shell {

const char* const kUpdaterNotAllowed = "the updater is not allowed to replace this copy of Framewick Studio";

namespace fs = std::filesystem;

std::variant<UpdateManifest, UpdateError> parse_update_manifest(const std::string& text, const std::string& platform) {
  // With exceptions off, malformed text gives a discarded value, which the object check below
  // turns into an error.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  const auto text_of = [](const nlohmann::json& o, const char* key) -> std::optional<std::string> {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  if (!json.is_object()) return UpdateError{"The update server's manifest couldn't be read"};
  UpdateManifest m;
  const auto version = text_of(json, "version");
  if (!version) return UpdateError{"The update server's manifest has no version"};
  m.version = *version;
  m.notes = text_of(json, "notes").value_or("");
  m.date = text_of(json, "pub_date").value_or("");
  const auto platforms = json.find("platforms");
  // The key is checked before it is indexed because operator[] on a const JSON object has
  // undefined behaviour for a missing key.
  if (platforms == json.end() || !platforms->is_object() || !platforms->contains(platform) ||
      !(*platforms)[platform].is_object())
    return UpdateError{"The update server has no update for Linux"};
  const auto& entry = (*platforms)[platform];
  const auto url = text_of(entry, "url");
  const auto signature = text_of(entry, "signature");
  if (!url || !signature) return UpdateError{"The update server's manifest is incomplete"};
  const auto decoded = decode_base64(*signature);
  if (!decoded) return UpdateError{"The update's signature couldn't be read"};
  m.url = *url;
  m.signature = *decoded;
  return m;
}

// Pieces compare as numbers, so 1.10.0 is above 1.9.0, and the shorter version is padded with
// zeros, so 1.2 equals 1.2.0. A suffix such as "1.2.0-beta" makes the result empty, not equal.
std::optional<int> compare_versions(const std::string& a, const std::string& b) {
  const auto parts = [](const std::string& v) -> std::optional<std::vector<unsigned long>> {
    std::vector<unsigned long> out;
    std::size_t i = 0;
    // The bound includes the end of the text so that a trailing dot, as in "1.", yields an empty
    // piece and is refused.
    while (i <= v.size()) {
      const auto dot = v.find('.', i);
      const std::string piece = v.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
      // Nine digits at most keep std::stoul from overflowing and throwing.
      if (piece.empty() || piece.size() > 9 || piece.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
      out.push_back(std::stoul(piece));
      if (dot == std::string::npos) break;
      i = dot + 1;
    }
    return out;
  };
  auto x = parts(a), y = parts(b);
  if (!x || !y) return std::nullopt;
  const auto n = std::max(x->size(), y->size());
  x->resize(n, 0);
  y->resize(n, 0);
  if (*x < *y) return -1;
  if (*x > *y) return 1;
  return 0;
}

bool names_version(const std::string& comment, const std::string& version) {
  const auto part_of_version = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
  for (std::size_t at = comment.find(version); at != std::string::npos; at = comment.find(version, at + 1)) {
    const bool starts = at == 0 || !part_of_version(comment[at - 1]);
    const std::size_t end = at + version.size();
    const bool ends = end == comment.size() || !part_of_version(comment[end]) ||
                      (comment[end] == '.' && (end + 1 == comment.size() || !part_of_version(comment[end + 1])));
    if (starts && ends) return true;
  }
  return false;
}

bool self_contained_copy(const fs::path& binary, const std::vector<fs::path>& package_lists) {
  if (binary.empty() || !binary.is_absolute()) return false;
  // Normalised first, so that a path like "/opt/../usr/bin/app" still meets the "/usr/" prefix.
  const std::string path = binary.lexically_normal().string();
  for (const char* system : {"/usr/", "/bin/", "/sbin/", "/lib/", "/lib64/", "/etc/", "/snap/", "/var/lib/"}) {
    if (path.rfind(system, 0) == 0) return false;
  }
  for (const auto& folder : package_lists) {
    std::error_code ec;
    // A folder that is missing or can't be read sets the error code and is skipped, so it doesn't
    // count as ownership by a package.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != ".list") continue;
      std::ifstream list(it->path());
      for (std::string line; std::getline(list, line);)
        if (line == path) return false;
    }
  }
  // The folder needs write access too, because the replacement creates a file there and renames it
  // over the old one.
  return access(binary.c_str(), W_OK) == 0 && access(binary.parent_path().c_str(), W_OK | X_OK) == 0;
}

std::optional<std::string> replace_binary(const fs::path& target, const std::string& bytes) {
  struct stat st{};
  if (stat(target.c_str(), &st) != 0) return "The installed copy couldn't be read";
  const fs::path folder = target.parent_path();
  // The temporary file sits in the target's folder because rename() can't cross file systems and
  // replaces the target in one step within one.
  std::string temp = (folder / ".framewick-update-XXXXXX").string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) return "Couldn't write the update beside the installed copy";
  const auto give_up = [&](const char* why) {
    close(fd);
    unlink(temp.c_str());
    return std::optional<std::string>(why);
  };
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return give_up("Couldn't write the update beside the installed copy");
    done += std::size_t(n);
  }
  // mkstemp() creates the file with mode 0600, so without this the new binary couldn't be started.
  if (fchmod(fd, st.st_mode & 07777) != 0) return give_up("Couldn't give the update the installed copy's mode");
  // Flushed before the rename; otherwise a power cut could leave the installed name pointing at
  // incomplete contents.
  if (fsync(fd) != 0) return give_up("Couldn't flush the update to disk");
  // give_up() isn't used from here on, since it would close the descriptor a second time.
  if (close(fd) != 0) {
    unlink(temp.c_str());
    return "Couldn't flush the update to disk";
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    unlink(temp.c_str());
    return "Couldn't put the update in place";
  }
  // Flushing the folder makes the rename itself durable. Its result is ignored because the new
  // binary is already in place.
  if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return std::nullopt;
}

Updater::Updater(UpdaterSettings settings)
    : settings_(std::move(settings)),
      key_(parse_minisign_key(settings_.public_key)) {}

bool Updater::self_contained() const {
  // The package lists are scanned once, even with concurrent callers, and later changes to
  // permissions or lists go unnoticed by this object.
  std::call_once(self_contained_once_,
                 [this] { self_contained_ = self_contained_copy(settings_.install_path, settings_.package_lists); });
  return self_contained_;
}

CheckResult Updater::check() const {
  // Nothing is fetched for a copy that can't be replaced.
  if (!self_contained()) return UpdateError{kUpdaterNotAllowed};
  if (!key_) return UpdateError{"This copy's update key can't be read"};
  auto fetched = https_get(settings_.endpoint, settings_.manifest_limit, settings_.timeout);
  if (!fetched.ok) return UpdateError{fetched.error};
  auto parsed = parse_update_manifest(fetched.body, settings_.platform);
  if (auto* error = std::get_if<UpdateError>(&parsed)) return *error;
  auto& manifest = std::get<UpdateManifest>(parsed);
  const auto order = compare_versions(manifest.version, settings_.current_version);
  if (!order) return UpdateError{"The update's version can't be read"};
  // A version not newer than this one is no update, so an older signed release never comes back.
  if (*order <= 0) return NoUpdate{};
  return manifest;
}

std::optional<std::string> Updater::install(const UpdateManifest& update) const {
  if (!self_contained()) return kUpdaterNotAllowed;
  if (!key_) return "This copy's update key can't be read";
  // Compared again because nothing ties `update` to an earlier check().
  const auto order = compare_versions(update.version, settings_.current_version);
  if (!order || *order <= 0) return "The update is not newer than this version";
  auto fetched = https_get(update.url, settings_.artifact_limit, settings_.timeout);
  if (!fetched.ok) return fetched.error;
  // Checked whole before a byte reaches the disk.
  const auto verified = verify_minisign(*key_, update.signature, fetched.body);
  if (!verified.ok) return "The update's signature didn't check out: " + verified.error;
  // A valid signature alone doesn't show which release the bytes are. Without this step, a
  // manifest announcing 2.0.0 could deliver a correctly signed 1.0.0.
  if (!names_version(verified.trusted_comment, update.version))
    return "The update's signature is for another version";
  return replace_binary(settings_.install_path, fetched.body);
}

}  // namespace shell
