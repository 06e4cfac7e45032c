#include "shell/page_events.hpp"

#include "shell/json_text.hpp"
#include "shell/main_thread.hpp"

namespace shell {

namespace {

bool has_long_string(const nlohmann::json& v, std::size_t longest) {
  if (v.is_string()) return v.get_ref<const std::string&>().size() > longest;
  if (!v.is_structured()) return false;
  for (const auto& item : v)
    if (has_long_string(item, longest)) return true;
  return false;
}

constexpr const char* kBridge = "window.__framewickBridge";

}  // namespace

PageEventQueue::PageEventQueue(std::function<void(std::string)> deliver, std::size_t batch_bytes,
                               std::size_t piece_bytes)
    : deliver_(std::move(deliver)), batch_bytes_(batch_bytes), piece_bytes_(piece_bytes) {}

void PageEventQueue::emit(std::string name, nlohmann::json payload) {
  Item item;
  if (has_long_string(payload, piece_bytes_)) {
    item.large = nlohmann::json::array({std::move(name), std::move(payload)});
  } else {
    item.text += '[';
    append_json(item.text, name);
    item.text += ',';
    append_json(item.text, payload);
    item.text += ']';
  }
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(item));
    schedule = schedule_locked();
  }
  // Outside the lock: on the GTK thread itself the drain runs at once.
  if (schedule) on_main_thread([this] { drain(); });
}

void PageEventQueue::set_ready(bool ready) {
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    ready_ = ready;
    schedule = ready_ && schedule_locked();
  }
  if (schedule) on_main_thread([this] { drain(); });
}

bool PageEventQueue::schedule_locked() {
  if (scheduled_ || !ready_ || queue_.empty()) return false;
  scheduled_ = true;
  return true;
}

// A long string of the payload becomes `__take(n)` in the batch, after n scripts that each hand the page one piece
// of its escaped text, cut only between characters.
void PageEventQueue::append_large(std::string& batch, const nlohmann::json& pair,
                                  std::vector<std::string>& scripts) const {
  batch += '[';
  append_json(batch, pair[0]);
  batch += ',';
  append_json(batch, pair[1], [&](std::string& out, const std::string& s) {
    if (s.size() <= piece_bytes_) return false;
    const std::size_t first = scripts.size();
    for (std::size_t at = 0; at < s.size();) {
      std::size_t end = std::min(s.size(), at + piece_bytes_);
      while (end < s.size() && end > at + 1 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
      std::string script = std::string(kBridge) + "&&" + kBridge + ".__piece(\"";
      if (!append_escaped(script, std::string_view(s).substr(at, end - at))) {
        scripts.resize(first);  // not UTF-8: written inline, with its replacement characters
        return false;
      }
      script += "\")";
      scripts.push_back(std::move(script));
      at = end;
    }
    out += std::string(kBridge) + ".__take(" + std::to_string(scripts.size() - first) + ")";
    return true;
  });
  batch += ']';
}

std::vector<std::string> PageEventQueue::take_batch() {
  std::vector<std::string> scripts;
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return scripts;
  // Top-level code, not a function: the web view would read a function's body twice.
  std::string batch = std::string(kBridge) + "&&" + kBridge + ".__deliver([";
  std::size_t bytes = 0;
  bool first = true;
  // A batch takes at least one event, so a single large one goes alone; an event with a long string
  // ends its batch.
  while (!queue_.empty() && (first || bytes + queue_.front().text.size() <= batch_bytes_)) {
    if (!first) batch += ',';
    Item& item = queue_.front();
    const bool large = !item.large.is_null();
    if (large) {
      append_large(batch, item.large, scripts);
    } else {
      bytes += item.text.size();
      batch += item.text;
    }
    queue_.pop_front();
    first = false;
    if (large) break;
  }
  batch += "])";
  scripts.push_back(std::move(batch));
  return scripts;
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
    for (auto& script : take_batch()) deliver_(std::move(script));
  }
}

}  // namespace shell
