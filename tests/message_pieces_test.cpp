#include "shell/message_pieces.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using shell::MessagePieces;
using namespace std::chrono_literals;

const MessagePieces::Clock::time_point t0{};

MessagePieces small() { return MessagePieces({.message_bytes = 10, .total_bytes = 16, .open = 2, .idle = 30s}, MessagePieces::random_id); }

TEST(MessagePieces, JoinsThePiecesOfOneMessageOnceUnderAFreshId) {
  MessagePieces pieces = small();
  auto a = pieces.begin(6, t0), b = pieces.begin(3, t0);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(pieces.add(*a, "ab", t0));
  EXPECT_TRUE(pieces.add(*b, "x", t0));
  EXPECT_TRUE(pieces.add(*a, "cd", t0));
  EXPECT_EQ(pieces.finish(*a, "ef", t0), "abcdef");
  EXPECT_EQ(pieces.finish(*b, "yz", t0), "xyz");
  // Spent ids, and ids never handed out, take nothing.
  EXPECT_FALSE(pieces.add(*a, "g", t0));
  EXPECT_FALSE(pieces.finish(*b, "", t0));
  EXPECT_FALSE(pieces.add("00000000000000000000000000000000", "g", t0));
  EXPECT_EQ(pieces.open(), 0u);
}

TEST(MessagePieces, DropsAMessageThatBreaksALimitIsLeftIdleOrWhosePageWentAway) {
  MessagePieces pieces = small();
  auto a = pieces.begin(0, t0);
  EXPECT_FALSE(pieces.add(*a, "12345678901", t0));  // one message: at most 10 bytes
  EXPECT_FALSE(pieces.add(*a, "1", t0));           // and it is gone
  auto b = pieces.begin(0, t0), c = pieces.begin(0, t0);
  EXPECT_FALSE(pieces.begin(0, t0));  // at most two open
  EXPECT_TRUE(pieces.add(*b, "1234567890", t0));
  EXPECT_FALSE(pieces.add(*c, "1234567", t0));  // 17 bytes held in all
  auto d = pieces.begin(0, t0);
  ASSERT_TRUE(d);
  EXPECT_FALSE(pieces.add(*b, "", t0 + 30s));  // idle for 30 s
  auto e = pieces.begin(0, t0 + 30s);
  ASSERT_TRUE(e);
  pieces.clear();
  EXPECT_FALSE(pieces.finish(*e, "x", t0 + 30s));
  EXPECT_EQ(pieces.open(), 0u);
}

TEST(MessagePieces, IdsAreRandomHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const auto id = MessagePieces::random_id();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
