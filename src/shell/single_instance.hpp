// One running copy of the app per user and data folder, the desktop's usual rule: a later start hands
// its request (show the window) to the copy that runs, and ends.
//
// The first copy holds a lock file and listens on a socket beside it, both in the user's runtime
// folder and named after the data folder, so copies on other data folders (tests with folders of their
// own) run side by side.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

namespace shell {

// This process is the first copy for its data folder. Dropped when the app ends, which frees the
// name for the next start.
class FirstInstance {
 public:
  FirstInstance(int lock_fd, int listen_fd, std::filesystem::path lock_path, std::filesystem::path socket_path);
  ~FirstInstance();
  FirstInstance(const FirstInstance&) = delete;
  FirstInstance& operator=(const FirstInstance&) = delete;

  // Readable when a later start is waiting; -1 when this copy could not listen.
  int listen_fd() const { return listen_fd_; }
  // Answers every start waiting now (of this user only), without blocking; how many were answered.
  int answer_waiting();

 private:
  int lock_fd_;
  int listen_fd_;
  std::filesystem::path lock_path_, socket_path_;
};

// The request went to the running copy, which showed its window.
struct HandedToRunningCopy {};
// A copy runs for this data folder but did not answer in time.
struct RunningCopySilent {};

using InstanceClaim = std::variant<std::unique_ptr<FirstInstance>, HandedToRunningCopy, RunningCopySilent>;

// Claims the name of `data_dir` in `runtime_dir` (made 0700 when missing), or hands the request to the
// copy that holds it, waiting up to `patience` for that copy to answer. A runtime folder that cannot
// be used gives a FirstInstance without a lock: the app then runs as it would alone.
InstanceClaim claim_instance(const std::filesystem::path& runtime_dir, const std::filesystem::path& data_dir,
                             std::chrono::milliseconds patience = std::chrono::seconds(5));

}  // namespace shell
