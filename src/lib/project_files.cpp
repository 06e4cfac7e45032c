#include "lib/project_files.hpp"

#include <openssl/crypto.h>

#include <algorithm>

#include "lib/atomic_write.hpp"
#include "lib/base64.hpp"
#include "lib/earlier_versions.hpp"
#include "lib/secrets.hpp"
#include "lib/utf8.hpp"

namespace lib {

namespace {

constexpr const char* kNameRule = "Project names may use letters, numbers, spaces, - and _";
constexpr const char* kFileKeyName = "quillary.files";

std::string_view trim_space(std::string_view s) {
  constexpr std::string_view space = " \t\n\r\f\v";
  const auto first = s.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

}  // namespace

Result<std::filesystem::path> projects_dir(const StorageEnv& env, const shell::AppHandle& app) {
  using R = Result<std::filesystem::path>;
  const auto data = app.paths.app_data_dir();
  if (!data) return R::fail("No app data folder");
  const auto projects = *data / "projects";
  if (!env.files->create_directories(projects / "backups")) return R::fail("Could not create the projects folder");
  return R::ok(projects);
}

bool is_valid_project_name(std::string_view name) {
  if (name.empty() || name.size() > 100 || name.front() == ' ' || name.back() == ' ') return false;
  const auto characters = decode_utf8(name);
  if (!characters) return false;
  return std::all_of(characters->begin(), characters->end(), [](char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '_' || is_name_character(c);
  });
}

Result<std::filesystem::path> project_path(const std::filesystem::path& projects, std::string_view name) {
  using R = Result<std::filesystem::path>;
  if (!is_valid_project_name(name)) return R::fail(kNameRule);
  return R::ok(projects / (std::string(name) + std::string(kProjectExtension)));
}

namespace {

// A stored key's text to the key: padded base64 of 32 bytes, white space around it allowed. The text is
// wiped.
std::optional<FileKey> decode_file_key(std::string& stored) {
  auto decoded = base64_decode(trim_space(stored));
  OPENSSL_cleanse(stored.data(), stored.size());
  std::optional<FileKey> key;
  if (decoded && decoded->size() == kFileKeyBytes) {
    key.emplace();
    std::copy(decoded->begin(), decoded->end(), key->bytes.begin());
  }
  if (decoded) OPENSSL_cleanse(decoded->data(), decoded->size());
  return key;
}

}  // namespace

Result<FileKey> file_key(const StorageEnv& env) {
  using R = Result<FileKey>;
  constexpr const char* kDamagedKey = "The file key in the Keychain is damaged";
  constexpr const char* kNotSaved = "Could not save the file key in the Keychain";
  auto entry = secret_entry(*env.keychain, kFileKeyName);
  if (!entry) return R::fail(entry.error());
  auto stored = (*entry)->read();
  if (stored.status == KeychainStatus::ok) {
    // A damaged key is left as it is: replacing it would lock out every file made under it.
    auto key = decode_file_key(stored.value);
    return key ? R::ok(*key) : R::fail(kDamagedKey);
  }
  if (stored.status != KeychainStatus::missing) return R::fail("Could not reach the Keychain");

  FileKey fresh;
  if (!env.random_bytes(fresh.bytes.data(), fresh.bytes.size())) return R::fail(kNotSaved);
  std::string text = base64_encode({reinterpret_cast<const char*>(fresh.bytes.data()), fresh.bytes.size()});
  const bool saved = (*entry)->write(text);
  OPENSSL_cleanse(text.data(), text.size());
  if (!saved) return R::fail(kNotSaved);
  // The front end makes the key too when it finds none: the key is what the keychain holds now,
  // whichever side stored it last.
  auto now = (*entry)->read();
  if (now.status != KeychainStatus::ok) return R::fail(kNotSaved);
  auto key = decode_file_key(now.value);
  return key ? R::ok(*key) : R::fail(kDamagedKey);
}

Result<std::string> read_project_file(const StorageEnv& env, const std::filesystem::path& path) {
  using R = Result<std::string>;
  auto bytes = env.files->read_file(path);
  if (!bytes) return R::fail("Could not read the project");
  if (!bytes->starts_with(kProjectMagic)) {
    // A plain project file of an earlier kind; the next save encrypts it.
    if (!is_valid_utf8(*bytes)) return R::fail("Could not read the project");
    return R::ok(std::move(*bytes));
  }
  auto key = file_key(env);
  if (!key) return R::fail(key.error());
  if (bytes->size() < kHeaderBytes) return R::fail("The project file is damaged");
  if (!open_project(*key, *bytes)) return R::fail("This project was encrypted on another computer or under another user");
  if (!is_valid_utf8(*bytes)) return R::fail("The project file is damaged");
  return R::ok(std::move(*bytes));
}

Outcome list_projects(const StorageEnv& env, const shell::AppHandle& app) {
  auto dir = projects_dir(env, app);
  if (!dir) return Outcome::failure(dir.error());
  auto entries = env.files->list(*dir);
  if (!entries) return Outcome::failure("Could not list projects");
  std::vector<std::string> names;
  for (const auto& entry : *entries) {
    if (entry.size() < kProjectExtension.size() || !entry.ends_with(kProjectExtension) || !is_valid_utf8(entry))
      continue;
    auto stem = entry.substr(0, entry.size() - kProjectExtension.size());
    if (is_valid_project_name(stem)) names.push_back(std::move(stem));
  }
  std::sort(names.begin(), names.end());
  return Outcome::success(names);
}

Outcome load_project(const StorageEnv& env, const shell::AppHandle& app, const std::string& name) {
  auto dir = projects_dir(env, app);
  if (!dir) return Outcome::failure(dir.error());
  auto path = project_path(*dir, name);
  if (!path) return Outcome::failure(path.error());
  const auto info = env.files->stat(*path);
  if (!info) return Outcome::failure("Project not found");
  if (info->size > kMaxProjectFile) return Outcome::failure("Project file is too large");
  auto text = read_project_file(env, *path);
  if (!text) return Outcome::failure(text.error());
  return Outcome::success(std::move(*text));
}

namespace {

// Where a save of the project file writes: the file itself, or, when it is a link, the file the link
// names (links followed to the end), so that the link stays a link. Nothing for a link that names
// nothing: a save through it would make a file wherever the link points.
std::optional<std::filesystem::path> save_target(const StorageEnv& env, const std::filesystem::path& path) {
  const auto entry = env.files->link_status(path);
  if (!entry || !entry->is_link) return path;
  return env.files->resolve(path);
}

bool is_project_temp_stem(std::string_view stem) {
  return stem.starts_with('.') && is_valid_project_name(stem.substr(1));
}

// A version's temporary file: `.<project>.<milliseconds>.quillary`.
bool is_version_temp_stem(std::string_view stem, std::optional<std::string_view> project) {
  if (!stem.starts_with('.') || !stem.ends_with(kProjectExtension)) return false;
  stem.remove_prefix(1);
  const auto dot = stem.find('.');
  const auto owner = stem.substr(0, dot);
  return project ? owner == *project : is_valid_project_name(owner);
}

}  // namespace

void remove_leftover_saves(const StorageEnv& env, const std::filesystem::path& projects,
                           std::optional<std::string_view> name) {
  remove_leftover_temp_files(env, projects, [&](std::string_view stem) {
    return name ? stem.size() == name->size() + 1 && stem.starts_with('.') && stem.substr(1) == *name
                : is_project_temp_stem(stem);
  });
  remove_leftover_temp_files(env, projects / "backups",
                             [&](std::string_view stem) { return is_version_temp_stem(stem, name); });
}

void remove_leftover_saves(const StorageEnv& env, const shell::PathResolver& paths) {
  const auto data = paths.app_data_dir();
  if (!data) return;
  const auto projects = *data / "projects";
  const auto info = env.files->stat(projects);
  if (!info || !info->is_directory) return;
  remove_leftover_saves(env, projects, std::nullopt);
}

Outcome save_project(const StorageEnv& env, const shell::AppHandle& app, const std::string& name,
                     const std::string& contents) {
  if (contents.size() > kMaxProjectText) return Outcome::failure("Project is too large to save");
  auto dir = projects_dir(env, app);
  if (!dir) return Outcome::failure(dir.error());
  auto path = project_path(*dir, name);
  if (!path) return Outcome::failure(path.error());
  const auto target = save_target(env, *path);
  if (!target) return Outcome::failure("Project not found");
  remove_leftover_saves(env, *dir, name);
  const auto version = env.files->stat(*target) ? backup_before_save(env, *dir, name, *target) : std::nullopt;
  auto key = file_key(env);
  if (!key) return Outcome::failure(key.error());
  // A project file reached through a link is replaced in its own folder, where the rename stays on one
  // file system.
  const bool own = *target == *path;
  const auto folder = own ? *dir : target->parent_path();
  const auto temp_stem = "." + (own ? name : target->filename().string());
  // What a killed save through the link left beside the file it names.
  if (!own) remove_leftover_temp_files(env, folder, [&](std::string_view stem) { return stem == temp_stem; });
  bool cipher_failed = false;
  const auto write = [&] {
    Nonce nonce{};
    if (!env.random_bytes(nonce.data(), nonce.size())) {
      cipher_failed = true;
      return WriteResult::failed;
    }
    return write_file_atomically(env, folder, temp_stem, target->filename().string(), [&](WritableFile& file) {
      const auto status = seal_project(*key, nonce, contents, file);
      cipher_failed = status == SealStatus::cipher_failed;
      return status == SealStatus::ok;
    });
  };
  auto written = write();
  if (written == WriteResult::no_space && version) {
    // The version just made took the room the save needed. It holds what the project file still holds,
    // and the file stays as it is whatever the second try does.
    env.files->remove(*version);
    written = write();
  }
  if (cipher_failed) return Outcome::failure("Could not encrypt the project");
  if (written != WriteResult::written) return Outcome::failure("Could not write the project");
  return Outcome::success(nullptr);
}

Outcome list_projects(const shell::AppHandle& app) { return list_projects(StorageEnv::system(), app); }
Outcome load_project(const shell::AppHandle& app, const std::string& name) {
  return load_project(StorageEnv::system(), app, name);
}
Outcome save_project(const shell::AppHandle& app, const std::string& name, const std::string& contents) {
  return save_project(StorageEnv::system(), app, name, contents);
}

}  // namespace lib
