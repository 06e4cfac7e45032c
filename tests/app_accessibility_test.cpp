// The real application under X, read through the desktop's accessibility bus as a screen reader reads
// it: the storyboard's panels, the scene list's rows and the take log's slate groups that lie out of
// view (and so are not laid out) still name every control and text they show, and the rows a long
// list stands in for far out of view (the breakdown's scenes, the cast list) keep their words.
#include <gtest/gtest.h>

#include <atspi/atspi.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/app_under_xvfb.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// An environment variable of this process set for the life of the object, then put back.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* was = std::getenv(name)) previous_ = was;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (previous_) setenv(name_, previous_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

// A private session bus for the app and this test that starts nothing but the accessibility bus, so
// that bus is theirs alone (and no keyring is started on it). The accessibility bus is started with
// this process's environment, so its display is the one set before.
class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    const auto services = folder_.root / "services";
    std::filesystem::create_directories(services);
    std::filesystem::copy_file("/usr/share/dbus-1/services/org.a11y.Bus.service", services / "org.a11y.Bus.service", ec_);
    if (ec_) return;
    const auto config = folder_.root / "bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth><servicedir>" << services.string()
                          << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy><limit name=\"service_start_timeout\">300000</limit></busconfig>\n";
    // The accessibility bus names its socket in the runtime folder after the display's number only,
    // which a display in another network namespace may share: a runtime folder of its own keeps it apart.
    const auto runtime = folder_.root / "runtime";
    std::filesystem::create_directories(runtime, ec_);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, ec_);
    FILE* out = popen(("XDG_RUNTIME_DIR='" + runtime.string() + "' dbus-daemon --config-file='" + config.string() + "' --fork --nopidfile --print-address=1 --print-pid=1 2>/dev/null").c_str(), "r");
    if (!out) return;
    char line[512];
    if (fgets(line, sizeof line, out)) address_ = trim(line);
    if (fgets(line, sizeof line, out)) pid_ = std::atoi(line);
    pclose(out);
  }
  ~PrivateSessionBus() {
    if (pid_ > 0) kill(pid_, SIGTERM);
  }
  bool up() const { return !address_.empty() && pid_ > 0; }
  // Starts the accessibility bus and waits until it gives its address, so that the app's one request
  // for it at start finds it up, however long its start takes on a busy machine.
  bool accessibility_bus_up() const {
    GDBusConnection* conn = g_dbus_connection_new_for_address_sync(
        address_.c_str(), GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION), nullptr, nullptr, nullptr);
    if (!conn) return false;
    GVariant* reply = g_dbus_connection_call_sync(conn, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 300000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    g_object_unref(conn);
    return reply != nullptr;
  }
  const std::string& address() const { return address_; }

 private:
  static std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  e2e::AppFolders folder_;  // a temporary folder for the bus's configuration
  std::error_code ec_;
  std::string address_;
  int pid_ = 0;
};

std::string text_of(gchar* owned) {
  std::string out = owned ? owned : "";
  g_free(owned);
  return out;
}

struct Node {
  std::string role, name;
  std::vector<Node> children;
  std::string text;  // what a table cell shows, as a screen reader reads it
};

Node read_tree(AtspiAccessible* acc, int depth = 0) {
  Node node{text_of(atspi_accessible_get_role_name(acc, nullptr)), text_of(atspi_accessible_get_name(acc, nullptr)), {}, {}};
  if (node.role == "table cell") {
    if (AtspiText* text = atspi_accessible_get_text_iface(acc)) {
      node.text = text_of(atspi_text_get_text(text, 0, -1, nullptr));
      g_object_unref(text);
    }
  }
  if (depth > 60) return node;
  const int count = atspi_accessible_get_child_count(acc, nullptr);
  for (int i = 0; i < count; i++) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(acc, i, nullptr);
    if (!child) continue;
    node.children.push_back(read_tree(child, depth + 1));
    g_object_unref(child);
  }
  return node;
}

const Node* find(const Node& node, const std::function<bool(const Node&)>& pred) {
  if (pred(node)) return &node;
  for (const auto& c : node.children)
    if (const Node* hit = find(c, pred)) return hit;
  return nullptr;
}

// The names of the node's descendants of these roles, in order.
std::vector<std::string> names(const Node& node, const std::vector<std::string>& roles) {
  std::vector<std::string> out;
  std::function<void(const Node&)> walk = [&](const Node& n) {
    for (const auto& c : n.children) {
      if (std::find(roles.begin(), roles.end(), c.role) != roles.end()) out.push_back(c.name);
      walk(c);
    }
  };
  walk(node);
  return out;
}

