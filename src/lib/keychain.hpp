// The keychain as the host's storage code sees it: items named by an account under one service.
// The real one is the Secret Service; tests may put another in its place.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace lib {

enum class KeychainStatus {
  ok,
  missing,  // the keychain holds no such item
  failed,   // anything else, a locked item too
};

struct KeychainRead {
  KeychainStatus status = KeychainStatus::failed;
  std::string value;  // when ok
};

// One item's handle, used for one command.
class KeychainItem {
 public:
  virtual ~KeychainItem() = default;
  virtual KeychainRead read() = 0;
  // Creates the item or replaces its value.
  virtual bool write(std::string_view value) = 0;
  // ok when removed, missing when there was none, failed otherwise.
  virtual KeychainStatus remove() = 0;
};

class Keychain {
 public:
  virtual ~Keychain() = default;
  // The handle of the item named `account`; nullptr when no keychain can be reached.
  virtual std::unique_ptr<KeychainItem> item(const std::string& account) = 0;
  // Makes ready what the first item needs (the Secret Service's connection and session), so that the
  // first command does not wait for it; nothing to make ready by default.
  virtual void open() {}
};

// The Secret Service of the session bus, through libsecret, with `service` as every item's service.
std::unique_ptr<Keychain> make_secret_service_keychain(std::string service);

}  // namespace lib
