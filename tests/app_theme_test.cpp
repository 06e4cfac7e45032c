// The `auto` theme in the real application follows the desktop: a dark GTK theme gives the dark
// paper, without the page doing anything.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <thread>

#include "e2e/app_under_xvfb.hpp"

namespace {

using namespace std::chrono_literals;

// The pause of 600 ms outlasts the paper's fade of 0.4 s, so the colours read are the final ones
// and not a mixture.
const std::string kPageScript = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  const paper = await until(() => document.querySelector(".paper"), 300000);
  await new Promise((r) => setTimeout(r, 600));
  const s = getComputedStyle(paper);
  console.log("THEME " + JSON.stringify({
    theme: document.documentElement.getAttribute("data-theme"),
    dark: matchMedia("(prefers-color-scheme: dark)").matches,
    paper: s.backgroundColor,
    ink: s.color,
  }));
})();)JS";

// Starts the app on a display and in folders of its own under the given GTK theme, and returns the
// page's report. Null is returned when the display can't be started, which the caller turns into a
// skip.
nlohmann::json theme_under(const std::optional<std::string>& gtk_theme) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) return nullptr;
  e2e::AppFolders folders;
  e2e::AppUnderXvfb app(folders, {.page_script = kPageScript, .env = {{"DISPLAY", display.name()}, {"GTK_THEME", gtk_theme}}});
  auto report = app.wait_for_json("THEME ", 300s);
  EXPECT_TRUE(report) << app.transcript();
  return report.value_or(nullptr);
}

TEST(AppTheme, AutoFollowsTheDesktopsDarkTheme) {
  const auto dark = theme_under("Adwaita:dark");
  if (dark.is_null()) GTEST_SKIP() << "Xvfb could not be started";
  // The attribute stays "auto" while the colours are dark, so the choice comes from the colour
  // scheme the web view reports and not from a stored theme.
  EXPECT_EQ(dark["theme"], "auto");
  EXPECT_EQ(dark["dark"], true);
  EXPECT_EQ(dark["paper"], "rgb(35, 33, 29)");
  EXPECT_EQ(dark["ink"], "rgb(237, 231, 218)");
  // The light run is the counterpart: it shows that the dark colours above came from the GTK theme
  // and aren't simply the default.
  const auto light = theme_under("Adwaita");
  EXPECT_EQ(light["dark"], false);
  EXPECT_EQ(light["paper"], "rgb(255, 253, 248)");
}

// A bus of the test's own with a stand-in settings portal whose color-scheme the test sets.
class StandInPortal {
 public:
  // Starts the bus, then a thread that serves the portal on it, and waits up to 60 s (6000 times
  // 10 ms) for the name request to be answered. On failure ready() stays false and the test skips.
  StandInPortal() {
    // A forked daemon prints its address and pid and runs until killed.
    std::string text = e2e::command_output("timeout 60 dbus-daemon --session --fork --print-address=1 --print-pid=1");
    // The address is on the first line and the pid on the second. Without a line break no daemon
    // is assumed, and no thread or context is created.
    const auto nl = text.find('\n');
    if (nl == std::string::npos) return;
    address_ = text.substr(0, nl);
    pid_ = std::atoi(text.c_str() + nl + 1);
    context_ = g_main_context_new();
    thread_ = std::thread([this] { serve(); });
    for (int i = 0; i < 6000 && !owned_.load(); ++i) std::this_thread::sleep_for(10ms);
  }
  ~StandInPortal() {
    if (loop_) g_main_loop_quit(loop_);
    // serve() uses the connection and the context until it returns, so the thread is joined before
    // the daemon is stopped and the context released.
    if (thread_.joinable()) thread_.join();
    // The check matters because kill() with 0 or -1 signals a whole group of processes, and pid_
    // is -1 until a daemon has started.
    if (pid_ > 0) kill(pid_, SIGTERM);
    if (context_) g_main_context_unref(context_);
  }
  const std::string& address() const { return address_; }
  bool ready() const { return owned_.load(); }

