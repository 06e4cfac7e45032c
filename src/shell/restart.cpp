/*
 * Holds two process-wide facts: the running binary's path, fixed at first use, and a restart flag
 * that threads may set and read without a lock.
 */
#include "shell/restart.hpp"

#include <atomic>
#include <cstdlib>
#include <system_error>

namespace shell {

namespace {
std::atomic<bool> restart{false};

std::filesystem::path read_installed_binary() {
#ifdef FRAMEWICK_TEST_HOOKS
  if (const char* path = std::getenv("FRAMEWICK_TEST_UPDATER_INSTALL_PATH"); path && *path) return path;
#endif
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}
}  // namespace

const std::filesystem::path& installed_binary() {
  // The first call must come before an update replaces the binary, since the /proc link then reads
  // with " (deleted)" appended.
  static const std::filesystem::path path = read_installed_binary();
  return path;
}

void request_restart() { restart = true; }
bool restart_requested() { return restart.load(); }

}  // namespace shell
