// Large messages from the page arrive in pieces under a one-time id (see bridge_script.hpp). The host
// hands the id out (128 random bits, so it cannot be guessed) and releases it when the message is
// whole, when a piece breaks a limit, when the page navigates (clear) or when no piece came for the
// idle limit. Used on the GTK thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

class MessagePieces {
 public:
  using Clock = std::chrono::steady_clock;
  struct Limits {
    std::size_t message_bytes = 192u << 20;  // the page pieces messages of up to 64 Mi UTF-16 units
    std::size_t total_bytes = 256u << 20;    // held across all open messages
    std::size_t open = 4;
    Clock::duration idle = std::chrono::seconds(30);
  };

  MessagePieces();
  MessagePieces(Limits limits, std::function<std::string()> new_id);

  // A fresh id for a message of about `units` UTF-16 units; nothing while too many are open.
  std::optional<std::string> begin(std::size_t units, Clock::time_point now);
  // Adds a piece; false when the id is not open or the message broke a limit (it is then dropped).
  bool add(std::string_view id, std::string_view piece, Clock::time_point now);
  // Adds the last piece and answers the whole message, its id released; nothing when add fails.
  std::optional<std::string> finish(std::string_view id, std::string_view piece, Clock::time_point now);
  // The page is gone: every open message is dropped.
  void clear();
  std::size_t open() const { return partials_.size(); }

  // 32 hexadecimal digits from the system's secure random source.
  static std::string random_id();

 private:
  struct Partial {
    std::string text;
    Clock::time_point last;
  };
  void expire(Clock::time_point now);
  void drop(std::map<std::string, Partial, std::less<>>::iterator it);

  const Limits limits_;
  std::function<std::string()> new_id_;
  std::map<std::string, Partial, std::less<>> partials_;
  std::size_t held_ = 0;
};

}  // namespace shell
