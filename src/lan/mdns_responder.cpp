/*
 * Advertises one service, and the host name it points to, through the Avahi daemon. The factory
 * builds a responder whose client callback fills two entry groups, addresses first and then the
 * service, because the service record names the host and a collision may just have changed that
 * name. A repeating timer compares the interfaces' current addresses with the last published list
 * and publishes again when they differ. Once the poll thread runs, the names, groups and flags are
 * touched only from its callbacks, so the responder has no mutex of its own.
 */
#include "lan/mdns_responder.hpp"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <tuple>

namespace lan {

namespace {

constexpr unsigned kRefreshMs = 5000;
// Bounds the collision retries of one publish call; after 32 refusals the call returns with
// nothing committed and keeps the newest name for the next call.
constexpr int kRenames = 32;

// Removes the suffix once, or returns the name unchanged. The constructor nests two calls:
// "name.local." loses "." and then ".local", leaving "name", the part that can be renamed.
std::string without_suffix(std::string name, std::string_view suffix) {
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}

// Every call into Avahi after start-up runs on its poll thread (callbacks) or under its lock.
class AvahiResponder : public MdnsResponder {
 public:
  AvahiResponder(const ServiceDescription& service, AddressSource source)
      : service_(service), source_(std::move(source)) {
    type_ = without_suffix(without_suffix(service.type, "."), ".local");
    host_label_ = without_suffix(without_suffix(service.host, "."), ".local");
    instance_ = service.instance;
  }

  ~AvahiResponder() override {
    // Stopping joins the poll thread, so no callback can run while the client is freed; the poll
    // object goes last because the client still uses it. The null checks let a responder whose
    // start() failed halfway be destroyed too.
    if (poll_) avahi_threaded_poll_stop(poll_);
    if (client_) avahi_client_free(client_);  // frees its entry groups too
    if (poll_) avahi_threaded_poll_free(poll_);
  }

  bool start() {
    poll_ = avahi_threaded_poll_new();
    if (!poll_) return false;
    int error = 0;
    // Avahi may call on_client before this returns, while client_ is still null; that is why
    // client_changed works with the client it is handed.
    client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AvahiClientFlags(0), &AvahiResponder::on_client,
                               this, &error);
    if (!client_) return false;
    const AvahiPoll* api = avahi_threaded_poll_get(poll_);
    struct timeval tv;
    // Added before the poll thread starts, so no lock is needed here.
    refresh_ = api->timeout_new(api, avahi_elapse_time(&tv, kRefreshMs, 0), &AvahiResponder::on_refresh, this);
    return avahi_threaded_poll_start(poll_) == 0;
  }

 private:
  std::string host() const { return host_label_ + ".local"; }

  static void on_client(AvahiClient* client, AvahiClientState state, void* self) {
    static_cast<AvahiResponder*>(self)->client_changed(client, state);
  }
  static void on_group(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self) {
    static_cast<AvahiResponder*>(self)->group_changed(group, state);
  }
  static void on_refresh(AvahiTimeout* timeout, void* self) {
    auto* r = static_cast<AvahiResponder*>(self);
    // Until the daemon is running there may be no groups to fill; the RUNNING case then publishes
    // the current addresses itself.
    if (r->running_ && r->source_() != r->published_) r->publish_addresses();
    struct timeval tv;
    // An Avahi timeout fires once, so it must be set again for the next check.
    avahi_threaded_poll_get(r->poll_)->timeout_update(timeout, avahi_elapse_time(&tv, kRefreshMs, 0));
  }

  void client_changed(AvahiClient* client, AvahiClientState state) {
    switch (state) {
      case AVAHI_CLIENT_S_RUNNING:
        running_ = true;
        // The groups are created once and reused: a later RUNNING state finds them emptied by a
        // reset, not freed.
        if (!addresses_) addresses_ = avahi_entry_group_new(client, &AvahiResponder::on_group, this);
        if (!service_group_) service_group_ = avahi_entry_group_new(client, &AvahiResponder::on_group, this);
        publish_addresses();
        publish_service();
        break;
      case AVAHI_CLIENT_S_COLLISION:
      case AVAHI_CLIENT_S_REGISTERING:
        // The daemon renames itself; publish again once it runs.
        running_ = false;
        if (addresses_) avahi_entry_group_reset(addresses_);
        if (service_group_) avahi_entry_group_reset(service_group_);
        break;
      case AVAHI_CLIENT_FAILURE:
        running_ = false;  // the daemon went away: the advertisement ends
        break;
      default:
        break;
    }
  }

  // Handles a name conflict reported after a commit. A host conflict republishes both groups,
  // since the service record carries the host name; an instance conflict leaves the addresses
  // alone.
  void group_changed(AvahiEntryGroup* group, AvahiEntryGroupState state) {
    if (state != AVAHI_ENTRY_GROUP_COLLISION) return;
    if (group == addresses_ && addresses_) {
      rename_host();
      publish_addresses();
      publish_service();
    } else if (group == service_group_ && service_group_) {
      rename_instance();
      publish_service();
    }
  }

  static bool collided(int rc) { return rc == AVAHI_ERR_COLLISION; }

  void rename_host() {
    // Avahi derives the next candidate, such as "name-2" from "name". The returned string is the
    // caller's to release, with avahi_free.
    char* next = avahi_alternative_host_name(host_label_.c_str());
    host_label_ = next;
    avahi_free(next);
  }
  void rename_instance() {
    char* next = avahi_alternative_service_name(instance_.c_str());
    instance_ = next;
    avahi_free(next);
  }

