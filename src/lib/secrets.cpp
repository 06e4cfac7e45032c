/*
 * Reads, writes and deletes keychain items, but only under names of a few accepted shapes. The
 * get, set and delete calls go through secret_entry, which checks the name before it asks the
 * keychain for an item, so a refused name never gets that far. The overloads without an
 * environment run the same code on StorageEnv::system(). Apart from these, a helper opens the
 * keychain on a background thread that the state store owns.
 */
#include "lib/secrets.hpp"

#include <array>
#include <thread>

namespace lib {

namespace {

bool is_ascii_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool is_identifier(std::string_view id) {
  // Refusing an empty rest means that a bare prefix such as "devices:" is not a name.
  if (id.empty() || id.size() > 128) return false;
  for (char c : id)
    if (!is_ascii_alnum(c) && c != '-' && c != '_') return false;
  return true;
}

bool is_cloud_address(std::string_view address) {
  if (address.size() < 8 || address.size() > 200) return false;
  if (!address.starts_with("https://") && !address.starts_with("http://127.0.0.1") &&
      !address.starts_with("http://localhost"))
    return false;
  // The set leaves out @, ?, # and %, so an address with user info, a query, a fragment or an
  // escape is refused.
  for (char c : address)
    if (!is_ascii_alnum(c) && c != ':' && c != '/' && c != '.' && c != '_' && c != '-') return false;
  return true;
}

constexpr std::array<std::string_view, 2> kFixedNames = {"cowrite-pairing", "quillary.files"};
constexpr std::string_view kAccountPrefix = "account:";
constexpr std::array<std::string_view, 8> kPurposes = {
    "project-secret:", "project-epoch:", "project-old-secrets:", "rekey-pending:",
    "devices:",        "relay-token:",   "cloud-device:",        "share-links:",
};

}  // namespace

// Fixed names must match whole; the others need a known prefix and a valid rest. "devices:ab-1"
// passes because "ab-1" is an identifier, while "devices:a:b" fails at the second colon.
bool is_accepted_secret_name(std::string_view name) {
  for (auto fixed : kFixedNames)
    if (name == fixed) return true;
  if (name.starts_with(kAccountPrefix)) return is_cloud_address(name.substr(kAccountPrefix.size()));
  for (auto purpose : kPurposes)
    if (name.starts_with(purpose) && is_identifier(name.substr(purpose.size()))) return true;
  return false;
}

Result<std::unique_ptr<KeychainItem>> secret_entry(Keychain& keychain, std::string_view name) {
  using R = Result<std::unique_ptr<KeychainItem>>;
  if (!is_accepted_secret_name(name)) return R::fail("Unknown secret");
  auto item = keychain.item(std::string(name));
  if (!item) return R::fail("Keychain unavailable");
  return R::ok(std::move(item));
}

Outcome secret_get(const StorageEnv& env, const std::string& key) {
  auto entry = secret_entry(*env.keychain, key);
  if (!entry) return Outcome::failure(entry.error());
  auto read = (*entry)->read();
  switch (read.status) {
    case KeychainStatus::ok: return Outcome::success(std::move(read.value));
    // Nothing stored is a success with null, which lets the caller tell it from a failed read.
    case KeychainStatus::missing: return Outcome::success(nullptr);
    default: return Outcome::failure("Could not read the keychain");
  }
}

Outcome secret_set(const StorageEnv& env, const std::string& key, const std::string& value) {
  // Counts bytes, not characters; exactly 65536 still pass.
  if (value.size() > kMaxSecretBytes) return Outcome::failure("Secret too large");
  auto entry = secret_entry(*env.keychain, key);
  if (!entry) return Outcome::failure(entry.error());
  if (!(*entry)->write(value)) return Outcome::failure("Could not save to the keychain");
  return Outcome::success(nullptr);
}

Outcome secret_delete(const StorageEnv& env, const std::string& key) {
  auto entry = secret_entry(*env.keychain, key);
  if (!entry) return Outcome::failure(entry.error());
  // A missing item counts as deleted, so a repeated delete succeeds too.
  if ((*entry)->remove() == KeychainStatus::failed) return Outcome::failure("Could not update the keychain");
  return Outcome::success(nullptr);
}

namespace {
// The thread uses the keychain by reference, so the keychain must live until the join. Without the
// join, destroying a running std::thread would end the process.
struct KeychainOpening {
  explicit KeychainOpening(Keychain& keychain) : thread([&keychain] { keychain.open(); }) {}
  ~KeychainOpening() { thread.join(); }
  std::thread thread;
};
}  // namespace

void open_keychain_ahead(shell::StateStore& state, Keychain& keychain) {
  // The stored object doubles as the mark that the opening has begun.
  if (state.get<KeychainOpening>()) return;
  state.manage(std::make_shared<KeychainOpening>(keychain));
}

Outcome secret_get(const std::string& key) { return secret_get(StorageEnv::system(), key); }
Outcome secret_set(const std::string& key, const std::string& value) {
  return secret_set(StorageEnv::system(), key, value);
}
Outcome secret_delete(const std::string& key) { return secret_delete(StorageEnv::system(), key); }

}  // namespace lib
