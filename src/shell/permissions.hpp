// What the page may call of the shell's services, and the policy its content runs under.
#pragma once

#include <string>
#include <string_view>

#include "shell/context.hpp"

namespace shell {

// Whether the window with this label may call "plugin:<service>|<command>".
bool permitted(std::string_view window_label, std::string_view command);

// The Content-Security-Policy sent with every response of the app's origin.
std::string content_security_policy(const Context& context);

}  // namespace shell
