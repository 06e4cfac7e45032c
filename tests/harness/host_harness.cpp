// The host harness: the real dispatcher and command bodies, spoken to over JSON lines.
//   in:  {"cmd": NAME, "args": {...}}            answered by {"id": N, "ok": true, "value": ...}
//                                                 or {"id": N, "ok": false, "error": SENTENCE}
//        {"harness": "pick_folder", "answer": "/path" | null | false}
//                                                 sets what the next folder picker answers (false: a
//                                                 pick that is not a local folder); not counted
//   out: {"event": NAME, "payload": {...}}        host events, as they happen
// N counts the requests from 1; in-place commands answer in order, task commands when they end.
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>

#include "lib/dispatch.hpp"
#include "lib/setup_app.hpp"
#include "shell/app.hpp"
#include "shell/json_text.hpp"
#include "shell/runtime.hpp"

namespace {

std::mutex out_mutex;

void write_line(const std::string& line) {
  std::lock_guard lock(out_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The raw text of a top-level member of a JSON object text, so that keys given twice inside it stay
// visible to the command that checks for them; empty when absent.
std::string member_text(const std::string& text, const std::string& key) {
  std::size_t i = 0, depth = 0;
  auto skip_string = [&](std::size_t start) {
    std::size_t j = start + 1;
    while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
    return j + 1;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t end = skip_string(i);
      if (depth == 1 && text.compare(i + 1, end - i - 2, key) == 0) {
        std::size_t j = end;
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == ':')) ++j;
        const std::size_t start = j;
        std::size_t d = 0;
        for (; j < text.size(); ++j) {
          if (text[j] == '"') { j = skip_string(j) - 1; continue; }
          if (text[j] == '{' || text[j] == '[') ++d;
          else if (text[j] == '}' || text[j] == ']') { if (d == 0) break; if (--d == 0) { ++j; break; } }
          else if (d == 0 && text[j] == ',') break;
        }
        return text.substr(start, j - start);
      }
      i = end;
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    else if (c == '}' || c == ']') --depth;
    ++i;
  }
  return {};
}

class LineEvents : public shell::EventSink {
 public:
  void emit(std::string name, nlohmann::json payload) override {
    nlohmann::json line{{"event", std::move(name)}, {"payload", std::move(payload)}};
    write_line(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
};

class ScriptedDialog : public shell::DialogService {
 public:
  void set_next(shell::FolderPick pick) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(pick));
  }
  void pick_folder(const std::string&, std::function<void(shell::FolderPick)> done) override {
    shell::FolderPick pick{true, std::nullopt};
    {
      std::lock_guard lock(mutex_);
      if (!answers_.empty()) {
        pick = answers_.front();
        answers_.pop_front();
      }
    }
    done(pick);
  }

 private:
  std::mutex mutex_;
  std::deque<shell::FolderPick> answers_;
};

class HarnessApp : public shell::App {
 public:
  explicit HarnessApp(shell::Context context) : context_(std::move(context)) {}
  const shell::Context& context() const override { return context_; }
  shell::StateStore& state() override { return state_; }
  std::optional<std::string> register_service(std::unique_ptr<shell::Service> s) override {
    return services_.add(std::move(s));
  }
  std::vector<std::string> service_names() const override { return services_.names(); }

 private:
  shell::Context context_;
  shell::StateStore state_;
  shell::ServiceRegistry services_;
};

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  HarnessApp app(generate_context());
  if (auto error = lib::setup_app(app)) {
    std::fprintf(stderr, "set-up failed: %s\n", error->c_str());
    return 1;
  }
  shell::Runtime runtime;
  LineEvents events;
  ScriptedDialog dialog;
  shell::AppHandle handle;
  handle.context = &app.context();
  handle.paths = shell::PathResolver(app.context().identity.identifier);
  handle.state = &app.state();
  handle.io = &runtime.io();
  handle.events = &events;
  handle.dialog = &dialog;

  std::mutex pending_mutex;
  std::condition_variable all_answered;
  std::size_t pending = 0;
  std::uint64_t next_id = 0;

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    // The arguments are read apart, as the shell reads the page's, so that their depth is checked first.
    auto input = nlohmann::json::parse(
        line,
        [](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
          return !(depth == 1 && event == nlohmann::json::parse_event_t::key && parsed == "args");
        },
        false);
    if (input.is_object() && input.contains("harness")) {
      if (input["harness"] == "pick_folder") {
        const auto& a = input.value("answer", nlohmann::json());
        if (a.is_string()) dialog.set_next({false, a.get<std::string>()});
        else if (a.is_boolean() && !a.get<bool>()) dialog.set_next({false, std::nullopt});
        else dialog.set_next({true, std::nullopt});
      }
      continue;
    }
    const std::uint64_t id = ++next_id;
    {
      std::lock_guard lock(pending_mutex);
      ++pending;
    }
    shell::Request request;
    request.reply = std::make_shared<shell::Reply>([id, &pending_mutex, &pending, &all_answered](std::string env) {
      // Splice the id in front of the envelope's fields.
      write_line("{\"id\":" + std::to_string(id) + "," + env.substr(1));
      std::lock_guard lock(pending_mutex);
      if (--pending == 0) all_answered.notify_all();
    });
    if (!input.is_object() || !input.contains("cmd") || !input["cmd"].is_string()) {
      request.reply->reject("each line must be a JSON object with a text `cmd`");
      continue;
    }
    request.command = input["cmd"].get<std::string>();
    request.args_text = member_text(line, "args");
    if (request.args_text.empty()) request.args_text = "{}";
    auto args = shell::read_args(request.command, request.args_text);
    if (auto* refused = std::get_if<std::string>(&args)) {
      request.reply->reject(*refused);
      continue;
    }
    request.args = std::move(std::get<nlohmann::json>(args));
    runtime.post_command([&handle, request = std::move(request)]() mutable {
      if (!lib::dispatch_command(handle, request)) request.reply->reject(shell::unknown_command_text(request.command));
    });
  }
  std::unique_lock lock(pending_mutex);
  all_answered.wait(lock, [&] { return pending == 0; });
  lock.unlock();
  runtime.stop();
  return 0;
}
