// The one ordered queue of events for the page: filled from any thread, drained in batches on the
// GTK thread once the page has said it is ready.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "shell/events.hpp"

namespace shell {

class PageEventQueue : public EventSink {
 public:
  // deliver runs on the GTK thread with a script that hands one batch to the page.
  explicit PageEventQueue(std::function<void(std::string script)> deliver, std::size_t batch_bytes = 4u << 20);

  void emit(std::string name, nlohmann::json payload) override;
  // GTK thread: the page is ready (listeners attached) or gone (navigating away).
  void set_ready(bool ready);

  // Builds the script for the next batch and removes its events; empty when nothing waits.
  std::string take_batch();

 private:
  void schedule_locked();
  void drain();

  std::function<void(std::string)> deliver_;
  const std::size_t batch_bytes_;
  std::mutex mutex_;
  std::deque<std::string> queue_;  // each an encoded [name, payload] pair
  bool scheduled_ = false;
  bool ready_ = false;
};

}  // namespace shell
