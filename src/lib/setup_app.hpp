// The set-up hook, run once before the page can send its first command.
#pragma once

#include <optional>
#include <string>

#include "shell/app.hpp"

namespace lib {

// Registers the updater when the configuration has its entry, then stores the one LanState.
std::optional<std::string> setup_app(shell::App& app);

}  // namespace lib
