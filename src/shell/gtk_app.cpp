// The application on GTK 3 and WebKitGTK: the main window, its web view, the app:// asset scheme,
// the command bridge and the delivery of events into the page.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <openssl/rand.h>
#include <webkit2/webkit2.h>

#include <boost/asio/post.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "shell/app.hpp"
#include "shell/bridge_script.hpp"
#include "shell/builtin_services.hpp"
#include "shell/color_scheme.hpp"
#include "shell/downloads.hpp"
#include "shell/gl_renderer.hpp"
#include "shell/json_text.hpp"
#include "shell/main_thread.hpp"
#include "shell/menu_bar.hpp"
#include "shell/message_pieces.hpp"
#include "shell/page_events.hpp"
#include "shell/permissions.hpp"
#include "shell/runtime.hpp"
#ifdef FRAMEWICK_DEV_SERVER
#include "shell/dev_page.hpp"
#endif

namespace shell {

namespace {

constexpr const char* kOrigin = "app://localhost";

#ifdef FRAMEWICK_DEV_SERVER
// Development builds: the development server's origin, whose pages are the app's too; empty when the
// window shows the embedded front end.
std::string dev_origin;
#endif

bool is_app_uri(const char* uri) {
  if (!uri) return false;
  std::string_view u(uri);
#ifdef FRAMEWICK_DEV_SERVER
  if (!dev_origin.empty() && on_origin(u, dev_origin)) return true;
#endif
  return u.rfind(kOrigin, 0) == 0 && (u.size() == std::string_view(kOrigin).size() || u[std::string_view(kOrigin).size()] == '/');
}

class GtkApp final : public RunningApp {
 public:
  GtkApp(Context context, Builder& builder, std::unique_ptr<FirstInstance> instance,
         std::unique_ptr<PreparedAssets> prepared)
      : instance_(std::move(instance)),
        context_(std::move(context)),
        prepared_(std::move(prepared)),
        setup_(std::move(builder.setup_hook())),
        commands_(std::move(builder.command_handler())),
        events_([this](std::string script) { deliver(std::move(script)); }) {
    for (auto& s : builder.services()) {
      if (auto* d = dynamic_cast<DialogPlugin*>(s.get())) dialog_ = d;
      services_.add(std::move(s));
    }
    handle_.context = &context_;
    handle_.paths = PathResolver(context_.identity.identifier);
    handle_.state = &state_;
    handle_.io = &runtime_.io();
    handle_.events = &events_;
    handle_.dialog = dialog_;
#ifdef FRAMEWICK_DEV_SERVER
    dev_page_ = development_page(context_);
    dev_origin = dev_page_ ? dev_page_->origin : std::string();
    std::fprintf(stderr, "development build: the window shows %s\n",
                 dev_page_ ? dev_page_->url.c_str() : "the embedded front end (dev_url names no server on this machine)");
#endif
  }

  ~GtkApp() override {
    if (close_timer_) g_source_remove(close_timer_);
    if (later_starts_) g_source_remove(later_starts_);
    runtime_.stop();
  }

  const Context& context() const override { return context_; }
  StateStore& state() override { return state_; }
  std::optional<std::string> register_service(std::unique_ptr<Service> service) override {
    return services_.add(std::move(service));
  }
  std::vector<std::string> service_names() const override { return services_.names(); }

  // `composite`: whether the web view composites with GL (compositing_wanted).
  void create_window(bool composite) {
    const WindowConfig& w = context_.windows.at(0);

    WebKitWebsiteDataManager* data = nullptr;
    // The page's storage persists under the app data folder; its caches go to the cache folder.
    auto dir = handle_.paths.app_data_dir();
    auto cache_dir = handle_.paths.app_cache_dir();
    if (dir && cache_dir) {
      const std::string base = (*dir / "webview").string();
      const std::string cache = (*cache_dir / "webview").string();
      data = webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory",
                                             cache.c_str(), nullptr);
    } else {
      data = webkit_website_data_manager_new_ephemeral();
    }
    web_context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, "app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
    webkit_web_context_register_uri_scheme(
        web_context_, "app",
        [](WebKitURISchemeRequest* request, gpointer self) { static_cast<GtkApp*>(self)->serve(request); }, this,
        nullptr);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const char* allow[] = {"app://localhost/*", nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
#ifdef FRAMEWICK_DEV_SERVER
    if (dev_page_) {
      const char* dev_allow[] = {dev_page_->pattern.c_str(), nullptr};
      WebKitUserScript* dev = webkit_user_script_new(dev_page_->bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, dev_allow, nullptr);
      webkit_user_content_manager_add_script(content, dev);
      webkit_user_script_unref(dev);
    }
#endif
#ifdef FRAMEWICK_TEST_HOOKS
    // Test builds only: a script run in the page after load, and the page's console on standard output.
    const bool test_hooks = add_test_script(content, allow);
#endif
    g_signal_connect(content, "script-message-with-reply-received::ipc",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self) -> gboolean {
                       return static_cast<GtkApp*>(self)->on_message(message, reply);
                     }),
                     this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "ipc", nullptr);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                         content, nullptr));
    g_object_unref(content);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(
        settings, composite ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
#ifdef FRAMEWICK_TEST_HOOKS
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, test_hooks);
    // Every request the page starts, for the tests that none leaves the app's own origin.
    g_signal_connect(view_, "resource-load-started",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebResource*, WebKitURIRequest* request, gpointer self) {
                       auto* app = static_cast<GtkApp*>(self);
                       const char* uri = webkit_uri_request_get_uri(request);
                       ++app->requests_seen_;
                       if (uri && !g_str_has_prefix(uri, "app://localhost/") && app->requests_outside_.size() < 100)
                         app->requests_outside_.emplace_back(uri);
                     }),
                     this);
