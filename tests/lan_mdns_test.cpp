// The hub's advertisement through a private Avahi daemon: its own D-Bus system bus, and the daemon in a
// network namespace of the test's own with only loopback, so nothing is ever announced beyond it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "child_process.hpp"
#include "lan/lan_commands.hpp"
#include "lan_test_support.hpp"

namespace {

using namespace lan_testing;
using testing_support::TempDir;

bool executable(const char* path) { return access(path, X_OK) == 0; }

// Sets an environment variable for the test's length.
struct ScopedEnv {
  // Only the pointer to the name is kept, so it must outlive the object; the callers pass
  // literals.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied because setenv may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // A variable that was not set before is removed again rather than left empty, since the two can
  // mean different things to a reader.
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
  const char* name_;
  std::optional<std::string> old_;
};

// The constructor starts the bus, then the daemon on it, and sets up only once the daemon reports
// that it is running. browse and publish are clients of that same bus, reached through
// bus_address.
struct PrivateAvahi {
  // Comes first because bus_address is built from it, and so that the directory outlives the
  // destructor's stopping of the children that use it.
  TempDir dir;
  std::string bus_address = "unix:path=" + (dir.path / "bus").string();
  std::vector<pid_t> children;
  bool up = false;

  PrivateAvahi() {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the bus daemon reads it. The open policy lets the Avahi daemon claim its name on this bus.
    std::ofstream(dir.path / "bus.conf") << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>system</type><listen>)" << bus_address << R"(</listen><auth>EXTERNAL</auth>
<policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy>
</busconfig>)";
    std::ofstream(dir.path / "avahi.conf") << "[server]\nhost-name=fwtest\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\n"
                                              "enable-dbus=yes\nratelimit-burst=1000\n[wide-area]\nenable-wide-area=no\n"
                                              "[publish]\npublish-hinfo=no\npublish-workstation=no\n[reflector]\n"
                                              "enable-reflector=no\n";
    const std::string log = (dir.path / "log").string();
    children.push_back(testing_support::spawn_child("/usr/bin/dbus-daemon",
                                                    {"--nofork", "--config-file=" + (dir.path / "bus.conf").string()},
                                                    {}, "/dev/null", log + "-bus"));
    // Waits up to 2 s (100 times 20 ms) for the bus socket, which the Avahi daemon needs when it
    // starts.
    for (int i = 0; i < 100 && !std::filesystem::exists(dir.path / "bus"); ++i) std::this_thread::sleep_for(20ms);
    // The daemon's own namespaces: only loopback, and a /run of its own for its pid file.
    children.push_back(testing_support::spawn_child(
        "/usr/bin/unshare",
        {"-n", "-m", "/bin/sh", "-c",
         "ip link set lo up && mount -t tmpfs none /run && exec avahi-daemon -f " + (dir.path / "avahi.conf").string() +
             " --no-drop-root --no-chroot --no-rlimits 2>&1"},
        {"DBUS_SYSTEM_BUS_ADDRESS=" + bus_address}, "/dev/null", log + "-avahi"));
    // Allows 5 s (200 times 25 ms) for the startup line to reach the log. Otherwise up stays false
    // and the test is skipped.
    for (int i = 0; i < 200 && !up; ++i) {
      up = testing_support::read_text_file(log + "-avahi").find("Server startup complete") != std::string::npos;
      if (!up) std::this_thread::sleep_for(25ms);
    }
  }
  ~PrivateAvahi() {
    // Last started, first stopped, so the bus ends after the processes connected to it.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (*it > 0) {
        // Reached only for a positive pid: kill with 0 or -1 would signal the whole process group
        // or nearly every process.
        kill(*it, SIGTERM);
        testing_support::wait_child(*it, 3s);
      }
  }
  // The resolved entries avahi-browse lists for the type; nothing when the daemon cannot be asked.
  std::optional<std::vector<std::string>> browse(const std::string& type) {
    // The t flag makes avahi-browse exit after the current entries instead of watching on, and r
    // resolves them to host, address and port.
    auto lines = testing_support::run_child("/usr/bin/avahi-browse", {"-rpt", type},
                                            {"DBUS_SYSTEM_BUS_ADDRESS=" + bus_address}, "", dir.path.string(), 10s);
    if (!lines) return std::nullopt;
    std::vector<std::string> resolved;
    // Only lines beginning "=;" are resolved entries. In "=;lo;IPv4;..." the search from index 2
    // finds the semicolon after lo, so what is kept starts at "IPv4;".
    for (const auto& l : *lines)
      if (l.rfind("=;", 0) == 0) resolved.push_back(l.substr(l.find(';', 2) + 1));  // without the interface
    // A browse that failed must not look like an empty network, since one test waits for the list
    // to become empty.
    if (resolved.empty() && !lines->empty() && lines->front().rfind("Failed", 0) == 0) return std::nullopt;
    return resolved;
  }
  // Waits until the entries satisfy the test.
  bool browse_until(const std::function<bool(const std::vector<std::string>&)>& test, std::chrono::seconds limit = 10s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      auto r = browse("_quillary._tcp");
      // Remembered for last_seen, so a failed expectation can print what was there instead.
      last = r ? *r : std::vector<std::string>{"(no answer)"};
      if (r && test(*r)) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  std::string last_seen() const {
    std::string out;
    for (const auto& l : last) out += l + "\n";
    return out;
  }
  std::vector<std::string> last;
  pid_t publish(std::vector<std::string> args) {
    auto pid = testing_support::spawn_child("/usr/bin/avahi-publish", args, {"DBUS_SYSTEM_BUS_ADDRESS=" + bus_address},
                                            "/dev/null", (dir.path / "publish-log").string());
    // The publisher is left running, because its entry lasts only as long as the process does. The
    // destructor stops it with the others.
    children.push_back(pid);
    return pid;
  }
};

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

