#include "lib/storage_env.hpp"

#include <openssl/rand.h>

#include <chrono>
#include <climits>

namespace lib {

namespace {
constexpr const char* kBundleIdentifier = "com.quillary.desktop";
}  // namespace

const StorageEnv& StorageEnv::system() {
  static const auto keychain = make_secret_service_keychain(kBundleIdentifier);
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