#endif
    g_signal_connect(view_, "decide-policy", G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d,
                                                            WebKitPolicyDecisionType t, gpointer self) -> gboolean {
                       return static_cast<GtkApp*>(self)->decide(d, t);
                     }),
                     this);
    // A picture the page opens (a blob: address of its own) gets a small window of its own.
    g_signal_connect(view_, "create", G_CALLBACK(+[](WebKitWebView* view, WebKitNavigationAction* action,
                                                     gpointer self) -> GtkWidget* {
                       return static_cast<GtkApp*>(self)->open_picture_window(view, action);
                     }),
                     this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer self) {
                       if (e != WEBKIT_LOAD_STARTED) return;
                       // The page that was sending messages in pieces is gone.
                       auto* app = static_cast<GtkApp*>(self);
                       app->events_.set_ready(false);
                       app->runtime_.post_inbound([app] { app->pieces_.clear(); });
                     }),
                     this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window_, w.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window_), w.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), w.width, w.height);
    GdkGeometry hints{};
    hints.min_width = w.min_width;
    hints.min_height = w.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(GTK_WINDOW(window_), w.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window_), w.decorations);
    gtk_window_set_deletable(GTK_WINDOW(window_), w.closable);
    gtk_window_set_accept_focus(GTK_WINDOW(window_), w.focus);
    if (dialog_) dialog_->set_parent(GTK_WINDOW(window_));
    // The menu bar (once the page sends one) above the web view.
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(box), GTK_WIDGET(view_), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window_), box);
    menu_ = std::make_unique<MenuBar>(
        GTK_WINDOW(window_), GTK_BOX(box), view_,
        MenuBar::Hooks{[this](const std::string& id) { events_.emit("menu", {{"id", id}}); },
                       [this] { request_close(); }});
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
    // The close button asks the page to write everything first.
    g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                       static_cast<GtkApp*>(self)->request_close();
                       return TRUE;
                     }),
                     this);
#ifdef FRAMEWICK_TEST_HOOKS
    g_signal_connect(window_, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* e, gpointer self) -> gboolean {
                       static_cast<GtkApp*>(self)->menu_->note_key(e);
                       return FALSE;
                     }),
                     this);
