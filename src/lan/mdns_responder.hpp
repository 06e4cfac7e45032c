// The mDNS (DNS-SD) responder that advertises the hub on the local network.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lan {

struct ServiceDescription {
  std::string type;      // "_name._tcp.local."
  std::string instance;  // the instance name
  std::string host;      // "name.local."
  std::uint16_t port = 0;
  std::vector<std::string> txt;  // "key=value" properties
};

// One address of a network interface, as published for the service's host name.
struct InterfaceAddress {
  int ifindex = 0;
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};  // the first four for IPv4
  bool operator==(const InterfaceAddress&) const = default;
};
using AddressSource = std::function<std::vector<InterfaceAddress>()>;

// Addresses of the interfaces that are up, loopback left out.
std::vector<InterfaceAddress> system_interface_addresses();

// A running responder (on a thread of its own); destroying it shuts it down and waits for its thread.
class MdnsResponder {
 public:
  virtual ~MdnsResponder() = default;
};

// Creates a responder and registers the service with it; nothing when no responder can be created.
// A service that cannot be described or registered still leaves the responder.
using ResponderFactory = std::function<std::unique_ptr<MdnsResponder>(const ServiceDescription&)>;

// The responder through the system's Avahi daemon; the service's host name gets the addresses of the
// source, kept current, and name collisions pick the next free name.
ResponderFactory avahi_responder_factory(AddressSource source = system_interface_addresses);

// Shuts a responder down on a thread of its own, without waiting for it.
void shut_down_without_waiting(std::unique_ptr<MdnsResponder> responder);

}  // namespace lan
