// Shell services that need no toolkit: file system and updater.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/service.hpp"

namespace shell {

// Registered for the page; it has no commands the page uses.
std::unique_ptr<Service> make_fs_service();
// Built from the updater's service settings (endpoints and public key) and the running version.
std::unique_ptr<Service> make_updater_service(const nlohmann::json& settings, const std::string& version);

}  // namespace shell