#endif
    // The page sees a key before the menus; WebKit hands back the keys the page left alone, and only
    // those reach the menu bar's keys (then F10 and the window's own keys).
    g_signal_connect(window_, "key-press-event", G_CALLBACK(+[](GtkWidget* w, GdkEventKey* e, gpointer self) -> gboolean {
                       if (gtk_window_propagate_key_event(GTK_WINDOW(w), e)) return TRUE;
                       if (static_cast<GtkApp*>(self)->menu_->key(e)) return TRUE;
                       gtk_window_activate_key(GTK_WINDOW(w), e);
                       return TRUE;
                     }),
                     this);
    handle_downloads(web_context_, GTK_WINDOW(window_));
    g_signal_connect(window_, "window-state-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* e, gpointer self) -> gboolean {
                       auto* app = static_cast<GtkApp*>(self);
                       app->fullscreen_ = (e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
                       app->menu_->set_fullscreen(app->fullscreen_);
                       return FALSE;
                     }),
                     this);
  }

  int run() override {
    // The page starts loading first: its web process starts meanwhile, and the page reaches the
    // bridge only once the main loop runs, after the set-up below.
    const WindowConfig& w = context_.windows.at(0);
#ifdef FRAMEWICK_DEV_SERVER
    const std::string url = dev_page_ ? dev_page_->url : std::string(kOrigin) + "/" + w.url;
#else
    const std::string url = std::string(kOrigin) + "/" + w.url;
#endif
    webkit_web_view_load_uri(view_, url.c_str());
    if (setup_) {
      if (auto error = setup_(*this)) {
        std::fprintf(stderr, "error while setting up the application: %s\n", error->c_str());
        return 1;
      }
    }
    follow_desktop_color_scheme();
    // A later start of the app on the same data folder shows this window.
    if (instance_ && instance_->listen_fd() >= 0)
      later_starts_ = g_unix_fd_add(instance_->listen_fd(), G_IO_IN, +[](gint, GIOCondition, gpointer self) -> gboolean {
        auto* app = static_cast<GtkApp*>(self);
        if (app->instance_->answer_waiting() > 0 && !app->closing_) {
          gtk_widget_show(app->window_);
          gtk_window_present_with_time(GTK_WINDOW(app->window_), GDK_CURRENT_TIME);
        }
        return G_SOURCE_CONTINUE;
      }, this);
    if (w.visible) gtk_widget_show_all(window_);
    gtk_main();
    runtime_.stop();
    return 0;
  }

 private:
#ifdef FRAMEWICK_TEST_HOOKS
  // FRAMEWICK_TEST_START_SCRIPT runs before the page's own scripts (to seed its storage),
  // FRAMEWICK_TEST_PAGE_SCRIPT after load; true when the page script is there.
  static bool add_test_script(WebKitUserContentManager* content, const char* const* allow) {
    const auto add = [&](const char* variable, WebKitUserScriptInjectionTime when) {
      const char* path = std::getenv(variable);
      gchar* source = nullptr;
      if (!path || !g_file_get_contents(path, &source, nullptr, nullptr)) return false;
      WebKitUserScript* s = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, allow, nullptr);
      webkit_user_content_manager_add_script(content, s);
      webkit_user_script_unref(s);
      g_free(source);
      return true;
    };
    add("FRAMEWICK_TEST_START_SCRIPT", WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
    return add("FRAMEWICK_TEST_PAGE_SCRIPT", WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
  }
#endif

  void serve(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    std::string path = parsed && g_uri_get_path(parsed) ? g_uri_get_path(parsed) : "";
    const bool local_host = parsed && g_uri_get_host(parsed) && std::string_view(g_uri_get_host(parsed)) == "localhost";
    if (parsed) g_uri_unref(parsed);
    if (path.empty() || path == "/") path = "/index.html";

    const AssetEntry* entry = local_host ? context_.assets.find(path) : nullptr;
    std::shared_ptr<const std::string> body = entry ? prepared_->find(path) : nullptr;
    if (entry && !body)
      if (auto raw = context_.assets.decompress(*entry)) body = std::make_shared<const std::string>(std::move(*raw));
    const int status = body ? 200 : 404;
    if (!body) body = std::make_shared<const std::string>("Not found");

    using Shared = std::shared_ptr<const std::string>;
    auto* owned = new Shared(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func((*owned)->data(), (*owned)->size(),
                                               [](gpointer p) { delete static_cast<Shared*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
    webkit_uri_scheme_response_set_status(response, status, status == 200 ? "OK" : "Not Found");
    // WebKit compares the response's type whole, so it gets the bare type and the header the charset too.
    const std::string content_type = entry ? entry->mime : "text/plain; charset=utf-8";
    webkit_uri_scheme_response_set_content_type(response, content_type.substr(0, content_type.find(';')).c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", content_type.c_str());
    // Every response carries the policy, 404s too: a worker runs under its own response's policy.
    const std::string policy = content_security_policy(context_, fresh_nonce());
    soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // 16 random bytes in base64, new for each response.
  static std::string fresh_nonce() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
    gchar* text = g_base64_encode(bytes, sizeof bytes);
    std::string out(text);
    g_free(text);
    return out;
  }

  static bool is_own_blob(const char* uri) {
#ifdef FRAMEWICK_DEV_SERVER
    if (uri && !dev_origin.empty() && std::string_view(uri).rfind("blob:" + dev_origin + "/", 0) == 0) return true;
#endif
    return uri && std::string_view(uri).rfind(std::string("blob:") + kOrigin + "/", 0) == 0;
  }

  // The window of a picture: a view related to the main one, so the page's blob: address resolves,
  // without the bridge's script, page scripts or developer tools, which loads a picture and nothing else
  // and goes nowhere else.
  GtkWidget* open_picture_window(WebKitWebView* opener, WebKitNavigationAction* action) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (!is_own_blob(uri)) return nullptr;
    WebKitUserContentManager* bare = webkit_user_content_manager_new();
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript_markup(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "user-content-manager",
                                              bare, "settings", settings, nullptr));
    g_object_unref(bare);
    g_object_unref(settings);
    // Only the picture's own address loads in it, once.
    g_object_set_data_full(G_OBJECT(view), "framewick-picture", g_strdup(uri), g_free);
    g_signal_connect(view, "decide-policy", G_CALLBACK(+[](WebKitWebView* v, WebKitPolicyDecision* d,
                                                           WebKitPolicyDecisionType t, gpointer) -> gboolean {
                       return decide_in_picture(v, d, t);
                     }),
                     nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Picture");
    gtk_window_set_default_size(GTK_WINDOW(window), 720, 540);
    gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(window_));
    gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // Shown once the picture arrives; a window whose load was refused goes without being shown.
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer) {
                       if (e == WEBKIT_LOAD_COMMITTED) gtk_widget_show_all(gtk_widget_get_toplevel(GTK_WIDGET(v)));
                     }),
                     nullptr);
    g_signal_connect(view, "load-failed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent, gchar*, GError*, gpointer) -> gboolean {
                       GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(v));
                       if (!gtk_widget_get_visible(top)) gtk_widget_destroy(top);
                       return TRUE;
                     }),
                     nullptr);
    g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView* v, gpointer) {
                       gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(v)));
                     }),
                     nullptr);