using MdnsTest = LanTest;

TEST_F(MdnsTest, TheHubIsAdvertisedWhileHostingAndRenamedOnACollision) {
  if (geteuid() != 0 || !executable("/usr/sbin/avahi-daemon") || !executable("/usr/bin/dbus-daemon") ||
      !executable("/usr/bin/avahi-browse") || !executable("/usr/bin/unshare"))
    GTEST_SKIP() << "needs root, avahi-daemon, avahi-utils, dbus and unshare";
  // The order of avahi, bus and host matters: destroyed in reverse, the host goes while the daemon
  // is still up and the variable still points to it.
  PrivateAvahi avahi;
  if (!avahi.up) GTEST_SKIP() << "the private avahi-daemon did not come up";
  ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", avahi.bus_address);
  // The daemon's namespace has loopback only: index 1 there.
  lan::InterfaceAddress loopback;
  loopback.ifindex = 1;
  loopback.bytes = {127, 0, 0, 1};
  // The interface list is supplied by the test, as this process is outside the daemon's namespace
  // and its own interfaces would not match.
  Host host(std::make_shared<lan::Clock>(), lan::avahi_responder_factory([loopback] {
              return std::vector<lan::InterfaceAddress>{loopback};
            }));

  const auto port = host.start(0);
  // avahi-browse escapes characters as three decimal digits, so \032 is a space. The host name is
  // the hub's own, not the daemon's fwtest.
  const std::string entry =
      "IPv4;Framewick\\032Studio;_quillary._tcp;local;quillary-host.local;127.0.0.1;" + std::to_string(port) + ";\"v=1\"";
  EXPECT_TRUE(avahi.browse_until([&](const auto& lines) { return contains(lines, entry); })) << avahi.last_seen();
  EXPECT_TRUE(host.call("lan_stop").ok());
  EXPECT_TRUE(avahi.browse_until([&](const auto& lines) { return lines.empty(); }));

  // Someone else already holds the instance name: the hub takes the next free one.
  avahi.publish({"-s", "Framewick Studio", "_quillary._tcp", "9", "v=0"});
  // The other entry must be visible before the hub starts, or the hub could get the name first and
  // no collision would occur.
  ASSERT_TRUE(avahi.browse_until([&](const auto& lines) { return lines.size() == 1; }));
  const auto again = host.start(0);
  // Here \032\0352 is a space, then \035 for the number sign, then the digit 2, so the name reads
  // "Framewick Studio #2".
  const std::string renamed = "IPv4;Framewick\\032Studio\\032\\0352;_quillary._tcp;local;quillary-host.local;127.0.0.1;" +
                              std::to_string(again) + ";\"v=1\"";
  EXPECT_TRUE(avahi.browse_until([&](const auto& lines) { return contains(lines, renamed); })) << avahi.last_seen();
}

TEST_F(MdnsTest, WithoutADaemonHostingWorksUnadvertised) {
  TempDir dir;
  // The path lies in a fresh directory where no socket is ever made, so connecting to the bus
  // fails.
  ScopedEnv bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (dir.path / "no-bus").string());
  Host host(std::make_shared<lan::Clock>(), lan::avahi_responder_factory());
  const auto port = host.start(0);
  ASSERT_NE(port, 0);
  // No responder is kept after the failure, yet start still gave a port and the peer below is
  // served as usual.
  EXPECT_FALSE(host.state->hosting.with([](auto& h) { return h.mdns != nullptr; }));
  Peer peer;
  EXPECT_FALSE(peer.connect(port));
  EXPECT_TRUE(host.events.opened("lan-open"));
}

}  // namespace