  // Call after ready(). The value is stored first, so a read that arrives before the signal
  // already gets the new one. The signal is sent from the serving thread, and this call doesn't
  // wait for it.
  void set_scheme(guint32 scheme) {
    scheme_ = scheme;
    auto* self = this;
    g_main_context_invoke(context_, +[](gpointer p) -> gboolean {
      auto* me = static_cast<StandInPortal*>(p);
      g_dbus_connection_emit_signal(me->bus_, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                    "SettingChanged",
                                    g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(me->scheme_.load())),
                                    nullptr);
      g_dbus_connection_flush_sync(me->bus_, nullptr, nullptr);
      return G_SOURCE_REMOVE;
    }, self);
  }

 private:
  void serve() {
    // Makes this context the thread's default before the object is registered, because GDBus
    // delivers method calls on the context that was the default at registration.
    g_main_context_push_thread_default(context_);
    bus_ = g_dbus_connection_new_for_address_sync(address_.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!bus_) return;
    static const char* kXml =
        "<node><interface name='org.freedesktop.portal.Settings'>"
        "<method name='ReadOne'><arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='v' direction='out'/></method>"
        "<signal name='SettingChanged'><arg type='s'/><arg type='s'/><arg type='v'/></signal>"
        "</interface></node>";
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable = {
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, GDBusMethodInvocation* call, gpointer p) {
          auto* me = static_cast<StandInPortal*>(p);
          // The requested namespace and key aren't looked at; each ReadOne call is answered with
          // the current scheme.
          g_dbus_method_invocation_return_value(call, g_variant_new("(v)", g_variant_new_uint32(me->scheme_.load())));
        },
        nullptr, nullptr, {}};
    // Registered before the name is requested, so a client that finds the name also finds the
    // object.
    g_dbus_connection_register_object(bus_, "/org/freedesktop/portal/desktop", info->interfaces[0], &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(info);
    GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                  "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply) g_variant_unref(reply);
    // This releases the waiting constructor before the loop runs. A set_scheme call in between
    // stays queued on the context until the loop picks it up.
    owned_ = reply != nullptr;
    loop_ = g_main_loop_new(context_, FALSE);
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
    g_object_unref(bus_);
    g_main_context_pop_thread_default(context_);
  }

  std::string address_;
  int pid_ = -1;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::thread thread_;
  std::atomic<bool> owned_{false};
  // Written by the test's thread and read by the serving thread. In the portal's color-scheme 1
  // prefers dark and 2 prefers light, so the app first finds a dark desktop.
  std::atomic<guint32> scheme_{1};
};

TEST(AppTheme, AutoFollowsTheSettingsPortalLive) {
  e2e::PrivateDisplay display;
  if (display.name().empty()) GTEST_SKIP() << "Xvfb could not be started";
  // Declared before the app, so it is destroyed after it and the bus outlasts the app that is
  // connected to it.
  StandInPortal portal;
  if (!portal.ready()) GTEST_SKIP() << "no private bus for the stand-in portal";
  e2e::AppFolders folders;
  const std::string script = R"JS((async () => {
)JS" + e2e::kPageUntil + R"JS(  const paper = await until(() => document.querySelector(".paper"), 300000);
  const dark = matchMedia("(prefers-color-scheme: dark)");
  await until(() => dark.matches, 300000);
  console.log("DARK " + JSON.stringify({ dark: dark.matches }));
  await until(() => !dark.matches, 300000);
  // The paper fades over 0.4 s.
  await until(() => getComputedStyle(paper).backgroundColor === "rgb(255, 253, 248)", 300000);
  console.log("LIGHT " + JSON.stringify({ dark: dark.matches, paper: getComputedStyle(paper).backgroundColor }));
})();)JS";
  // The GTK theme is the light one, so a dark page can come only from the portal, which the app
  // reaches through the bus address given here.
  e2e::AppUnderXvfb app(folders, {.page_script = script,
                                  .env = {{"DISPLAY", display.name()}, {"GTK_THEME", "Adwaita"}, {"DBUS_SESSION_BUS_ADDRESS", portal.address()}}});
  const auto dark = app.wait_for_json("DARK ", 300s);
  ASSERT_TRUE(dark) << app.transcript();
  EXPECT_EQ((*dark)["dark"], true);
  // Sent only after the page has reported dark, so the light report proves a change while running
  // and not a value read at the start.
  portal.set_scheme(2);
  const auto light = app.wait_for_json("LIGHT ", 300s);
  ASSERT_TRUE(light) << app.transcript();
  EXPECT_EQ((*light)["dark"], false);
  EXPECT_EQ((*light)["paper"], "rgb(255, 253, 248)");
}

}  // namespace
