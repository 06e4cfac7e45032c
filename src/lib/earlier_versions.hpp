// Earlier versions of a project under <app data>/projects/backups.
#pragma once

#include <string>

#include "lib/outcome.hpp"
#include "shell/app_handle.hpp"

namespace lib {

Outcome list_backups(const shell::AppHandle& app, const std::string& name);
Outcome load_backup(const shell::AppHandle& app, const std::string& name, const std::string& file);

}  // namespace lib
