#include "shell/page_events.hpp"

#include "shell/main_thread.hpp"

namespace shell {

PageEventQueue::PageEventQueue(std::function<void(std::string)> deliver, std::size_t batch_bytes)
    : deliver_(std::move(deliver)), batch_bytes_(batch_bytes) {}

void PageEventQueue::emit(std::string name, nlohmann::json payload) {
  std::string item = nlohmann::json(name).dump();
  item.insert(0, "[");
  item += ',';
  item += payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  item += ']';
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(item));
  schedule_locked();
}

void PageEventQueue::set_ready(bool ready) {
  std::lock_guard lock(mutex_);
  ready_ = ready;
  if (ready_) schedule_locked();
}

void PageEventQueue::schedule_locked() {
  if (scheduled_ || !ready_ || queue_.empty()) return;
  scheduled_ = true;
  on_main_thread([this] { drain(); });
}

std::string PageEventQueue::take_batch() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return {};
  std::string script = "window.__framewickBridge&&window.__framewickBridge.__deliver([";
  std::size_t bytes = 0;
  bool first = true;
  // A batch takes at least one event, so a single large one goes alone.
  while (!queue_.empty() && (first || bytes + queue_.front().size() <= batch_bytes_)) {
    if (!first) script += ',';
    bytes += queue_.front().size();
    script += queue_.front();
    queue_.pop_front();
    first = false;
  }
  script += "])";
  return script;
}

void PageEventQueue::drain() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (!ready_ || queue_.empty()) {
        scheduled_ = false;
        return;
      }
    }
    std::string script = take_batch();
    if (!script.empty()) deliver_(std::move(script));
  }
}

}  // namespace shell
