// Encrypted project files under <app data>/projects.
#pragma once

#include <string>

#include "lib/outcome.hpp"
#include "shell/app_handle.hpp"

namespace lib {

Outcome list_projects(const shell::AppHandle& app);
Outcome load_project(const shell::AppHandle& app, const std::string& name);
Outcome save_project(const shell::AppHandle& app, const std::string& name, const std::string& contents);

}  // namespace lib
