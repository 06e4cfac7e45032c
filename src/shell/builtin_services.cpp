/*
 * Restarts the app, opens https addresses and asks the user for folders, with the GTK work handed
 * to the main thread. A handler returns false for a command it does not know and true once it has
 * answered, even when the answer is a rejection. Folder requests queue in waiting_, which is used
 * on the main thread and so has no lock; show_next() and answer() take turns until the queue is
 * empty.
 */
#include "shell/builtin_services.hpp"

#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "shell/gl_renderer.hpp"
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
      // Frees the list alone: the windows in it belong to GTK.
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
    // The result of opening is not looked at, so the page's answer does not tell whether the
    // address opened.
    on_main_thread([url] { open_with_system(url.c_str()); });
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
  // The task keeps a bare pointer to this service, which must still exist when the task runs.
  on_main_thread([this, title, done = std::move(done)]() mutable {
    waiting_.push_back({std::move(title), std::move(done)});
    if (!shown_) show_next();
  });
}

void DialogPlugin::show_next() {
  if (waiting_.empty()) return;
  // The entry stays in the queue while its picker is open, so that answer() finds it there by
  // title.
  shown_title_ = waiting_.front().title;
  shown_ = gtk_file_chooser_native_new(shown_title_.c_str(), parent_, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(shown_), TRUE);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(shown_), FALSE);
  g_signal_connect(shown_, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer self) {
                     // Three outcomes: cancelled, a path, or neither when the accepted choice has
                     // no local file name.
                     FolderPick pick;
                     if (response != GTK_RESPONSE_ACCEPT) {
                       pick.cancelled = true;
                     } else if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                       pick.path = file;
                       g_free(file);
                     }
                     static_cast<DialogPlugin*>(self)->answer(std::move(pick));
                   }),
                   this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(shown_));
}

void DialogPlugin::answer(FolderPick pick) {
  // Every request with the shown picker's title has waited for this one; later titles get theirs next.
  std::deque<Waiting> answered, later;
  // With titles A, B, A waiting and A shown, both A requests are answered and B stays. The
  // comparison needs the copy in shown_title_, because the first entry's own title is moved away
  // in the first round.
  for (auto& w : waiting_) (w.title == shown_title_ ? answered : later).push_back(std::move(w));
  waiting_ = std::move(later);
  g_object_unref(shown_);
  shown_ = nullptr;
  for (auto& w : answered) w.done(pick);
  show_next();
}

std::unique_ptr<Service> make_process_service() { return std::make_unique<ProcessService>(); }
std::unique_ptr<Service> make_opener_service() { return std::make_unique<OpenerService>(); }

}  // namespace shell
