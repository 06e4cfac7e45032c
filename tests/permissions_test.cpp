#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/context.hpp"
#include "shell/permissions.hpp"

namespace {

namespace fs = std::filesystem;

std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(Policy, ElevenDirectivesInOrderWithEveryScriptHashAndTheNonce) {
  const shell::Context c = generate_context();
  const std::string policy = shell::content_security_policy(c, "bm9uY2U=");
  std::vector<std::string> names;
  std::stringstream in(policy);
  for (std::string part; std::getline(in, part, ';');) {
    if (part.front() == ' ') part.erase(0, 1);
    names.push_back(part.substr(0, part.find(' ')));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"default-src", "script-src", "style-src", "font-src", "img-src", "media-src",
                                             "object-src", "frame-src", "connect-src", "base-uri", "form-action"}));
  EXPECT_EQ(policy.find('\n'), std::string::npos);
  EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval' 'sha256-"), std::string::npos);
  EXPECT_NE(policy.find(" 'nonce-bm9uY2U='; style-src 'self' 'unsafe-inline'; "), std::string::npos);
  EXPECT_NE(policy.find("; connect-src 'self' ipc: http://ipc.localhost https://*.convex.cloud wss://*.convex.cloud "
                        "https://cloud.framewick.example wss://cloud.framewick.example https://api.open-meteo.com "
                        "https://geocoding-api.open-meteo.com; base-uri 'self'; form-action 'none'"),
            std::string::npos)
      << policy;
  EXPECT_EQ(policy.find("127.0.0.1"), std::string::npos);
  EXPECT_NE(shell::content_security_policy(c, "a"), shell::content_security_policy(c, "b"));

  // One hash per script file of the build, each what openssl makes of the file's bytes.
  const fs::path dist = fs::path(FRAMEWICK_SOURCE_DIR) / "dist";
  std::vector<std::string> expected;
  for (const auto& e : fs::recursive_directory_iterator(dist)) {
    const auto ext = e.path().extension();
    if (!e.is_regular_file() || (ext != ".js" && ext != ".mjs")) continue;
    expected.push_back("'sha256-" +
                       run_output("openssl dgst -sha256 -binary '" + e.path().string() + "' | base64 -w0") + "'");
  }
  ASSERT_FALSE(expected.empty());
  auto got = c.script_hashes;
  std::sort(expected.begin(), expected.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
  for (const auto& h : got) EXPECT_NE(policy.find(h), std::string::npos);
}

TEST(Grants, ExactlyTheListedCommandsForTheMainWindow) {
  const shell::Context c = generate_context();
  // The table's 128 and the native menu bar's set_menu and close_ready.
  EXPECT_EQ(c.grants.size(), 130u);
  struct Case {
    const char* command;
    bool granted;
  };
  const Case cases[] = {
      {"plugin:app|version", true},          {"plugin:app|name", true},
      {"plugin:event|listen", true},         {"plugin:menu|set_as_app_menu", true},
      {"plugin:menu|set_menu", true},        {"plugin:menu|close_ready", true},
      {"plugin:window|set_fullscreen", true}, {"plugin:window|start_dragging", true},
      {"plugin:window|toggle_maximize", true}, {"plugin:window|is_fullscreen", true},
      {"plugin:window|inner_size", true},    {"plugin:process|restart", true},
      {"plugin:opener|open_url", true},      {"plugin:updater|check", true},
      {"plugin:updater|download_and_install", true}, {"plugin:fs|read_text_file", true},
      {"plugin:fs|remove", true},            {"plugin:window|close", false},
      {"plugin:window|destroy", false},      {"plugin:window|set_size", false},
      {"plugin:window|set_position", false}, {"plugin:window|set_title", false},
      {"plugin:process|exit", false},        {"plugin:opener|reveal_item_in_dir", false},
      {"plugin:opener|open_path", false},    {"plugin:shell|execute", false},
      {"plugin:app|version ", false},        {"plugin:APP|version", false},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(shell::permitted(c, "main", k.command), k.granted) << k.command;
    EXPECT_FALSE(shell::permitted(c, "other", k.command)) << k.command;
  }

  const shell::Caller main{"main", true};
  const fs::path data = fs::temp_directory_path();
  auto refusal = [&](const shell::Caller& who, const std::string& service, const std::string& command,
                     const nlohmann::json& args = nlohmann::json::object()) {
    return shell::refuse_call(c, who, service, command, args, data);
  };
  EXPECT_FALSE(refusal(main, "window", "set_fullscreen"));
  EXPECT_FALSE(refusal(main, "process", "restart"));
  for (auto [service, command] : std::vector<std::pair<std::string, std::string>>{
           {"window", "close"}, {"window", "set_size"}, {"window", "set_title"}, {"process", "exit"},
           {"opener", "reveal_item_in_dir"}}) {
    const auto text = refusal(main, service, command);
    ASSERT_TRUE(text) << command;
    EXPECT_NE(text->find("not allowed"), std::string::npos) << *text;
  }
  EXPECT_NE(refusal({"other", true}, "app", "version")->find("not allowed"), std::string::npos);
  EXPECT_NE(refusal({"main", false}, "app", "version")->find("not allowed"), std::string::npos);
  EXPECT_FALSE(refusal(main, "opener", "open_url", {{"url", "https://downloads.framewick.example/a.dmg"}}));
  EXPECT_TRUE(refusal(main, "opener", "open_url", {{"url", "https://example.com/"}}));
  EXPECT_TRUE(refusal(main, "opener", "open_url"));
  EXPECT_TRUE(refusal(main, "fs", "read_text_file", {{"path", "/etc/passwd"}}));
  EXPECT_TRUE(refusal(main, "fs", "rename", {{"oldPath", (data / "a").string()}, {"newPath", "/tmp/../etc/x"}}));
  EXPECT_FALSE(refusal(main, "fs", "read_text_file", {{"path", (data / "a.txt").string()}}));
  EXPECT_TRUE(shell::refuse_call(c, main, "fs", "exists", {{"path", "/tmp/x"}}, std::nullopt));
}

