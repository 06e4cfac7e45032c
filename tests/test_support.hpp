// Shared helpers of the host's tests: a dispatcher call that waits for its one answer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lib/dispatch.hpp"
#include "shell/runtime.hpp"

namespace testing_support {

struct Answer {
  bool handled = false;
  int answers = 0;
  nlohmann::json envelope;  // {"ok":…, "value"|"error":…}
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
  std::mutex mutex;
  std::vector<std::pair<std::string, nlohmann::json>> events;
};

// A temporary folder, removed at the end of the test.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char tmpl[] = "/tmp/framewick-test-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path, ec);
  }
};

// Dispatches one request and waits (bounded) for its answer, counting how often it was answered.
inline Answer call(const shell::AppHandle& app, const std::string& command, nlohmann::json args = nlohmann::json::object(),
                   std::chrono::milliseconds wait = std::chrono::seconds(20)) {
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
  std::unique_lock lock(*mutex);
  if (handled) cv->wait_for(lock, wait, [&] { return result->answers > 0; });
  Answer a = *result;
  a.handled = handled;
  return a;
}

}  // namespace testing_support
