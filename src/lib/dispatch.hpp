// The one handler of the host's native commands.
#pragma once

#include <string_view>

#include "shell/app_handle.hpp"
#include "shell/request.hpp"

namespace lib {

// Answers the request exactly once and answers true, or answers false for a name it does not know
// (the shell then rejects it as not found). Task commands answer later, from the async runtime.
bool dispatch_command(const shell::AppHandle& app, shell::Request& request);

// Whether the command runs as a task on the async runtime rather than in place.
bool is_task_command(std::string_view name);

}  // namespace lib
