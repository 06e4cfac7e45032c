// Named secrets in the keychain.
#pragma once

#include <string>

#include "lib/outcome.hpp"

namespace lib {

Outcome secret_get(const std::string& key);
Outcome secret_set(const std::string& key, const std::string& value);
Outcome secret_delete(const std::string& key);

}  // namespace lib
