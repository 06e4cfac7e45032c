// Runs the real application (FRAMEWICK_BINARY_PATH) as a child process with temporary XDG folders and,
// optionally, a script run in its page; collects the page's console.log lines (the web view writes them
// to standard output or standard error) and the app's output.
//
//   e2e::AppFolders folders;                      // one set of XDG folders; a restart reuses it
//   e2e::AppUnderXvfb app(folders, {.page_script = "console.log('RESULT ' + 1)"});
//   auto result = app.wait_for_console("RESULT ");  // the rest of the first matching line, or nothing
//   app.stop();                                     // also done by the destructor
//
// The app needs an X display (DISPLAY); tests skip without one (see have_display()).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace e2e {

using namespace std::chrono_literals;

inline bool have_display() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

// Temporary XDG data, configuration and cache folders, removed at the end.
struct AppFolders {
  std::filesystem::path root;
  AppFolders() {
    char tmpl[] = "/tmp/framewick-e2e-XXXXXX";
    root = mkdtemp(tmpl);
    for (const char* d : {"data", "config", "cache"}) std::filesystem::create_directories(root / d);
  }
  ~AppFolders() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  AppFolders(const AppFolders&) = delete;
  AppFolders& operator=(const AppFolders&) = delete;

  std::filesystem::path data_home() const { return root / "data"; }
  std::filesystem::path config_home() const { return root / "config"; }
  std::filesystem::path cache_home() const { return root / "cache"; }
  // The app's own folders under them.
  std::filesystem::path app_data() const { return data_home() / "com.quillary.desktop"; }
  std::filesystem::path app_config() const { return config_home() / "com.quillary.desktop"; }
};

// JavaScript for page scripts: `until(f, ms)` polls f every 20 ms and answers its first truthy value,
// or its last value after ms (five minutes unless given), and then says in the console what it gave up on.
inline const std::string kPageUntil = R"JS(
  const until = async (f, ms = 300000) => {
    const start = performance.now();
    const what = () => String(f).replace(/\s+/g, " ").slice(0, 160);
    let told = false;
    for (;;) {
      const v = f();
      if (v) return v;
      // A long wait says what it waits on while it waits, so a test that gives up first shows it.
      if (!told && performance.now() - start > 30000) {
        told = true;
        console.log("WAITING " + Math.round(performance.now() - start) + " ms: " + what());
      }
      if (performance.now() - start > ms) {
        console.log("WAIT-RAN-OUT " + Math.round(ms) + " ms: " + what());
        return v;
      }
      await new Promise((r) => setTimeout(r, 20));
    }
  };
)JS";

// JavaScript for page scripts (after kPageUntil): `written(atLeast, ms)` waits at least `atLeast` ms
// and until the status line, which shows "saving" from a change to the script, has left it (or shows
// the failure). An earlier write still on its way may end "saving" before the newest one is done, so
// the wait is never shorter than the project file's 2 s and a little.
inline const std::string kPageWritten = R"JS(
  const written = async (atLeast, ms = 300000) => {
    const floor = new Promise((r) => setTimeout(r, atLeast));
    const state = () => document.querySelector(".save-status")?.dataset.state;
    // A save can begin and end between two looks on a busy page: every state the line takes is heard.
    const begun = (v) => v === "saving" || v === "error";
    let began = begun(state());
    const watch = new MutationObserver((records) => {
      for (const r of records) if (r.target.classList?.contains("save-status") && (begun(r.oldValue) || begun(r.target.dataset.state))) began = true;
    });
    watch.observe(document.body, { subtree: true, attributes: true, attributeFilter: ["data-state"], attributeOldValue: true });
    await until(() => began || begun(state()), ms);
    watch.disconnect();
    await until(() => state() !== "saving", ms);
    await floor;
  };
)JS";

// JavaScript for page scripts (after kPageUntil, inside an async function): waits for the script
// editor as `editor` with its blocks as `blocks`, puts the caret at the end of the last block and
// logs "READY " and the number of blocks.
inline const std::string kPageCaretAtEnd = R"JS(  const editor = await until(() => document.querySelector(".ProseMirror"), 300000);
  const blocks = editor.querySelectorAll("p.block");
  const last = blocks[blocks.length - 1];
  editor.focus();
  const range = document.createRange();
  range.selectNodeContents(last);
  range.collapse(false);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
  console.log("READY " + blocks.length);
)JS";

// What a shell command prints on standard output.
inline std::string command_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

