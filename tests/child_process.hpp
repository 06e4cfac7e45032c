// Runs a program as a child with extra environment variables, its input from a text and its output
// collected; bounded in time.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

// The process's environment with `extra` ("NAME=value") put in place of same-named entries.
inline std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const auto& x : extra)
      if (entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Starts `program` with its standard input and output on the given files; -1 on failure.
inline pid_t spawn_child(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& extra_env, const std::string& input_path,
                         const std::string& output_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto env_text = environment_with(extra_env);
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for the child up to `limit`, then kills it; answers whether it ended by itself.
inline bool wait_child(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return false;
}

inline std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Runs the program to its end on the input text; its output lines, or nothing when it had to be killed.
inline std::optional<std::vector<std::string>> run_child(const std::string& program, const std::vector<std::string>& args,
                                                         const std::vector<std::string>& extra_env,
                                                         const std::string& input, const std::string& work_dir,
                                                         std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const std::string in_path = work_dir + "/child-input", out_path = work_dir + "/child-output";
  std::ofstream(in_path, std::ios::binary) << input;
  const pid_t pid = spawn_child(program, args, extra_env, in_path, out_path);
  if (pid < 0 || !wait_child(pid, limit)) return std::nullopt;
  std::vector<std::string> lines;
  std::istringstream out(read_text_file(out_path));
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  return lines;
}

}  // namespace testing_support