#ifdef FRAMEWICK_TEST_HOOKS
    if (std::getenv("FRAMEWICK_TEST_PAGE_SCRIPT")) report_picture_window(view);
#endif
    return GTK_WIDGET(view);
  }

  static gboolean decide_in_picture(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      // Only a picture the view can show, never saved: the view is related to the main one and so
      // shares its page's content (the bridge's handler among it), and a picture carries no script.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const char* mime = webkit_uri_response_get_mime_type(webkit_response_policy_decision_get_response(response));
      const bool picture = mime && g_str_has_prefix(mime, "image/") && std::string_view(mime) != "image/svg+xml";
      if (picture && webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_use(decision);
      } else {
#ifdef FRAMEWICK_TEST_HOOKS
        if (std::getenv("FRAMEWICK_TEST_PAGE_SCRIPT")) std::printf("PICTURE REFUSED %s\n", mime ? mime : "");
        std::fflush(stdout);
#endif
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    auto* own = static_cast<const char*>(g_object_get_data(G_OBJECT(view), "framewick-picture"));
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool first = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && own && uri &&
                       std::string_view(uri) == own && !g_object_get_data(G_OBJECT(view), "framewick-shown");
    if (first) {
      g_object_set_data(G_OBJECT(view), "framewick-shown", GINT_TO_POINTER(1));
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }

#ifdef FRAMEWICK_TEST_HOOKS
  // Test builds: once the picture is shown, what a script there can reach, then where a navigation
  // it asks for leads, on standard output.
  static void report_picture_window(WebKitWebView* view) {
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer) {
                       if (e != WEBKIT_LOAD_FINISHED || g_object_get_data(G_OBJECT(v), "framewick-reported")) return;
                       g_object_set_data(G_OBJECT(v), "framewick-reported", GINT_TO_POINTER(1));
                       static constexpr const char* probe = R"JS(JSON.stringify({
                         bridge: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc),
                         framewick: typeof window.__framewickBridge,
                         href: location.href,
                         images: document.images.length,
                         opener: window.opener === null
                       }))JS";
                       webkit_web_view_evaluate_javascript(
                           v, probe, -1, nullptr, nullptr, nullptr,
                           +[](GObject* source, GAsyncResult* result, gpointer) {
                             auto* v = WEBKIT_WEB_VIEW(source);
                             JSCValue* value = webkit_web_view_evaluate_javascript_finish(v, result, nullptr);
                             gchar* text = value ? jsc_value_to_string(value) : g_strdup("null");
                             std::printf("PICTURE WINDOW %s\n", text);
                             std::fflush(stdout);
                             g_free(text);
                             if (value) g_object_unref(value);
                             static constexpr const char* away = "location.href = 'app://localhost/index.html'; 0";
                             webkit_web_view_evaluate_javascript(v, away, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
                             g_timeout_add(1500, +[](gpointer p) -> gboolean {
                               const char* now = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(p));
                               std::printf("PICTURE AFTER %s\n", now ? now : "");
                               std::fflush(stdout);
                               return G_SOURCE_REMOVE;
                             }, v);
                           },
                           nullptr);
                     }),
                     nullptr);
  }
