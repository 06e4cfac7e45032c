/*
 * Asks the user where each download of a web context goes. The context's signal hooks decide() to
 * every download that starts, and decide() either sets a destination or cancels. The parent window
 * travels through both signals as a bare pointer, so it must outlive the downloads.
 */
#include "shell/downloads.hpp"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/download_names.hpp"

namespace shell {

namespace {

std::filesystem::path downloads_folder() {
  // GLib returns null when no download folder is configured; the home folder is used then.
  if (const char* d = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return d;
  return g_get_home_dir();
}

// With overwrite false, a file that appears at the path after the name was picked is not replaced.
// A path that cannot become a URI cancels the download.
void set_destination(WebKitDownload* download, const std::filesystem::path& path, bool overwrite) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (!uri) return webkit_download_cancel(download);
  webkit_download_set_allow_overwrite(download, overwrite);
  webkit_download_set_destination(download, uri);
  g_free(uri);
}

gboolean decide(WebKitDownload* download, const gchar* suggested, gpointer parent) {
  const std::string name = safe_download_name(suggested ? suggested : "");
#ifdef FRAMEWICK_TEST_HOOKS
  if (const char* folder = std::getenv("FRAMEWICK_TEST_DOWNLOADS"); folder && *folder) {
    set_destination(download, free_download_path(folder, name), false);
    return TRUE;
  }
#endif
  GtkFileChooserNative* panel = gtk_file_chooser_native_new("Save", GTK_WINDOW(parent), GTK_FILE_CHOOSER_ACTION_SAVE,
                                                            "_Save", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(panel);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, downloads_folder().c_str());
  gtk_file_chooser_set_current_name(chooser, name.c_str());
  gchar* chosen = nullptr;
  // Runs a nested main loop, so other events are handled while the panel is open.
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(panel)) == GTK_RESPONSE_ACCEPT) chosen = gtk_file_chooser_get_filename(chooser);
  g_object_unref(panel);
  // Null after a cancel, and also when the accepted place has no local path.
  if (!chosen) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // The panel asked before a file is replaced.
  set_destination(download, chosen, true);
  g_free(chosen);
  // TRUE tells WebKit the decision is made, also after a cancel, so its default handling does not
  // run.
  return TRUE;
}

}  // namespace

void handle_downloads(WebKitWebContext* context, GtkWindow* parent) {
  g_signal_connect(context, "download-started", G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer p) {
                     g_signal_connect(download, "decide-destination", G_CALLBACK(decide), p);
                   }),
                   parent);
}

}  // namespace shell
