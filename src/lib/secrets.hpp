// Named secrets in the keychain.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "lib/keychain.hpp"
#include "lib/outcome.hpp"
#include "lib/result.hpp"
#include "lib/storage_env.hpp"
#include "shell/state_store.hpp"

namespace lib {

inline constexpr std::size_t kMaxSecretBytes = 65536;

// Whether the host keeps a secret under this name.
bool is_accepted_secret_name(std::string_view name);

// The keychain item of an accepted name; "Unknown secret" or "Keychain unavailable" otherwise.
Result<std::unique_ptr<KeychainItem>> secret_entry(Keychain& keychain, std::string_view name);

Outcome secret_get(const StorageEnv& env, const std::string& key);
Outcome secret_set(const StorageEnv& env, const std::string& key, const std::string& value);
Outcome secret_delete(const StorageEnv& env, const std::string& key);

// Opens the keychain on a thread of its own, once per store, while the window and the page load: the
// page's first read of its file key then finds the connection made. The store joins the thread when it
// goes.
void open_keychain_ahead(shell::StateStore& state, Keychain& keychain);

// The same on the system's keychain.
Outcome secret_get(const std::string& key);
Outcome secret_set(const std::string& key, const std::string& value);
Outcome secret_delete(const std::string& key);

}  // namespace lib
