/*
 * Keeps GTK's dark preference in step with the desktop portal's color-scheme setting over the
 * session bus. One asynchronous read fetches the present value and a signal subscription brings
 * later ones; both end in apply(). The read tries the portal's ReadOne first and falls back to
 * Read once. A failed call or a value of another type changes nothing.
 */
#include "shell/color_scheme.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstring>

namespace shell {

namespace {

constexpr const char* kName = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";

// 1 asks for dark, 2 for light, 0 for no preference (the GTK theme decides).
void apply(GVariant* value) {
  // Takes a reference of its own, so the loop can release each layer while the caller still owns
  // value.
  GVariant* inner = value ? g_variant_ref(value) : nullptr;
  // The two read methods wrap differently: ReadOne's value arrives here as a plain uint32, while
  // Read's is still inside one more variant and needs one round of this loop.
  while (inner && g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  GtkSettings* settings = gtk_settings_get_default();
  if (inner && settings && g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
    const guint32 scheme = g_variant_get_uint32(inner);
    if (scheme == 1) g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    else if (scheme == 2) g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
  }
  if (inner) g_variant_unref(inner);
}

void read_scheme(GDBusConnection* bus, const char* method);

// first is non-null only for the ReadOne call, so a failing Read ends here instead of being tried
// again. Errors are not told apart: a timeout leads to the second try too.
void on_read(GObject* source, GAsyncResult* result, gpointer first) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  // An older portal has only Read; no portal at all leaves the GTK theme as it is.
  if (!reply && first) read_scheme(G_DBUS_CONNECTION(source), "Read");
  if (!reply) return;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  apply(value);
  if (value) g_variant_unref(value);
  g_variant_unref(reply);
}

void on_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer) {
  const gchar* space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // With "&s" the two strings point into parameters and must not be freed; value is a new
  // reference and must be released.
  g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
  if (std::strcmp(space, "org.freedesktop.appearance") == 0 && std::strcmp(key, "color-scheme") == 0) apply(value);
  if (value) g_variant_unref(value);
}

void read_scheme(GDBusConnection* bus, const char* method) {
  const bool first = std::strcmp(method, "ReadOne") == 0;
  // The call does not start a portal that is not running, and gives up after 2000 milliseconds.
  g_dbus_connection_call(bus, kName, kPath, kSettings, method,
                         g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, on_read, first ? bus : nullptr);
}

}  // namespace

void follow_desktop_color_scheme() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  // Subscribed before the first read, so a change made while that read is under way is not missed.
  g_dbus_connection_signal_subscribe(bus, kName, kSettings, "SettingChanged", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                     on_changed, nullptr, nullptr);
  read_scheme(bus, "ReadOne");
  // The connection lives as long as the process.
}


}  // namespace shell
