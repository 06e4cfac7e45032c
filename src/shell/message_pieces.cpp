/*
 * Large messages are gathered in a map keyed by id: begin opens an entry, add appends to it, and
 * finish appends the last piece and moves the text out. held_ must stay equal to the summed sizes
 * of all open texts, so whatever removes an entry also corrects it. No timer runs: stale entries
 * leave when a later begin, add or finish calls expire.
 */
#include "shell/message_pieces.hpp"

#include <sys/random.h>

#include <algorithm>
#include <stdexcept>

namespace shell {

MessagePieces::MessagePieces() : MessagePieces(Limits{}, random_id) {}

MessagePieces::MessagePieces(Limits limits, std::function<std::string()> new_id)
    : limits_(limits), new_id_(std::move(new_id)) {}

std::string MessagePieces::random_id() {
  unsigned char bytes[16];
  // getrandom may be interrupted by a signal or return fewer bytes than asked, so the loop runs
  // until all 16 are filled.
  for (std::size_t got = 0; got < sizeof bytes;) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no secure random source");
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

void MessagePieces::drop(std::map<std::string, Partial, std::less<>>::iterator it) {
  held_ -= it->second.text.size();
  partials_.erase(it);
}

void MessagePieces::expire(Clock::time_point now) {
  for (auto it = partials_.begin(); it != partials_.end();) {
    // The successor is taken first because drop erases the node that it points at.
    auto next = std::next(it);
    if (now - it->second.last >= limits_.idle) drop(it);
    it = next;
  }
}

std::optional<std::string> MessagePieces::begin(std::size_t units, Clock::time_point now) {
  expire(now);
  if (partials_.size() >= limits_.open) return std::nullopt;
  std::string id = new_id_();
  if (partials_.count(id)) return std::nullopt;
  Partial& p = partials_[id];
  p.last = now;
  // Room for a message of plain text; it grows past that only for other characters.
  p.text.reserve(std::min(units, limits_.message_bytes));
  return id;
}

bool MessagePieces::add(std::string_view id, std::string_view piece, Clock::time_point now) {
  expire(now);
  auto it = partials_.find(id);
  if (it == partials_.end()) return false;
  Partial& p = it->second;
  // held_ already counts this message's earlier pieces, so only the new piece is added to it.
  if (p.text.size() + piece.size() > limits_.message_bytes || held_ + piece.size() > limits_.total_bytes) {
    drop(it);
    return false;
  }
  p.text.append(piece);
  held_ += piece.size();
  p.last = now;
  return true;
}

std::optional<std::string> MessagePieces::finish(std::string_view id, std::string_view piece, Clock::time_point now) {
  if (!add(id, piece, now)) return std::nullopt;
  auto it = partials_.find(id);
  std::string text = std::move(it->second.text);
  // The size is read from the moved-out text, since the entry's own string no longer has a
  // dependable one.
  held_ -= text.size();
  partials_.erase(it);
  return text;
}

void MessagePieces::clear() {
  partials_.clear();
  held_ = 0;
}

}  // namespace shell
