#include "shell/builtin_services.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "shell/main_thread.hpp"
#include "shell/restart.hpp"

namespace shell {

namespace {

class ProcessService : public Service {
 public:
  std::string name() const override { return "process"; }
  bool handle(const std::string& command, const nlohmann::json&, Reply& reply) override {
    if (command != "restart") return false;
    // The window closes the normal way, so the page's storage is written; once the event loop has
    // ended, start-up runs the installed binary (the running image may be an older one).
    request_restart();
    reply.resolve(nullptr);
    on_main_thread([] {
      GList* windows = gtk_window_list_toplevels();
      for (GList* w = windows; w; w = w->next) gtk_window_close(GTK_WINDOW(w->data));
      g_list_free(windows);
    });
    return true;
  }
};

class OpenerService : public Service {
 public:
  std::string name() const override { return "opener"; }
  bool handle(const std::string& command, const nlohmann::json& args, Reply& reply) override {
    if (command != "open_url") return false;
    const auto it = args.find("url");
    if (it == args.end() || !it->is_string() || it->get_ref<const std::string&>().rfind("https://", 0) != 0) {
      reply.reject("opening that address is not allowed");
      return true;
    }
    std::string url = *it;
    on_main_thread([url] { g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr); });
    reply.resolve(nullptr);
    return true;
  }
};

}  // namespace

bool DialogPlugin::handle(const std::string&, const nlohmann::json&, Reply&) { return false; }

void DialogPlugin::pick_folder(const std::string& title, std::function<void(FolderPick)> done) {
#ifdef FRAMEWICK_TEST_HOOKS
  // Test builds answer the folder panel with a folder of the test's own.
  if (const char* folder = std::getenv("FRAMEWICK_TEST_FOLDER_CHOICE"); folder && *folder) {
    FolderPick pick;
    pick.path = folder;
    return done(pick);
  }
#endif
  on_main_thread([title, done = std::move(done)] {
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), FALSE);
    auto* cb = new std::function<void(FolderPick)>(done);
    g_signal_connect_data(
        chooser, "response",
        G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer p) {
          auto* fn = static_cast<std::function<void(FolderPick)>*>(p);
          FolderPick pick;
          if (response != GTK_RESPONSE_ACCEPT) {
            pick.cancelled = true;
          } else if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            pick.path = file;
            g_free(file);
          }
          (*fn)(pick);
          g_object_unref(dialog);
        }),
        cb, [](gpointer p, GClosure*) { delete static_cast<std::function<void(FolderPick)>*>(p); },
        GConnectFlags(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  });
}

std::unique_ptr<Service> make_process_service() { return std::make_unique<ProcessService>(); }
std::unique_ptr<Service> make_opener_service() { return std::make_unique<OpenerService>(); }

}  // namespace shell
