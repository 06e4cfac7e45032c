// Hands work to the GTK main thread from any thread.
#pragma once

#include <functional>

namespace shell {

void on_main_thread(std::function<void()> fn);

}  // namespace shell
