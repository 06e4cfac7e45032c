// The one ordered road from the host to the page: the answers to the page's calls and the events, filled
// from any thread and handed over on the GTK thread in the order they came. Events wait until the page
// has said it is ready; answers never wait for that. A call the page numbered is answered by a script,
// `__answer(number, envelope)`, so that the page reads answers and events in exactly this order; other
// messages are answered through the web view's reply to them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "shell/events.hpp"

namespace shell {

class PageEventQueue : public EventSink {
 public:
  // Answers one call with its envelope's JSON text; runs on the GTK thread.
  using Answer = std::function<void(std::string envelope)>;
  // One thing handed to the page: a script run in it, or, when `answer` is set, the answer to a call
  // with `text` as its envelope.
  struct Delivery {
    std::string text;
    Answer answer;
  };

  // deliver runs each script on the GTK thread, in order. A string value longer than piece_bytes (a
  // large frame, a large project) reaches the page ahead of its batch or answer in scripts of about that
  // size, which the web view reads far faster than one script of many megabytes. Scripts and answers are
  // written on the thread that queues them; the GTK thread only hands them over, a few milliseconds
  // of them in each turn of its loop.
  explicit PageEventQueue(std::function<void(std::string script)> deliver, std::size_t batch_bytes = 4u << 20,
                          std::size_t piece_bytes = 1u << 20);

  void emit(std::string name, nlohmann::json payload) override;
  // The answer to the call numbered `call` of the page `page`, after everything queued before it. Its
  // long strings go in pieces, as an event's do. Nothing is sent when that page is gone.
  void answer_call(std::uint64_t call, const nlohmann::json& envelope, std::uint64_t page);
  // The reply to a message the page did not number, after everything queued before it.
  void answer(const nlohmann::json& envelope, Answer to);
  // GTK thread: the page is ready (listeners attached) or gone (navigating away: a new page follows).
  void set_ready(bool ready);
  // The page that calls now.
  std::uint64_t page() const { return page_.load(); }

  // What goes to the page next: one batch of events, its pieces first, or one answer; removes it.
  // Empty when nothing can go.
  std::vector<Delivery> take_batch();

 private:
  struct Item {
    std::string text;                 // an event's [name, payload] pair, an answer's script or a reply's envelope
    std::vector<std::string> pieces;  // scripts with its long strings, which `text` takes
    bool answer = false;              // an answer or a reply, which never waits for the page
    Answer reply;                     // set for replies
    std::uint64_t page = 0;           // answers: the page they are for
  };
  // Appends the value's text to item.text, its long strings as pieces.
  void encode(const nlohmann::json& value, Item& item) const;
  void schedule_locked();
  void drain();

  std::function<void(std::string)> deliver_;
  const std::size_t batch_bytes_;
  const std::size_t piece_bytes_;
  std::mutex mutex_;
  std::deque<Item> queue_;
  std::deque<Item> held_;  // events that came while the page was not ready, in order
  std::size_t answers_ = 0;  // in queue_
  bool scheduled_ = false;
  bool ready_ = false;
  std::atomic<std::uint64_t> page_{1};
  std::deque<Delivery> handing_;  // GTK thread: taken, not yet handed over
};

}  // namespace shell
