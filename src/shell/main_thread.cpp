/*
 * Moves each callable to the heap and hands it to GLib, which runs it once on the main context and
 * deletes it through the destroy notifier.
 */
#include "shell/main_thread.hpp"

#include <glib.h>

namespace shell {

namespace {

gboolean run_once(gpointer p) {
  (*static_cast<std::function<void()>*>(p))();
  // Tells GLib not to call again, after which free_fn deletes the callable.
  return G_SOURCE_REMOVE;
}

void free_fn(gpointer p) { delete static_cast<std::function<void()>*>(p); }

}  // namespace

void on_main_thread(std::function<void()> fn) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(fn)), free_fn);
}

void on_main_thread_later(std::function<void()> fn, bool behind_drawing) {
  g_idle_add_full(behind_drawing ? G_PRIORITY_DEFAULT_IDLE : G_PRIORITY_DEFAULT, run_once,
                  new std::function<void()>(std::move(fn)), free_fn);
}

}  // namespace shell
