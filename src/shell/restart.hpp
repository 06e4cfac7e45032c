// The installed binary's path, read once at start-up, and a restart asked for by the page.
#pragma once

#include <filesystem>
#include <optional>

namespace shell {

// The path this copy was started from (what an update replaces). In test builds
// FRAMEWICK_TEST_UPDATER_INSTALL_PATH stands in for it.
const std::filesystem::path& installed_binary();

// Asks for the installed binary to start once the window has closed.
void request_restart();
// True once a restart was asked for.
bool restart_requested();

}  // namespace shell
