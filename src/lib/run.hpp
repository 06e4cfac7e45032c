// The host's process from its entry to its event loop.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "shell/app.hpp"
#include "shell/context.hpp"

namespace lib {

// The shell services in their order, the set-up hook and the command handler, as `run` gives them.
void configure(shell::Builder& builder);

// Configures the shell, builds the context on its own thread, builds and runs the application.
// Answers the process's exit status; the failures of start-up exit with their messages.
int run(const std::function<shell::Context()>& make_context = generate_context);

// Builds the context on a thread with an 8 MiB stack and waits for it; exits on failure.
shell::Context build_context_on_thread(const std::function<shell::Context()>& make_context);

}  // namespace lib