#endif

  gboolean decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A picture the page opens in a window of its own (see open_picture_window).
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && is_own_blob(uri)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // The page's own files (object addresses) are downloaded, never shown.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_own_blob(uri)) {
      webkit_policy_decision_download(decision);
      return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_app_uri(uri)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // The window never leaves the app. A link the user follows goes to the system's handler when it is
    // a mail link or lies under a download location; everything else is dropped.
    std::string_view u(uri ? uri : "");
    if (webkit_navigation_action_is_user_gesture(action)) {
      if (g_ascii_strncasecmp(u.data(), "mailto:", 7) == 0) {
        open_with_system(uri);
      } else if (auto address = opener_address(u, context_.opener_locations)) {
        open_with_system(address->c_str());
      }
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  gboolean on_message(JSCValue* message, WebKitScriptMessageReply* reply) {
    // Only pages of the app's own origin reach the host.
    if (!is_app_uri(webkit_web_view_get_uri(view_)) || !jsc_value_is_string(message)) return FALSE;
    gchar* raw = jsc_value_to_string(message);
    std::string text(raw ? raw : "");
    g_free(raw);

    std::shared_ptr<Reply> answer;
    if (call_number(text)) {
      // A numbered call is answered by a script (handle_message); its message needs only to be taken.
      JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), R"({"ok":true,"value":null})");
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      answer = std::make_shared<Reply>([](std::string) {});
    } else {
      JSCContext* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
      webkit_script_message_reply_ref(reply);
      // The reply takes the one road to the page, behind what the host queued before it.
      answer = std::make_shared<Reply>(std::in_place, [this, js, reply](nlohmann::json envelope) {
        events_.answer(envelope, [js, reply](std::string text) {
          JSCValue* value = jsc_value_new_string(js, text.c_str());
          webkit_script_message_reply_return_value(reply, value);
          g_object_unref(value);
          webkit_script_message_reply_unref(reply);
          g_object_unref(js);
        });
      });
    }

#ifdef FRAMEWICK_TEST_HOOKS
    if (recording_arrivals_) arrivals_.push_back(std::chrono::steady_clock::now());
