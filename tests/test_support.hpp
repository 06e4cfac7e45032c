// Shared helpers of the host's tests: a dispatcher call that waits for its one answer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lan/lan_state.hpp"
#include "lib/dispatch.hpp"
#include "shell/runtime.hpp"

namespace testing_support {

// Lets a test send one command through the dispatcher and look at what came back. HostApp builds
// the application handle from its own members, call() sends a request with it and blocks until the
// reply callback has run or the wait is over, and Answer carries the outcome. Events emitted along
// the way collect separately in CollectingEvents. The HostApp must outlive every use of its
// handle, which holds plain pointers into it.
struct Answer {
  bool handled = false;
  int answers = 0;
  nlohmann::json envelope;  // {"ok":…, "value"|"error":…}
  // Needs an envelope that is an object: without an answer it is still JSON null, on which value()
  // throws, so look at answers first.
  bool ok() const { return envelope.value("ok", false); }
  std::string error() const { return envelope.value("error", std::string()); }
  nlohmann::json value() const { return envelope.value("value", nlohmann::json()); }
};

class CollectingEvents : public shell::EventSink {
 public:
  void emit(std::string name, nlohmann::json payload) override {
    std::lock_guard lock(mutex);
    events.emplace_back(std::move(name), std::move(payload));
  }
  // Public because a test that reads events while another thread may still emit has to hold it
  // too.
  std::mutex mutex;
  std::vector<std::pair<std::string, nlohmann::json>> events;
};

// A temporary folder, removed at the end of the test.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    // A writable array, since mkdtemp puts the chosen name over the X's in place.
    char tmpl[] = "/tmp/framewick-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    // A test may have taken away the folder's write permission, which would stop the removal. The
    // error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
  }
};

// The dispatcher's view of an application whose folders are data_home and config_home, with the
// state setup_app leaves behind.
struct HostApp {
  shell::Context context = [] {
    shell::Context c;
    c.identity = {"Framewick Studio", "0.2.1", "com.quillary.desktop"};
    return c;
  }();
  shell::StateStore state;
  shell::Runtime runtime;
  CollectingEvents events;
  shell::AppHandle app;

  HostApp(const std::filesystem::path& data_home, const std::filesystem::path& config_home) {
    app.context = &context;
    app.paths = shell::PathResolver("com.quillary.desktop",
                                    [data = data_home.string(), config = config_home.string()](
                                        const char* name) -> std::optional<std::string> {
                                      if (std::string(name) == "XDG_DATA_HOME") return data;
                                      if (std::string(name) == "XDG_CONFIG_HOME") return config;
                                      // Other variables read as unset, so the real environment
                                      // doesn't leak in through the resolver.
                                      return std::nullopt;
                                    });
    app.state = &state;
    app.io = &runtime.io();
    app.events = &events;
    state.manage(std::make_shared<lan::LanState>());
  }
};

// Dispatches one request and waits (bounded) for its answer, counting how often it was answered.
inline Answer call(const shell::AppHandle& app, const std::string& command, nlohmann::json args = nlohmann::json::object(),
                   std::chrono::milliseconds wait = std::chrono::seconds(20)) {
  // Shared with the reply callback, which may still run after a timed-out call has returned.
  auto mutex = std::make_shared<std::mutex>();
  auto cv = std::make_shared<std::condition_variable>();
  auto result = std::make_shared<Answer>();
  shell::Request request;
  request.command = command;
  request.args = args;
  request.args_text = args.dump();
  request.reply = std::make_shared<shell::Reply>([mutex, cv, result](std::string env) {
    std::lock_guard lock(*mutex);
    ++result->answers;
    result->envelope = nlohmann::json::parse(env);
    cv->notify_all();
  });
  const bool handled = lib::dispatch_command(app, request);
  // Locked only after the dispatch, so that a reply made during it on this same thread can take
  // the mutex.
  std::unique_lock lock(*mutex);
  if (handled) cv->wait_for(lock, wait, [&] { return result->answers > 0; });
  Answer a = *result;
  a.handled = handled;
  return a;
}

}  // namespace testing_support
