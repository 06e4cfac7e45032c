// One HTTPS GET with the system's trusted certificates: host name checked, body capped, redirects
// followed only to other HTTPS addresses.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace shell {

struct FetchResult {
  bool ok = false;
  std::string body;
  // A sentence about the update server when not ok; never the words the page reads as "no updater".
  std::string error;
};

FetchResult https_get(const std::string& url, std::size_t max_bytes, std::chrono::milliseconds timeout,
                      int redirects_left = 3);

}  // namespace shell