#endif
    // A small message with nothing ahead of it on the inbound thread is read here at once; pieces, large
    // messages and what comes behind them are joined and read off the GTK thread, in arrival order.
    const auto page = events_.page();
    if (text.size() <= kReadHere && inbound_ahead_.load() == 0 && !is_piece(text)) {
      handle_message(std::move(text), std::move(answer), page);
      return TRUE;
    }
    ++inbound_ahead_;
    runtime_.post_inbound([this, text = std::move(text), answer, page]() mutable {
      if (!take_piece(text, *answer)) handle_message(std::move(text), std::move(answer), page);
      --inbound_ahead_;  // after the command was handed on, so what is read here next comes behind it
    });
    return TRUE;
  }
  static constexpr std::size_t kReadHere = 64u << 10;

  static bool is_piece(std::string_view text) {
    return text.starts_with("__begin\n") || text.starts_with("__piece\n") || text.starts_with("__call\n");
  }

  // The pieces of a large message: "__begin\n<units>" answers a one-time id, "__piece\n<id>\n<text>"
  // adds to it, and "__call\n<id>\n<text>" adds the last piece and handles the whole message, answering
  // as it would. False for any other message. On the inbound thread.
  bool take_piece(std::string& text, Reply& answer) {
    const auto now = MessagePieces::Clock::now();
    const std::string_view t(text);
    const auto kind = t.substr(0, t.find('\n'));
    if (kind == "__begin") {
      std::size_t units = 0;
      for (char c : t.substr(std::min(t.size(), kind.size() + 1)))
        units = c >= '0' && c <= '9' ? std::min<std::size_t>(units * 10 + std::size_t(c - '0'), 1ull << 40) : units;
      auto id = pieces_.begin(units, now);
      if (id) answer.resolve(*id); else answer.reject("too many messages in pieces at once");
      return true;
    }
    if (kind != "__piece" && kind != "__call") return false;
    const auto rest = t.substr(std::min(t.size(), kind.size() + 1));
    const auto id = rest.substr(0, rest.find('\n'));
    const auto piece = rest.substr(std::min(rest.size(), id.size() + 1));
    if (kind == "__piece") {
      if (pieces_.add(id, piece, now)) answer.resolve(nullptr); else answer.reject(kLostPieces);
      return true;
    }
    auto whole = pieces_.finish(id, piece, now);
    if (!whole) {
      answer.reject(kLostPieces);
      return true;
    }
    text = std::move(*whole);
    return false;
  }
  static constexpr const char* kLostPieces = "a message in pieces was not open or broke its limits";

  // "#<n>\n" before a message: the page's number for the call.
  static std::optional<std::uint64_t> call_number(std::string_view text) {
    const auto newline = text.find('\n');
    if (text.empty() || text[0] != '#' || newline == std::string_view::npos || newline < 2 || newline > 16)
      return std::nullopt;
    std::uint64_t n = 0;
    for (std::size_t i = 1; i < newline; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      n = n * 10 + std::uint64_t(text[i] - '0');
    }
    return n;
  }

  // On the inbound thread (or the GTK thread for a small message with nothing ahead of it): reads the
  // arguments and hands the command to the thread that runs it. A call the page numbered is answered by
  // a script on the one road to the page, so that the page reads the answer where it stands among the
  // events; the web view's reply to the message only says it arrived.
  void handle_message(std::string text, std::shared_ptr<Reply> answer, std::uint64_t page) {
    if (auto call = call_number(text)) {
      text.erase(0, text.find('\n') + 1);
      answer->resolve(nullptr);
      answer = std::make_shared<Reply>(std::in_place, [this, n = *call, page](nlohmann::json envelope) {
        events_.answer_call(n, envelope, page);
      });
    }
    const auto newline = text.find('\n');
    Request request;
    request.command = text.substr(0, newline);
    // The arguments keep the message's own buffer: a large one is not copied.
    if (newline == std::string::npos) {
      request.args_text = "{}";
    } else {
      text.erase(0, newline + 1);
      request.args_text = std::move(text);
    }
    request.reply = answer;
    auto args = read_args(request.command, request.args_text);
    if (auto* refused = std::get_if<std::string>(&args)) return void(answer->reject(*refused));
    request.args = std::move(std::get<nlohmann::json>(args));

    if (request.command == "__ready") {
      events_.set_ready(true);
      answer->resolve(nullptr);
#ifdef FRAMEWICK_TEST_HOOKS
    } else if (request.command == "plugin:test|emit") {
      emit_test_events(request.args, answer);
    } else if (request.command == "plugin:test|echo") {
      answer->resolve(request.args);
    } else if (request.command == "plugin:test|between") {
      // An event, the answer, another event: the page must see them in this order.
      events_.emit("test-before", nlohmann::json::object());
      answer->resolve(request.args);
      events_.emit("test-after", nlohmann::json::object());
    } else if (request.command == "plugin:test|arrivals") {
      on_main_thread([this, answer, start = request.args.value("start", false)] { record_arrivals(start, *answer); });
    } else if (request.command == "plugin:test|stalls") {
      on_main_thread([this, answer, start = request.args.value("start", false)] { record_stalls(start, *answer); });
    } else if (request.command == "plugin:test|requests") {
      on_main_thread([this, answer] { answer->resolve({{"seen", requests_seen_}, {"outside", requests_outside_}}); });
    } else if (request.command == "plugin:test|menu") {
      on_main_thread([this, answer] {
        answer->resolve({{"builds", menu_->builds()}, {"shown", menu_->shown()}, {"open", menu_->open()}, {"bar", menu_->dump()},
                         {"probe", menu_->probe()}});
      });
    } else if (request.command == "plugin:test|dialogs") {
      on_main_thread([this, answer] {
        answer->resolve({{"shown", dialog_ && dialog_->picker_shown()}, {"waiting", dialog_ ? dialog_->waiting() : 0}});
      });
#endif
    } else if (auto service = split_service_command(request.command)) {
      // The shell's services work on the GTK thread.
      on_main_thread([this, service = std::move(*service), r = std::make_shared<Request>(std::move(request))] {
        call_service(service.first, service.second, r->args, *r->reply);
      });
    } else {
      runtime_.post_command([this, request = std::move(request)]() mutable {
        if (!commands_ || !commands_(handle_, request)) request.reply->reject(unknown_command_text(request.command));
      });
    }
  }

