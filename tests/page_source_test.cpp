// Where the window's page comes from: the embedded page in a shipped build, whatever the configuration
// names as development server; the development server on this machine in a development build.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "shell/bridge_script.hpp"
#include "shell/context.hpp"
#include "shell/page_source.hpp"

namespace {

shell::Context with_dev_url(std::string address) {
  shell::Context c = generate_context();
  c.dev_url = std::move(address);
  return c;
}

std::pair<std::string, std::string> source(const shell::Context& c, shell::BuildKind kind) {
  const auto s = shell::page_source(c, kind);
  return {s.url, s.origin};
}

const std::pair<std::string, std::string> embedded{"app://localhost/index.html", "app://localhost"};

}  // namespace

TEST(PageSource, AShippedBuildLoadsTheEmbeddedPageWhateverDevelopmentServerIsConfigured) {
  const shell::Context configured = generate_context();
  ASSERT_EQ(configured.dev_url, "http://localhost:1420");
  EXPECT_EQ(source(configured, shell::BuildKind::shipped), embedded);
  for (const char* address : {"http://127.0.0.1:1420", "http://[::1]:1420/", "http://localhost"})
    EXPECT_EQ(source(with_dev_url(address), shell::BuildKind::shipped), embedded) << address;
}

TEST(PageSource, ADevelopmentBuildLoadsTheDevelopmentServerOnThisMachineOnly) {
  const std::pair<const char*, std::pair<std::string, std::string>> cases[] = {
      {"http://localhost:1420", {"http://localhost:1420/index.html", "http://localhost:1420"}},
      {"http://localhost:1420/", {"http://localhost:1420/index.html", "http://localhost:1420"}},
      {"http://127.0.0.1:1420", {"http://127.0.0.1:1420/index.html", "http://127.0.0.1:1420"}},
      {"http://[::1]:1420", {"http://[::1]:1420/index.html", "http://[::1]:1420"}},
      {"http://localhost", {"http://localhost/index.html", "http://localhost"}},
      // anything but a plain loopback origin falls back to the embedded page
      {"", embedded},
      {"https://localhost:1420", embedded},
      {"http://dev.example:1420", embedded},
      {"http://localhost.example:1420", embedded},
      {"http://localhost:1420@dev.example", embedded},
      {"http://localhost:1420/app", embedded},
      {"http://localhost:0", embedded},
      {"http://localhost:65536", embedded},
      {"http://localhost:", embedded},
      {"http://[::1]x:1420", embedded},
  };
  for (const auto& [address, expected] : cases)
    EXPECT_EQ(source(with_dev_url(address), shell::BuildKind::development), expected) << address;
}

TEST(PageSource, OnlyAddressesOnTheOriginAreTheApps) {
  const std::pair<const char*, bool> app[] = {{"app://localhost", true}, {"app://localhost/index.html", true},
                                              {"app://localhostx/", false}, {"app://localhost.evil/", false},
                                              {"app://localhost:1/", false}, {"blob:app://localhost/x", false},
                                              {"http://localhost:1420/", false}};
  for (const auto& [uri, own] : app) EXPECT_EQ(shell::on_origin(uri, "app://localhost"), own) << uri;
  const std::pair<const char*, bool> dev[] = {{"http://localhost:1420/index.html", true}, {"http://localhost:1420", true},
                                              {"http://localhost:14200/", false}, {"http://localhost:142/", false},
                                              {"app://localhost/index.html", false}};
  for (const auto& [uri, own] : dev) EXPECT_EQ(shell::on_origin(uri, "http://localhost:1420"), own) << uri;
}

TEST(PageSource, TheBridgeAndItsPatternNameThePagesOfTheOriginOnly) {
  const std::pair<const char*, const char*> patterns[] = {{"app://localhost", "app://localhost/*"},
                                                          {"http://localhost:1420", "http://localhost/*"},
                                                          {"http://[::1]:1420", "http://[::1]/*"},
                                                          {"http://localhost", "http://localhost/*"}};
  for (const auto& [origin, pattern] : patterns) EXPECT_EQ(shell::page_pattern(origin), pattern) << origin;
  // The pattern leaves the port out: the bridge itself stays away from any other port.
  for (const char* origin : {"app://localhost", "http://localhost:1420"}) {
    const std::string script = shell::bridge_script(origin);
    EXPECT_NE(script.find("location.protocol + \"//\" + location.host !== \"" + std::string(origin) + "\") return;"),
              std::string::npos)
        << script.substr(0, 200);
  }
}
