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
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '_';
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

Outcome save_project(const StorageEnv& env, const shell::AppHandle& app, const std::string& name,
                     const std::string& contents) {
  if (contents.size() > kMaxProjectText) return Outcome::failure("Project is too large to save");
  auto dir = projects_dir(env, app);
  if (!dir) return Outcome::failure(dir.error());
  auto path = project_path(*dir, name);
  if (!path) return Outcome::failure(path.error());
  if (env.files->stat(*path)) backup_before_save(env, *dir, name, *path);
  auto key = file_key(env);
  if (!key) return Outcome::failure(key.error());
  Nonce nonce{};
  if (!env.random_bytes(nonce.data(), nonce.size())) return Outcome::failure("Could not encrypt the project");
  bool cipher_failed = false;
  const bool written = write_file_atomically(
      env, *dir, "." + name, name + std::string(kProjectExtension), [&](WritableFile& file) {
        const auto status = seal_project(*key, nonce, contents, file);
        cipher_failed = status == SealStatus::cipher_failed;
        return status == SealStatus::ok;
      });
  if (cipher_failed) return Outcome::failure("Could not encrypt the project");
  if (!written) return Outcome::failure("Could not write the project");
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