#ifdef FRAMEWICK_TEST_HOOKS
  // Test builds only: `count` events named `event`, each {"seq": i, "data": the base64 text of `bytes`
  // zero bytes}, emitted from the async runtime through the page's queue; answers once all are queued.
  void emit_test_events(const nlohmann::json& args, std::shared_ptr<Reply> reply) {
    const std::string name = args.value("event", std::string("test"));
    const std::size_t count = args.value("count", std::size_t{1});
    const std::size_t bytes = args.value("bytes", std::size_t{0});
    boost::asio::post(runtime_.io(), [this, name, count, bytes, reply] {
      std::string data(4 * ((bytes + 2) / 3), 'A');
      if (bytes % 3) data.replace(data.size() - (3 - bytes % 3), 3 - bytes % 3, 3 - bytes % 3, '=');
      for (std::size_t i = 0; i < count; ++i) events_.emit(name, {{"seq", i}, {"data", data}});
      reply->resolve(count);
    });
  }

  // Test builds only: {"start": true} starts noting when each message arrives; {} stops and answers the
  // gaps between consecutive arrivals in microseconds: for calls made one after another, each call's
  // round trip as the page sees it (the last gap ends with this stop).
  void record_arrivals(bool start, Reply& reply) {
    recording_arrivals_ = start;
    nlohmann::json gaps = nlohmann::json::array();
    for (std::size_t i = 1; i < arrivals_.size(); ++i)
      gaps.push_back(std::chrono::duration_cast<std::chrono::microseconds>(arrivals_[i] - arrivals_[i - 1]).count());
    arrivals_.clear();
    reply.resolve(start ? nlohmann::json(nullptr) : gaps);
  }

  // Test builds only: {"start": true} starts a tick on the GTK thread every millisecond at high priority;
  // {} stops it and answers the longest gap between two ticks in microseconds: the thread's longest
  // stall meanwhile, plus the tick's own millisecond.
  void record_stalls(bool start, Reply& reply) {
    if (stall_tick_) g_source_remove(stall_tick_);
    stall_tick_ = 0;
    const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(longest_gap_).count();
    longest_gap_ = {};
    last_tick_ = std::chrono::steady_clock::now();
    if (start)
      stall_tick_ = g_timeout_add_full(
          G_PRIORITY_HIGH, 1,
          [](gpointer p) -> gboolean {
            auto* self = static_cast<GtkApp*>(p);
            const auto now = std::chrono::steady_clock::now();
            self->longest_gap_ = std::max(self->longest_gap_, now - self->last_tick_);
            self->last_tick_ = now;
            return G_SOURCE_CONTINUE;
          },
          this, nullptr);
    reply.resolve(start ? nlohmann::json(nullptr) : nlohmann::json(longest));
  }
