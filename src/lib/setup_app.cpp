#include "lib/setup_app.hpp"

#include <memory>

#include "lan/lan_state.hpp"
#include "lib/project_files.hpp"
#include "lib/secrets.hpp"
#include "shell/core_services.hpp"

namespace lib {

std::optional<std::string> setup_app(shell::App& app) {
  const auto& services = app.context().services;
  if (auto it = services.find("updater"); it != services.end()) {
    if (auto error = app.register_service(shell::make_updater_service(it->second, app.context().identity.version))) return error;
  }
  app.state().manage(std::make_shared<lan::LanState>());
  // One copy runs per user and data folder, so what an earlier copy's killed saves left is no one's.
  remove_leftover_saves(StorageEnv::system(), shell::PathResolver(app.context().identity.identifier));
  open_keychain_ahead(app.state(), *StorageEnv::system().keychain);
  return std::nullopt;
}

}  // namespace lib