// The names of the files in a downloads folder once it holds at least `count` and none is still being
// written (the web view makes the file empty, writes the download under its name and ".wkdownload",
// then moves that over it); what is there when the time runs out.
inline std::vector<std::string> finished_downloads(const std::filesystem::path& folder, std::size_t count,
                                                   std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::vector<std::string> names;
    bool partial = false;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
      names.push_back(e.path().filename().string());
      partial = partial || names.back().ends_with(".wkdownload") || (e.is_regular_file(ec) && e.file_size(ec) == 0);
    }
    std::sort(names.begin(), names.end());
    if ((names.size() >= count && !partial) || std::chrono::steady_clock::now() >= end) return names;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// An X server of the test's own (Xvfb), so that the keyboard focus and the keys a test types reach no
// other test's window. name() is empty when it could not be started.
class PrivateDisplay {
 public:
  explicit PrivateDisplay(std::string screen = "1600x1000x24") {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);  // Xvfb writes its display number there
    // No reset when the last client leaves: a reset makes the server listen afresh on its socket file
    // if the file is gone (another server of that number, in another network namespace, removed it
    // on leaving), and after that the server never reads a new client, so the next app start waits
    // on it for ever. Keys repeat only after a minute held: a loaded machine can stall between a
    // key's press and release, and a repeated Ctrl+Z is a second undo.
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", std::move(screen), "-nolisten", "tcp", "-noreset", "-ardelay", "65535"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    pollfd in{fds[0], POLLIN, 0};
    while (pid_ > 0 && number.find('\n') == std::string::npos && poll(&in, 1, 60000) > 0) {
      char buf[32];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (const auto end = number.find('\n'); end != std::string::npos) name_ = ":" + number.substr(0, end);
  }
  ~PrivateDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  const std::string& name() const { return name_; }
  // Runs xdotool on this display and answers what it prints.
  std::string xdotool(const std::string& arguments) const {
    return command_output("DISPLAY=" + name_ + " timeout 120 xdotool " + arguments + " 2>&1");
  }
  // The window ids a search finds, without the warnings xdotool prints among them (about windows
  // gone while it looked).
  std::vector<std::string> window_ids(const std::string& search) const {
    std::vector<std::string> ids;
    std::istringstream lines(xdotool("search " + search));
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && std::all_of(line.begin(), line.end(), [](unsigned char c) { return std::isdigit(c); }))
        ids.push_back(line);
    return ids;
  }
  // The app's window once it is mapped; empty if it never was.
  std::string app_window() const {
    const auto ids = window_ids("--sync --name '^Framewick Studio$'");
    return ids.empty() ? std::string() : ids.front();
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// A window manager (openbox) on a private display, for what only one does: transient and modal
// windows, full screen. The constructor answers once the manager has taken the display (it has named
// its check window on the root window, as one does when it is ready); the destructor stops it.
//
//   e2e::WindowManager wm(display);
//   if (!wm.found()) GTEST_SKIP() << "needs openbox";
//   ASSERT_TRUE(wm.ready());
class WindowManager {
 public:
  explicit WindowManager(const PrivateDisplay& display, std::chrono::milliseconds limit = std::chrono::seconds(60))
      : display_(display.name()) {
    found_ = !command_output("command -v openbox").empty() && !command_output("command -v xprop").empty();
    if (!found_ || display_.empty()) return;
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).rfind("DISPLAY=", 0) != 0) vars.emplace_back(*e);
    vars.push_back("DISPLAY=" + display_);
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "openbox";
    char* argv[] = {program.data(), nullptr};
    if (posix_spawnp(&pid_, "openbox", &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0 && !(ready_ = has_taken_display()) && std::chrono::steady_clock::now() < end) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;  // it gave up, another manager may hold the display
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~WindowManager() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= end) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Whether openbox (and xprop, to see it) is installed.
  bool found() const { return found_; }
  // Whether it has taken the display.
  bool ready() const { return ready_; }

 private:
  // The root window names a check window, and that window names it back: the manager is up.
  bool has_taken_display() const {
    const std::string root = command_output("DISPLAY=" + display_ + " timeout 20 xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null");
    const auto hex = root.find("window id # ");
    if (hex == std::string::npos) return false;
    const std::string id = root.substr(hex + 12, root.find_first_of(" \n", hex + 12) - hex - 12);
    const std::string check =
        command_output("DISPLAY=" + display_ + " timeout 20 xprop -id " + id + " -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null");
    return check.find("window id # " + id) != std::string::npos;
  }

  std::string display_;
  pid_t pid_ = -1;
  bool found_ = false;
  bool ready_ = false;
};

