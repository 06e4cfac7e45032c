// The one ordered queue of events for the page: filled from any thread, drained in batches on the
// GTK thread once the page has said it is ready.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "shell/events.hpp"

namespace shell {

class PageEventQueue : public EventSink {
 public:
  // deliver runs on the GTK thread with each script, in order. A string value longer than
  // piece_bytes (a large frame) goes ahead of its batch in scripts of about that size, which the
  // web view reads far faster than one script of many megabytes.
  explicit PageEventQueue(std::function<void(std::string script)> deliver, std::size_t batch_bytes = 4u << 20,
                          std::size_t piece_bytes = 1u << 20);

  void emit(std::string name, nlohmann::json payload) override;
  // GTK thread: the page is ready (listeners attached) or gone (navigating away).
  void set_ready(bool ready);

  // The scripts of the next batch, its pieces first, and removes its events; empty when nothing waits.
  std::vector<std::string> take_batch();

 private:
  struct Item {
    std::string text;         // the encoded [name, payload] pair
    nlohmann::json large;     // or, for an event with a long string, the pair itself
  };
  // Marks a drain as scheduled; true when the caller must start it (after unlocking).
  bool schedule_locked();
  void drain();
  void append_large(std::string& batch, const nlohmann::json& pair, std::vector<std::string>& scripts) const;

  std::function<void(std::string)> deliver_;
  const std::size_t batch_bytes_;
  const std::size_t piece_bytes_;
  std::mutex mutex_;
  std::deque<Item> queue_;
  bool scheduled_ = false;
  bool ready_ = false;
};

}  // namespace shell