// The app's tree once `ready` holds of it, or nothing after the timeout.
std::optional<Node> app_tree(const std::function<bool(const Node&)>& ready, std::chrono::seconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    // The registry's news of apps arrives as bus signals, handled by this thread's main context.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (desktop) atspi_accessible_clear_cache(desktop);
    const int apps = desktop ? atspi_accessible_get_child_count(desktop, nullptr) : 0;
    for (int i = 0; i < apps; i++) {
      AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
      if (!app) continue;
      const std::string app_name = text_of(atspi_accessible_get_name(app, nullptr));
      if (app_name == "framewick-studio") {
        Node tree = read_tree(app);
        g_object_unref(app);
        if (ready(tree)) {
          g_object_unref(desktop);
          return tree;
        }
        continue;
      }
      g_object_unref(app);
    }
    if (desktop) g_object_unref(desktop);
    std::this_thread::sleep_for(500ms);
  }
  return std::nullopt;
}

// A script of 30 scenes; 60 panels in the first; a shoot day with ten takes on each of six slates.
std::string seed() {
  json blocks = json::array(), frames = json::array(), takes = json::array();
  for (int i = 0; i < 30; i++) {
    blocks.push_back({{"id", "b_scene" + std::to_string(i)}, {"type", "scene_heading"}, {"text", "INT. ROOM " + std::to_string(i + 1) + " - DAY"}});
    blocks.push_back({{"id", "b_action" + std::to_string(i)}, {"type", "action"}, {"text", "Action."}});
  }
  for (int i = 0; i < 60; i++)
    frames.push_back({{"id", "f_" + std::to_string(i)}, {"sceneId", "b_scene0"}, {"order", i}, {"caption", "Caption " + std::to_string(i + 1)}, {"shotSize", "WS"}});
  for (int i = 0; i < 60; i++)
    takes.push_back({{"id", "t_" + std::to_string(i)}, {"dayId", "d1"}, {"sceneId", "b_scene0"}, {"slate", std::string("1") + "ABCDEF"[i / 10]},
                     {"take", i % 10 + 1}, {"time", "10:0" + std::to_string(i % 10)}});
  const json schedule = {{"id", "sched_1"}, {"name", "Shooting schedule"}, {"days", {{{"id", "d1"}, {"label", "Day 1"}, {"date", "2026-03-02"}}}},
                         {"strips", {{{"kind", "scene"}, {"sceneId", "b_scene0"}}, {{"kind", "day_break"}, {"dayId", "d1"}}}}};
  const json production = {{"contacts", json::array()}, {"locations", json::array()}, {"tags", json::array()}, {"shots", json::array()},
                           {"schedules", {schedule}}, {"callSheets", json::array()}, {"sceneBreakdowns", json::array()},
                           {"editNotes", json::array()}, {"vfxShots", json::array()}, {"musicCues", json::array()},
                           {"deliverables", json::array()}, {"takes", takes}};
  const json items = {
      {"quillary.draft", json{{"id", "doc_a11y"}, {"format", "feature"}, {"titlePage", {{"title", "Heard"}}}, {"blocks", blocks}}.dump()},
      {"quillary.previs", json{{"media", json::array()}, {"frames", frames}}.dump()},
      {"quillary.production", production.dump()},
  };
  return e2e::kTourSeen + "\ntry { if (!localStorage.getItem('quillary.draft')) { const items = " + items.dump() +
         "; for (const k in items) localStorage.setItem(k, items[k]); } } catch (e) {}";
}

// A script of 200 scenes and a cast list of 300 people, longer than a window draws.
std::string long_seed() {
  json blocks = json::array(), contacts = json::array();
  for (int i = 0; i < 200; i++) {
    blocks.push_back({{"id", "b_scene" + std::to_string(i)}, {"type", "scene_heading"}, {"text", "INT. ROOM " + std::to_string(i + 1) + " - DAY"}});
    blocks.push_back({{"id", "b_action" + std::to_string(i)}, {"type", "action"}, {"text", "Action."}});
  }
  for (int i = 0; i < 300; i++) contacts.push_back({{"id", "person_" + std::to_string(i)}, {"name", "Person " + std::to_string(i)}, {"role", "Crew"}});
  const json production = {{"contacts", contacts}, {"locations", json::array()}, {"tags", json::array()}, {"shots", json::array()},
                           {"schedules", json::array()}, {"callSheets", json::array()}, {"sceneBreakdowns", json::array()},
                           {"editNotes", json::array()}, {"vfxShots", json::array()}, {"musicCues", json::array()},
                           {"deliverables", json::array()}, {"takes", json::array()}};
  const json items = {
      {"quillary.draft", json{{"id", "doc_long"}, {"format", "feature"}, {"titlePage", {{"title", "Long"}}}, {"blocks", blocks}}.dump()},
      {"quillary.production", production.dump()},
  };
  return e2e::kTourSeen + "\ntry { if (!localStorage.getItem('quillary.draft')) { const items = " + items.dump() +
         "; for (const k in items) localStorage.setItem(k, items[k]); } } catch (e) {}";
}

// Opens the place and says so once it is drawn.
std::string open_place(const std::string& place, const std::string& drawn) {
  return e2e::kPageUntil + "(async () => {\n  const place = await until(() => [...document.querySelectorAll('nav[aria-label=\"Project\"] button')].find((b) => b.textContent === " +
         json(place).dump() + "));\n  place.click();\n  await until(() => " + drawn +
         ");\n  console.log('OPEN ' + JSON.stringify({ place: " + json(place).dump() + " }));\n})();";
}