// Run before the page's scripts: the guided tour, which starts by itself for a new writer, counts as seen.
inline const std::string kTourSeen =
    R"JS(try { if (localStorage.getItem("quillary.tour.done") === null) localStorage.setItem("quillary.tour.done", "1"); } catch (e) {})JS";

struct AppOptions {
  std::string page_script;  // JavaScript run in the page at document end; empty: none
  std::string start_script = kTourSeen;  // JavaScript run before the page's own scripts; empty: none
  // Extra environment: a value sets the variable, nothing removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::string binary = FRAMEWICK_BINARY_PATH;
};

class AppUnderXvfb {
 public:
  AppUnderXvfb(const AppFolders& folders, AppOptions options) {
    std::vector<std::pair<std::string, std::optional<std::string>>> env = {
        {"XDG_DATA_HOME", folders.data_home().string()},
        {"XDG_CONFIG_HOME", folders.config_home().string()},
        {"XDG_CACHE_HOME", folders.cache_home().string()},
        {"NO_AT_BRIDGE", "1"},
        {"FRAMEWICK_TEST_START_SCRIPT", std::nullopt},
        {"FRAMEWICK_TEST_PAGE_SCRIPT", std::nullopt},
    };
    const int n = ++script_counter();
    if (!options.start_script.empty()) {
      start_path_ = folders.root / ("start-" + std::to_string(n) + ".js");
      std::ofstream(start_path_) << options.start_script;
      env[env.size() - 2].second = start_path_.string();
    }
    if (!options.page_script.empty()) {
      script_path_ = folders.root / ("page-" + std::to_string(n) + ".js");
      std::ofstream(script_path_) << options.page_script;
      env.back().second = script_path_.string();
    }
    // Without a session bus the toolkit would launch one of its own that outlives the app; a bus that
    // is not there makes the keychain unavailable instead.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) env.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folders.root / "no-bus").string());
    for (auto& e : options.env) env.push_back(std::move(e));
    start(options.binary, env);
  }

  ~AppUnderXvfb() { stop(); }
  AppUnderXvfb(const AppUnderXvfb&) = delete;
  AppUnderXvfb& operator=(const AppUnderXvfb&) = delete;

  pid_t pid() const { return pid_; }

  // Waits (bounded) for the first console.log message that starts with prefix and answers the rest of it;
  // nothing when the time runs out or the app's output ends first.
  std::optional<std::string> wait_for_console(std::string_view prefix, std::chrono::milliseconds timeout = 300s) {
    std::unique_lock lock(mutex_);
    std::optional<std::string> found;
    cv_.wait_for(lock, timeout, [&] {
      for (const auto& m : console_) {
        if (m.rfind(prefix, 0) != 0) continue;
        found = m.substr(prefix.size());
        return true;
      }
      return output_ended_;
    });
    return found;
  }

