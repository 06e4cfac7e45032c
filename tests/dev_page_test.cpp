// The development server a development build shows: the one `dev_url` names on this machine only,
// with a bridge for that origin alone; anything else leaves the window on the embedded front end.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "shell/bridge_script.hpp"
#include "shell/context.hpp"
#include "shell/dev_page.hpp"

namespace {

std::optional<shell::DevPage> page_for(std::string address) {
  shell::Context c = generate_context();
  c.dev_url = std::move(address);
  return shell::development_page(c);
}

}  // namespace

TEST(DevPage, TheConfiguredServerIsPort1420OnThisMachine) {
  const shell::Context configured = generate_context();
  EXPECT_EQ(configured.dev_url, "http://localhost:1420");
  const auto page = shell::development_page(configured);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->url, "http://localhost:1420/index.html");
  EXPECT_EQ(page->origin, "http://localhost:1420");
  EXPECT_EQ(page->pattern, "http://localhost/*");
}

TEST(DevPage, OnlyAPlainHttpOriginOnTheLoopbackHostIsShown) {
  struct Case {
    const char* address;
    std::optional<std::pair<std::string, std::string>> shown;  // url, pattern
  };
  const Case cases[] = {
      {"http://localhost:1420/", {{"http://localhost:1420/index.html", "http://localhost/*"}}},
      {"http://127.0.0.1:1420", {{"http://127.0.0.1:1420/index.html", "http://127.0.0.1/*"}}},
      {"http://localhost", {{"http://localhost/index.html", "http://localhost/*"}}},
      {"http://localhost:80", {{"http://localhost/index.html", "http://localhost/*"}}},  // as location.origin says it
      {"", std::nullopt},
      {"https://localhost:1420", std::nullopt},
      {"http://dev.example:1420", std::nullopt},
      {"http://localhost.example:1420", std::nullopt},
      {"http://localhost:1420@dev.example", std::nullopt},
      {"http://localhost:1420/app", std::nullopt},
      {"http://localhost:1420//", std::nullopt},
      {"http://localhost:0", std::nullopt},
      {"http://localhost:65536", std::nullopt},
      {"http://localhost:", std::nullopt},
      {"http://localhost:14a0", std::nullopt},
      {"http://LOCALHOST:1420", std::nullopt},
      {"http://192.168.1.2:1420", std::nullopt},
      {"file:///tmp/index.html", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto page = page_for(c.address);
    ASSERT_EQ(page.has_value(), c.shown.has_value()) << c.address;
    if (page) {
      EXPECT_EQ(std::make_pair(page->url, page->pattern), *c.shown) << c.address;
    }
  }
}

TEST(DevPage, TheDevelopmentBridgeIsTheEmbeddedOneForThatOriginAlone) {
  const std::string embedded = shell::kBridgeScript;
  const std::string app_guard = R"JS(location.protocol !== "app:" || location.host !== "localhost")JS";
  ASSERT_NE(embedded.find(app_guard), std::string::npos);
  for (const char* address : {"http://localhost:1420", "http://127.0.0.1:5173"}) {
    const auto page = page_for(address);
    ASSERT_TRUE(page) << address;
    std::string expected = embedded;
    expected.replace(expected.find(app_guard), app_guard.size(), "location.origin !== \"" + page->origin + "\"");
    EXPECT_EQ(page->bridge, expected) << address;
    // the pattern leaves the port out, so the script itself stays away from every other port
    EXPECT_NE(page->bridge.find("if (window.__framewickBridge || location.origin !== \"" + page->origin + "\") return;"),
              std::string::npos);
  }
}

TEST(DevPage, OnlyAddressesOnTheOriginAreTheApps) {
  const std::pair<const char*, bool> cases[] = {
      {"http://localhost:1420", true},         {"http://localhost:1420/index.html", true},
      {"http://localhost:14200/", false},      {"http://localhost:142/", false},
      {"http://localhost:1420.evil/", false},  {"app://localhost/index.html", false},
      {"blob:http://localhost:1420/x", false},
  };
  for (const auto& [uri, own] : cases) EXPECT_EQ(shell::on_origin(uri, "http://localhost:1420"), own) << uri;
}
