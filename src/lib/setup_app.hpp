// The set-up hook, run once before the page can send its first command.
#pragma once

#include <optional>
#include <string>

#include "shell/app.hpp"

namespace lib {

// Registers the updater when the configuration has its entry, stores the one LanState, removes what
// killed saves left and opens the keychain ahead of the page's first read.
std::optional<std::string> setup_app(shell::App& app);

}  // namespace lib