  // A name already held on this host is refused at once; one held elsewhere comes back as a collision
  // of the group. Either way the next free name is taken.
  void publish_addresses() {
    if (!addresses_) return;
    // Remembered even if publishing fails, so the timer tries again only when the source's answer
    // changes.
    published_ = source_();
    for (int attempt = 0; attempt < kRenames; ++attempt) {
      // Drops whatever an earlier publish or a collided attempt left in the group, so entries
      // under two names never mix.
      avahi_entry_group_reset(addresses_);
      bool any = false, collision = false;
      for (const auto& a : published_) {
        AvahiAddress address{};
        if (a.v6) {
          address.proto = AVAHI_PROTO_INET6;
          std::memcpy(address.data.ipv6.address, a.bytes.data(), 16);
        } else {
          address.proto = AVAHI_PROTO_INET;
          // The bytes are already in network order, as Avahi expects, so they are copied without
          // swapping.
          std::memcpy(&address.data.ipv4.address, a.bytes.data(), 4);
        }
        // Bound to its own interface index, so an address is announced only on the network it
        // belongs to.
        const int rc = avahi_entry_group_add_address(addresses_, a.ifindex, address.proto, AVAHI_PUBLISH_NO_REVERSE,
                                                     host().c_str(), &address);
        if (collided(rc)) {
          collision = true;
          break;
        }
        // An address refused for another reason than a collision is skipped, and the rest still go
        // out. With none accepted there is nothing to commit, and the group stays empty after its
        // reset.
        any = any || rc == 0;
      }
      if (collision) {
        rename_host();
        continue;
      }
      if (any) avahi_entry_group_commit(addresses_);
      return;
    }
  }

  void publish_service() {
    if (!service_group_) return;
    for (int attempt = 0; attempt < kRenames; ++attempt) {
      avahi_entry_group_reset(service_group_);
      AvahiStringList* txt = nullptr;
      // avahi_string_list_add prepends, so walking backwards keeps the order: for "a=1", "b=2" it
      // adds "b=2" first, then puts "a=1" in front.
      for (auto it = service_.txt.rbegin(); it != service_.txt.rend(); ++it)
        txt = avahi_string_list_add(txt, it->c_str());
      const int rc = avahi_entry_group_add_service_strlst(service_group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                          AvahiPublishFlags(0), instance_.c_str(), type_.c_str(),
                                                          nullptr, host().c_str(), service_.port, txt);
      // The list is built anew for each attempt, so it is released here before any retry.
      avahi_string_list_free(txt);
      if (collided(rc)) {
        rename_instance();
        continue;
      }
      if (rc == 0) avahi_entry_group_commit(service_group_);
      return;
    }
  }

  ServiceDescription service_;
  AddressSource source_;
  std::string type_, host_label_, instance_;
  AvahiThreadedPoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  AvahiEntryGroup* addresses_ = nullptr;
  AvahiEntryGroup* service_group_ = nullptr;
  AvahiTimeout* refresh_ = nullptr;
  std::vector<InterfaceAddress> published_;
  bool running_ = false;
};

}  // namespace

// Returns an empty list when the interfaces cannot be read.
std::vector<InterfaceAddress> system_interface_addresses() {
  std::vector<InterfaceAddress> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // ifa_addr may be null for an interface without an address, so it is tested before its family
    // is read.
    if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    InterfaceAddress a;
    a.ifindex = static_cast<int>(if_nametoindex(i->ifa_name));
    // Index 0 means the name no longer resolves, as when the interface vanished after the listing.
    if (a.ifindex == 0) continue;
    if (i->ifa_addr->sa_family == AF_INET) {
      std::memcpy(a.bytes.data(), &reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr, 4);
    } else if (i->ifa_addr->sa_family == AF_INET6) {
      a.v6 = true;
      std::memcpy(a.bytes.data(), &reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr, 16);
    } else {
      continue;
    }
    out.push_back(a);
  }
  freeifaddrs(list);
  // A fixed order makes the timer's == comparison depend on the addresses alone, not on the order
  // in which the system lists them. Unused bytes of an IPv4 entry stay zero for the same reason.
  std::sort(out.begin(), out.end(), [](const InterfaceAddress& x, const InterfaceAddress& y) {
    return std::tie(x.ifindex, x.v6, x.bytes) < std::tie(y.ifindex, y.v6, y.bytes);
  });
  return out;
}

ResponderFactory avahi_responder_factory(AddressSource source) {
  return [source = std::move(source)](const ServiceDescription& service) -> std::unique_ptr<MdnsResponder> {
    // The source is copied, not moved, so the factory can be called again.
    auto responder = std::make_unique<AvahiResponder>(service, source);
    if (!responder->start()) return nullptr;
    return responder;
  };
}

void shut_down_without_waiting(std::unique_ptr<MdnsResponder> responder) {
  if (!responder) return;
  // Ownership moves to a raw pointer that exactly one path deletes: if the thread cannot be
  // created, its lambda never runs and the catch block deletes instead, waiting for the poll
  // thread on the caller's.
  auto* owned = responder.release();
  try {
    std::thread([owned] { delete owned; }).detach();
  } catch (...) {
    delete owned;  // no thread to spare: shut it down here
  }
}

}  // namespace lan