  // The same for a message whose rest is JSON; nothing also when it does not parse.
  std::optional<nlohmann::json> wait_for_json(std::string_view prefix, std::chrono::milliseconds timeout = 300s) {
    auto text = wait_for_console(prefix, timeout);
    if (!text) return std::nullopt;
    auto value = nlohmann::json::parse(*text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
  }

  // Every console.log message so far, in order.
  std::vector<std::string> console() const {
    std::lock_guard lock(mutex_);
    return console_;
  }
  std::string stderr_text() const {
    std::lock_guard lock(mutex_);
    return err_;
  }
  // All output so far.
  std::string output() const {
    std::lock_guard lock(mutex_);
    return "--- stdout ---\n" + out_ + "--- stderr ---\n" + err_;
  }
  // The output for a failing test's message and, while the app runs, what its processes are doing
  // (a start that never reaches the page shows where it waits).
  std::string transcript() const {
    if (pid_ <= 0) return output();
    const std::string pid = std::to_string(pid_);
    return output() + "--- processes ---\n" +
           command_output("ps -e -o pgid,pid,ppid,stat,wchan:32,etime,time,args | awk 'NR == 1 || $1 == " + pid + "'") +
           "--- their threads ---\n" +
           command_output("command -v gdb >/dev/null && for p in $(ps -e -o pgid=,pid= | awk '$1 == " + pid +
                          " { print $2 }'); do echo \"pid $p\"; timeout 60 gdb -p $p -batch -nx -ex 'thread apply all bt 12' "
                          "2>/dev/null | grep -E '^(Thread|#)'; done");
  }

  // Waits (bounded) for the app to end by itself: its exit status, or 128 + the signal that ended it.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return status_;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
      int raw = 0;
      const pid_t r = waitpid(pid_, &raw, WNOHANG);
      if (r == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      } else if (r < 0) {
        status_ = -1;
      } else {
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(10ms);
      }
    }
    // What the app wrote before it ended is read before its status is answered (bounded, since
    // the web view's helpers may hold the pipes a little longer).
    if (status_) {
      std::unique_lock lock(mutex_);
      cv_.wait_for(lock, 2s, [&] { return output_ended_; });
    }
    return status_;
  }

  // Ends the app as a user's quit would (the web view's helper processes then store what they hold),
  // then whatever of its process group remains. Answers the exit status.
  int stop() {
    if (pid_ > 0) {
      if (!wait_exit(0ms)) {
        kill(pid_, SIGTERM);
        if (!wait_exit(60s)) {
          kill(-pid_, SIGKILL);
          wait_exit(10s);
        }
      }
      // The helper processes end once the app is gone; give them time to write, then insist.
      const auto end = std::chrono::steady_clock::now() + 30s;
      while (kill(-pid_, 0) == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
      kill(-pid_, SIGKILL);
      pid_ = -1;
    }
    if (reader_.joinable()) {
      {
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, 10s, [&] { return output_ended_; });
      }
      stopping_ = true;  // a process outside the group may still hold the pipes
      reader_.join();
    }
    return status_.value_or(-1);
  }

 private:
  static int& script_counter() {
    static int n = 0;
    return n;
  }

  void start(const std::string& binary, const std::vector<std::pair<std::string, std::optional<std::string>>>& env) {
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      std::string_view kv(*e);
      const auto name = kv.substr(0, kv.find('='));
      bool replaced = false;
      for (const auto& [k, _] : env) replaced = replaced || k == name;
      if (!replaced) vars.emplace_back(kv);
    }
    // A later entry of a name (the options' own) wins over an earlier one (the defaults).
    for (size_t i = 0; i < env.size(); i++) {
      const auto& [k, v] = env[i];
      bool later = false;
      for (size_t j = i + 1; j < env.size(); j++) later = later || env[j].first == k;
      if (v && !later) vars.push_back(k + "=" + *v);
    }
    std::vector<char*> envp;
    for (auto& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);  // a group of its own, so its helper processes can be ended with it
    std::string path = binary;
    char* argv[] = {path.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, &attr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(out[1]);
    close(err[1]);
    reader_ = std::thread([this, o = out[0], e = err[0]] { read_output(o, e); });
  }

  void read_output(int out_fd, int err_fd) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string out_partial, err_partial;
    int open_fds = 2;
    while (open_fds > 0 && !stopping_) {
      if (poll(fds, 2, 100) <= 0) continue;
      for (auto& f : fds) {
        if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[65536];
        const ssize_t n = read(f.fd, buf, sizeof buf);
        if (n <= 0) {
          close(f.fd);
          f.fd = -1;
          --open_fds;
          continue;
        }
        std::lock_guard lock(mutex_);
        const bool is_out = f.fd == out_fd;
        (is_out ? out_ : err_).append(buf, static_cast<std::size_t>(n));
        std::string& partial = is_out ? out_partial : err_partial;
        partial.append(buf, static_cast<std::size_t>(n));
        take_console_lines(partial);
        cv_.notify_all();
      }
    }
    for (auto& f : fds)
      if (f.fd >= 0) close(f.fd);
    std::lock_guard lock(mutex_);
    output_ended_ = true;
    cv_.notify_all();
  }

  // Lines look like "<source>:<line>:<column>: CONSOLE LOG <message>".
  void take_console_lines(std::string& partial) {
    static constexpr std::string_view tag = " CONSOLE LOG ";
    std::size_t start = 0;
    for (std::size_t nl; (nl = partial.find('\n', start)) != std::string::npos; start = nl + 1) {
      std::string_view line(partial.data() + start, nl - start);
      if (auto at = line.find(tag); at != std::string_view::npos) console_.emplace_back(line.substr(at + tag.size()));
    }
    partial.erase(0, start);
  }

  std::filesystem::path script_path_;
  std::filesystem::path start_path_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::thread reader_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::string out_, err_;
  std::vector<std::string> console_;
  bool output_ended_ = false;
};

}  // namespace e2e
