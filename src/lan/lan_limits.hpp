// The relay's limits, for both roles.
#pragma once

#include <chrono>
#include <cstddef>

namespace lan {

using namespace std::chrono_literals;

constexpr std::size_t kLargestFrame = 12582912;        // 12 MiB, a message and a frame, both ways
constexpr std::size_t kUntrustedFrame = 1024;          // a received binary message before trust
constexpr std::size_t kWriteBufferBytes = 131072;
constexpr std::size_t kRegisteredLimit = 32;           // registered connections at accept time
constexpr unsigned kHandshakingLimit = 64;             // accepted sockets still in their handshake
constexpr unsigned kRateLimit = 400;                   // received messages in one window
constexpr auto kRateWindow = 1s;
constexpr auto kHandshakeTimeout = 10s;                // also bounds the closing handshake
constexpr auto kConnectTimeout = 10s;
constexpr auto kTrustDeadline = 30s;
constexpr auto kPairingGrace = 10s;                    // after registration, no newcomer may displace it
constexpr auto kIdleLimit = 86400s;
constexpr auto kWriteTimeout = 30s;                    // one socket write to a peer that stopped reading
constexpr std::size_t kQueuedBytesLimit = 32u << 20;   // outgoing bytes waiting for one connection
constexpr auto kAcceptErrorPause = 100ms;

}  // namespace lan
