// Hands work to the GTK main thread from any thread.
#pragma once

#include <functional>

namespace shell {

// Runs fn on the main thread: at once when called there, else as soon as the main loop gets to it.
void on_main_thread(std::function<void()> fn);
// Runs fn in a later turn of the main loop, also when called there; `behind_drawing` lets input,
// drawing and every other waiting source go first.
void on_main_thread_later(std::function<void()> fn, bool behind_drawing = false);

}  // namespace shell
