#include "shell/page_events.hpp"

#include "shell/json_text.hpp"
#include "shell/main_thread.hpp"

namespace shell {

namespace {

constexpr const char* kBridge = "window.__framewickBridge";
// The GTK thread hands over scripts for about this long in one turn of its loop.
constexpr auto kTurn = std::chrono::milliseconds(4);

}  // namespace

PageEventQueue::PageEventQueue(std::function<void(std::string)> deliver, std::size_t batch_bytes,
                               std::size_t piece_bytes)
    : deliver_(std::move(deliver)), batch_bytes_(batch_bytes), piece_bytes_(piece_bytes) {}

// A long string becomes `__take(n)` in the text, after n scripts that each hand the page one piece of its
// escaped text, cut only between characters.
void PageEventQueue::encode(const nlohmann::json& value, Item& item) const {
  append_json(item.text, value, [&](std::string& out, const std::string& s) {
    if (s.size() <= piece_bytes_) return false;
    const std::size_t first = item.pieces.size();
    for (std::size_t at = 0; at < s.size();) {
      std::size_t end = std::min(s.size(), at + piece_bytes_);
      while (end < s.size() && end > at + 1 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
      std::string script = std::string(kBridge) + "&&" + kBridge + ".__piece(\"";
      if (!append_escaped(script, std::string_view(s).substr(at, end - at))) {
        item.pieces.resize(first);  // not UTF-8: written inline, with its replacement characters
        return false;
      }
      script += "\")";
      item.pieces.push_back(std::move(script));
      at = end;
    }
    out += std::string(kBridge) + ".__take(" + std::to_string(item.pieces.size() - first) + ")";
    return true;
  });
}

void PageEventQueue::emit(std::string name, nlohmann::json payload) {
  Item item;
  item.text += '[';
  append_json(item.text, name);
  item.text += ',';
  encode(payload, item);
  item.text += ']';
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(item));
  schedule_locked();
}

void PageEventQueue::answer_call(std::uint64_t call, const nlohmann::json& envelope, std::uint64_t page) {
  Item item;
  item.text = std::string(kBridge) + "&&" + kBridge + ".__answer(" + std::to_string(call) + ",";
  encode(envelope, item);
  item.text += ')';
  item.answer = true;
  item.page = page;
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(item));
  ++answers_;
  schedule_locked();
}

void PageEventQueue::answer(const nlohmann::json& envelope, Answer to) {
  Item item;
  append_json(item.text, envelope);
  item.answer = true;
  item.reply = std::move(to);
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(item));
  ++answers_;
  schedule_locked();
}

void PageEventQueue::set_ready(bool ready) {
  std::lock_guard lock(mutex_);
  ready_ = ready;
  if (!ready) {
    ++page_;
    return;
  }
  // What waited for the page goes first, in its order.
  while (!held_.empty()) {
    queue_.push_front(std::move(held_.back()));
    held_.pop_back();
  }
  schedule_locked();
}

void PageEventQueue::schedule_locked() {
  if (scheduled_ || queue_.empty() || (!ready_ && answers_ == 0)) return;
  scheduled_ = true;
  on_main_thread_later([this] { drain(); });
}

std::vector<PageEventQueue::Delivery> PageEventQueue::take_batch() {
  std::vector<Delivery> out;
  std::lock_guard lock(mutex_);
  while (!ready_ && !queue_.empty() && !queue_.front().answer) {
    held_.push_back(std::move(queue_.front()));
    queue_.pop_front();
  }
  if (queue_.empty()) return out;

  if (queue_.front().answer) {
    Item item = std::move(queue_.front());
    queue_.pop_front();
    --answers_;
    if (item.reply) {
      out.push_back({std::move(item.text), std::move(item.reply)});
    } else if (item.page == page_.load()) {
      for (auto& piece : item.pieces) out.push_back({std::move(piece), {}});
      out.push_back({std::move(item.text), {}});
    }
    return out;  // empty for a page that is gone: the drain takes on
  }

  // Top-level code, not a function: the web view would read a function's body twice.
  std::string batch = std::string(kBridge) + "&&" + kBridge + ".__deliver([";
  std::size_t bytes = 0;
  bool first = true;
  // A batch takes at least one event, so a single large one goes alone; an event with a long string
  // and an answer end a batch.
  while (!queue_.empty() && !queue_.front().answer && (first || bytes + queue_.front().text.size() <= batch_bytes_)) {
    if (!first) batch += ',';
    Item& item = queue_.front();
    const bool large = !item.pieces.empty();
    for (auto& piece : item.pieces) out.push_back({std::move(piece), {}});
    bytes += item.text.size();
    batch += item.text;
    queue_.pop_front();
    first = false;
    if (large) break;
  }
  batch += "])";
  out.push_back({std::move(batch), {}});
  return out;
}

void PageEventQueue::drain() {
  const auto started = std::chrono::steady_clock::now();
  for (;;) {
    if (handing_.empty()) {
      auto next = take_batch();
      if (next.empty()) {
        std::lock_guard lock(mutex_);
        // Something may have come between the take and the lock.
        if (queue_.empty()) {
          scheduled_ = false;
          return;
        }
        continue;
      }
      for (auto& d : next) handing_.push_back(std::move(d));
    }
    Delivery d = std::move(handing_.front());
    handing_.pop_front();
    if (d.answer) d.answer(std::move(d.text)); else deliver_(std::move(d.text));
    if (std::chrono::steady_clock::now() - started >= kTurn) {
      // The rest in a later turn, once input and drawing have had theirs.
      on_main_thread_later([this] { drain(); }, true);
      return;
    }
  }
}

}  // namespace shell