#endif

  void call_service(const std::string& service, const std::string& command, const nlohmann::json& args, Reply& reply) {
    const Caller caller{context_.windows.at(0).label, is_app_uri(webkit_web_view_get_uri(view_))};
    if (auto refusal = refuse_call(context_, caller, service, command, args, handle_.paths.app_data_dir()))
      return void(reply.reject(*refusal));
    if (service == "app" && command == "version") return void(reply.resolve(context_.identity.version));
    if (service == "app" && command == "name") return void(reply.resolve(context_.identity.product_name));
    if (service == "app" && command == "identifier") return void(reply.resolve(context_.identity.identifier));
    if (service == "window") return window_command(command, args, reply);
    if (service == "menu") return menu_command(command, args, reply);
    if (service == "opener" && command == "open_url") {
      // The service opens the address as the scope read it.
      nlohmann::json checked = args;
      checked["url"] = *opener_address(args.at("url").get<std::string>(), context_.opener_locations);
      return services_.call(service, command, checked, reply);
    }
    services_.call(service, command, args, reply);
  }

  void window_command(const std::string& command, const nlohmann::json& args, Reply& reply) {
    GtkWindow* win = GTK_WINDOW(window_);
    if (command == "is_fullscreen") return void(reply.resolve(fullscreen_));
    if (command == "set_fullscreen") {
      const bool on = args.value("value", false);
      // Asked at once, before the window manager's answer arrives, the state is the one asked for.
      fullscreen_ = on;
      if (on) gtk_window_fullscreen(win); else gtk_window_unfullscreen(win);
      return void(reply.resolve(nullptr));
    }
    if (command == "toggle_maximize") {
      if (gtk_window_is_maximized(win)) gtk_window_unmaximize(win); else gtk_window_maximize(win);
      return void(reply.resolve(nullptr));
    }
    if (command == "start_dragging") {
      GdkDisplay* display = gtk_widget_get_display(window_);
      GdkSeat* seat = gdk_display_get_default_seat(display);
      gint x = 0, y = 0;
      gdk_window_get_device_position(gdk_get_default_root_window(), gdk_seat_get_pointer(seat), &x, &y, nullptr);
      gtk_window_begin_move_drag(win, 1, x, y, GDK_CURRENT_TIME);
      return void(reply.resolve(nullptr));
    }
    reply.reject(unknown_command_text("plugin:window|" + command));
  }

  void menu_command(const std::string& command, const nlohmann::json& args, Reply& reply) {
    if (command == "set_menu") {
      const auto it = args.find("menu");
      if (it == args.end()) return void(reply.reject("invalid args `menu` for command `set_menu`: missing"));
      auto tree = menu::parse_tree(*it);
      if (auto* error = std::get_if<std::string>(&tree)) return void(reply.reject(*error));
      menu_->set(std::move(std::get<menu::Tree>(tree)));
      return void(reply.resolve(nullptr));
    }
    if (command == "close_ready") {
      if (closing_) finish_close();
      return void(reply.resolve(nullptr));
    }
    reply.reject(unknown_command_text("plugin:menu|" + command));
  }

  // Quit and the close button: the page writes storage and the project file and answers, or 5 s pass.
  void request_close() {
    if (closing_) return;
    closing_ = true;
    events_.emit("close-requested", nlohmann::json::object());
    close_timer_ = g_timeout_add(5000, +[](gpointer self) -> gboolean {
      auto* app = static_cast<GtkApp*>(self);
      app->close_timer_ = 0;
      app->finish_close();
      return G_SOURCE_REMOVE;
    }, this);
  }

  void finish_close() {
    if (close_timer_) g_source_remove(close_timer_);
    close_timer_ = 0;
    if (quitting_) return;
    quitting_ = true;
    gtk_widget_hide(window_);
    gtk_main_quit();
  }

  void deliver(std::string script) {
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  std::unique_ptr<FirstInstance> instance_;  // dropped last, when nothing of this copy runs any more
  guint later_starts_ = 0;
  Context context_;
  std::unique_ptr<PreparedAssets> prepared_;
#ifdef FRAMEWICK_DEV_SERVER
  std::optional<DevPage> dev_page_;
#endif
  SetupHook setup_;
  CommandHandler commands_;
  ServiceRegistry services_;
  DialogPlugin* dialog_ = nullptr;
  StateStore state_;
  Runtime runtime_;
  PageEventQueue events_;
  MessagePieces pieces_;  // inbound thread
  std::atomic<int> inbound_ahead_{0};  // messages posted to the inbound thread and not yet handed on
  AppHandle handle_;
  WebKitWebContext* web_context_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  bool fullscreen_ = false;
  std::unique_ptr<MenuBar> menu_;
  bool closing_ = false;
  bool quitting_ = false;
  guint close_timer_ = 0;
#ifdef FRAMEWICK_TEST_HOOKS
  bool recording_arrivals_ = false;
  std::vector<std::chrono::steady_clock::time_point> arrivals_;
  guint stall_tick_ = 0;
  std::chrono::steady_clock::time_point last_tick_;
  std::chrono::steady_clock::duration longest_gap_{};
  std::size_t requests_seen_ = 0;
  std::vector<std::string> requests_outside_;
#endif
};

}  // namespace

Builder& Builder::service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}
Builder& Builder::commands(CommandHandler handler) {
  commands_ = std::move(handler);
  return *this;
}

std::variant<std::unique_ptr<RunningApp>, std::string, HandedToRunningCopy> Builder::build(Context context) {
  if (context.windows.empty()) return std::string("the configuration has no window");
  // One copy per user and data folder; without a data folder the app keeps nothing to share.
  std::unique_ptr<FirstInstance> instance;
  const PathResolver paths(context.identity.identifier);
  if (auto data = paths.app_data_dir(), runtime = paths.app_runtime_dir(); data && runtime) {
    auto claim = claim_instance(*runtime, *data);
    if (std::holds_alternative<HandedToRunningCopy>(claim)) return HandedToRunningCopy{};
    if (std::holds_alternative<RunningCopySilent>(claim))
      return std::string("Framewick Studio is already running for these folders but does not answer");
    instance = std::move(std::get<std::unique_ptr<FirstInstance>>(claim));
  }
  // The first page and its code are decompressed while GTK and the web view start.
  auto prepared = std::make_unique<PreparedAssets>(context.assets, "/" + context.windows.at(0).url);
  // A compositor on a software GL renderer waits for the CPU on every frame: without a GPU the
  // view draws without one. FRAMEWICK_COMPOSITING=on or off overrides the choice.
  const bool composite = compositing_wanted(machine_gl_facts());
  // A window that never composites has no use for GTK's own GL, in this process or the web view's.
  if (!composite) turn_toolkit_gl_off();
  if (!gtk_init_check(nullptr, nullptr)) return std::string("failed to initialize GTK: cannot open the display");
  auto app = std::make_unique<GtkApp>(std::move(context), *this, std::move(instance), std::move(prepared));
  app->create_window(composite);
  return std::unique_ptr<RunningApp>(std::move(app));
}

}  // namespace shell