TEST(OpenerScope, OnlyAddressesUnderADownloadLocation) {
  const std::vector<std::string> locations = {"https://framewick.example/download/",
                                              "https://downloads.framewick.example/"};
  struct Case {
    const char* url;
    const char* opened;  // nullptr: refused
  };
  const Case cases[] = {
      {"https://framewick.example/download/", "https://framewick.example/download/"},
      {"https://framewick.example/download/mac/app.dmg?v=2#x", "https://framewick.example/download/mac/app.dmg?v=2#x"},
      {"HTTPS://FRAMEWICK.EXAMPLE/download/a", "https://framewick.example/download/a"},
      {"https://framewick.example:443/download/a", "https://framewick.example/download/a"},
      {"https://downloads.framewick.example/updates/latest.json", "https://downloads.framewick.example/updates/latest.json"},
      {"https://downloads.framewick.example", "https://downloads.framewick.example/"},
      {"https://framewick.example/download/a/../b", "https://framewick.example/download/b"},
      {"https://framewick.example/download/../account", nullptr},
      {"https://framewick.example/download/./../../x", nullptr},
      {"https://framewick.example/download/%2e%2e/account", nullptr},
      {"https://framewick.example/download%2F..%2Faccount", nullptr},
      {"https://framewick.example/downloads-evil/", nullptr},
      {"https://framewick.example/download", nullptr},
      {"https://framewick.example/", nullptr},
      {"https://framewick.example.evil/download/", nullptr},
      {"https://downloads.framewick.example.evil/", nullptr},
      {"https://evil.downloads.framewick.example/", nullptr},
      {"https://downloads.framewick.example@evil/", nullptr},
      {"https://user:pw@downloads.framewick.example/", nullptr},
      {"https://downloads.framewick.example:8443/", nullptr},
      {"http://downloads.framewick.example/", nullptr},
      {"mailto:crew@example.com", nullptr},
      {"tel:+15551234", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"https://example.com/", nullptr},
      {"", nullptr},
      {"not an address", nullptr},
  };
  for (const auto& k : cases) {
    const auto got = shell::opener_address(k.url, locations);
    if (k.opened) {
      ASSERT_TRUE(got) << k.url;
      EXPECT_EQ(*got, k.opened) << k.url;
    } else {
      EXPECT_FALSE(got) << k.url << " -> " << got.value_or("");
    }
  }
}

TEST(FileSystemScope, CanonicalPathsInsideTheAppDataFolder) {
  const fs::path base = fs::temp_directory_path() / ("fw-scope-" + std::to_string(::getpid()));
  fs::remove_all(base);
  const fs::path data = base / "data";
  fs::create_directories(data / "projects");
  fs::create_directories(base / "outside");
  fs::create_symlink(base / "outside", data / "escape");
  fs::create_symlink(data / "projects", base / "into");
  std::ofstream(data / "projects" / "a.fws") << "x";

  struct Case {
    fs::path path;
    bool inside;
  };
  const Case cases[] = {
      {data, true},
      {data / "", true},
      {data / "projects" / "a.fws", true},
      {data / "projects" / "new" / "deeper.txt", true},
      {data / "projects" / ".." / "x", true},
      {data / ".." / "outside", false},
      {data / "projects" / ".." / ".." / "outside", false},
      {data / "missing" / ".." / ".." / "outside", false},
      {data / "escape", false},
      {data / "escape" / "file", false},
      {data / "escape" / ".." / "data", true},
      {base / "into" / "a.fws", true},
      {base / "outside", false},
      {base / "data-other", false},
      {"relative/path", false},
      {"/", false},
  };
  for (const auto& k : cases) EXPECT_EQ(shell::inside_folder(k.path, data), k.inside) << k.path;
  fs::remove_all(base);
}

}  // namespace
