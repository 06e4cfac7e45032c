#include "lib/storage_env.hpp"

#include <openssl/rand.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>

namespace lib {

namespace {
constexpr const char* kBundleIdentifier = "com.quillary.desktop";

// Test builds let each test process keep its secrets under a service of its own, so that parallel
// tests never share (or race on) one file key.
std::string keychain_service() {
#ifdef FRAMEWICK_TEST_HOOKS
  if (const char* service = std::getenv("FRAMEWICK_TEST_KEYCHAIN_SERVICE"); service && *service) return service;
#endif
  return kBundleIdentifier;
}
}  // namespace

const StorageEnv& StorageEnv::system() {
  static const auto keychain = make_secret_service_keychain(keychain_service());
  static const StorageEnv env{
      keychain.get(),
      &posix_file_system(),
      [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
      },
      [](unsigned char* out, std::size_t n) { return n <= INT_MAX && RAND_bytes(out, static_cast<int>(n)) == 1; },
  };
  return env;
}

}  // namespace lib
