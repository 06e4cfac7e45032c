// Every test process keeps its keychain items under a service of its own: the dispatcher in the test,
// the harness and the app it starts all inherit it. Parallel tests so never share one file key, and
// the user's own items are never touched. The file key is removed when the process ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "lib/keychain.hpp"

namespace {

const std::string& own_service() {
  static const std::string service = [] {
    const char* set = std::getenv("FRAMEWICK_TEST_KEYCHAIN_SERVICE");
    if (set && *set) return std::string(set);
    std::string mine = "com.quillary.desktop.test-" + std::to_string(getpid());
    setenv("FRAMEWICK_TEST_KEYCHAIN_SERVICE", mine.c_str(), 1);
    return mine;
  }();
  return service;
}

class OwnKeychainService : public testing::Environment {
 public:
  void TearDown() override {
    if (auto keychain = lib::make_secret_service_keychain(own_service()))
      if (auto item = keychain->item("quillary.files")) item->remove();
  }
};

[[maybe_unused]] const bool registered = [] {
  own_service();
  testing::AddGlobalTestEnvironment(new OwnKeychainService);
  return true;
}();

}  // namespace
