// What the storage commands reach the outside world through: keychain, files, clock and random bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "lib/file_system.hpp"
#include "lib/keychain.hpp"

namespace lib {

struct StorageEnv {
  Keychain* keychain = nullptr;
  FileSystem* files = nullptr;
  // Milliseconds since the Unix epoch; negative before it.
  std::function<std::int64_t()> now_ms;
  // Fills the buffer from a secure random source; false when it cannot.
  std::function<bool(unsigned char*, std::size_t)> random_bytes;

  // The Secret Service under the bundle identifier, the process's files, the system clock and
  // OpenSSL's generator.
  static const StorageEnv& system();
};

}  // namespace lib