TEST(AppAccessibility, WhatLiesOutOfViewKeepsItsNames) {
  // A display of its own: the accessibility bus names itself on the display's root window.
  e2e::PrivateDisplay display("1440x900x24");
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  ScopedVariable on_display("DISPLAY", display.name());
  PrivateSessionBus bus;
  if (!bus.up()) GTEST_SKIP() << "no session bus could be started";
  ScopedVariable on_bus("DBUS_SESSION_BUS_ADDRESS", bus.address());
  ASSERT_TRUE(bus.accessibility_bus_up()) << "the accessibility bus did not start";
  const auto env = std::vector<std::pair<std::string, std::optional<std::string>>>{{"NO_AT_BRIDGE", std::nullopt}};
  {
    e2e::AppFolders folders;
    e2e::AppUnderXvfb app(folders, {.page_script = open_place("Storyboards", "document.querySelectorAll('.storyboard-panel').length === 60"),
                                    .start_script = seed(),
                                    .env = env});
    ASSERT_TRUE(app.wait_for_json("OPEN ", 300s)) << app.transcript();
    ASSERT_EQ(atspi_init(), 0);
    const auto tree = app_tree([](const Node& t) { return find(t, [](const Node& n) { return n.role == "list item" && n.name == "Panel 60"; }); }, 300s);
    ASSERT_TRUE(tree) << "the app's accessible tree never showed the last panel";
    const Node* last = find(*tree, [](const Node& n) { return n.role == "list item" && n.name == "Panel 60"; });
    EXPECT_EQ(names(*last, {"push button", "combo box", "entry"}),
              (std::vector<std::string>{"Picture of panel 60: click to choose an image", "Size", "Move", "Seconds", "Caption", "Camera notes",
                                        "Move earlier", "Move later", "Delete"}));
    const Node* row = find(*tree, [](const Node& n) { return n.role == "push button" && n.name.rfind("30. INT. ROOM 30", 0) == 0; });
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, "30. INT. ROOM 30 - DAY 0 panels");
  }
  {
    e2e::AppFolders folders;
    e2e::AppUnderXvfb app(folders, {.page_script = open_place("On set: takes and reports", "document.querySelectorAll('.take-group').length === 6"),
                                    .start_script = seed(),
                                    .env = env});
    ASSERT_TRUE(app.wait_for_json("OPEN ", 300s)) << app.transcript();
    // The slate started first is listed last, out of view.
    const auto is_first_slate = [](const Node& n) { return n.name == "Slate 1A" && n.role != "heading"; };
    const auto tree = app_tree([&](const Node& t) { return find(t, is_first_slate) != nullptr; }, 300s);
    ASSERT_TRUE(tree) << "the app's accessible tree never showed the first slate";
    const Node* group = find(*tree, is_first_slate);
    EXPECT_EQ(names(*group, {"heading"}), (std::vector<std::string>{"1A"}));
    const auto cells = names(*group, {"section", "table cell"});
    EXPECT_NE(std::find(cells.begin(), cells.end(), "10"), cells.end()) << json(cells).dump();
    EXPECT_NE(std::find(cells.begin(), cells.end(), "10:09"), cells.end()) << json(cells).dump();
  }
  {
    // The breakdown's scene list: the last scene stands in for its row, far below the window.
    e2e::AppFolders folders;
    e2e::AppUnderXvfb app(folders, {.page_script = open_place("Breakdown", "document.querySelectorAll('nav[aria-label=\"Scenes\"] li[data-stub]').length > 100"),
                                    .start_script = long_seed(),
                                    .env = env});
    ASSERT_TRUE(app.wait_for_json("OPEN ", 300s)) << app.transcript();
    const auto is_last = [](const Node& n) { return n.role == "push button" && n.name == "Not started 200. INT. ROOM 200 - DAY 0"; };
    const auto tree = app_tree([&](const Node& t) { return find(t, is_last) != nullptr; }, 300s);
    EXPECT_TRUE(tree) << "the app's accessible tree never named the last scene of the breakdown's list";
  }
  {
    // The cast list: the last person's row stands in with their words.
    e2e::AppFolders folders;
    e2e::AppUnderXvfb app(folders, {.page_script = open_place("Cast and crew", "document.querySelectorAll('.contacts tr[data-stub]').length > 100"),
                                    .start_script = long_seed(),
                                    .env = env});
    ASSERT_TRUE(app.wait_for_json("OPEN ", 300s)) << app.transcript();
    const auto is_last = [](const Node& n) { return n.role == "table cell" && (n.name + n.text).find("Person 299, Crew") != std::string::npos; };
    const auto tree = app_tree([&](const Node& t) { return find(t, is_last) != nullptr; }, 300s);
    EXPECT_TRUE(tree) << "the app's accessible tree never showed the last person's row";
  }
}

}  // namespace
