// Downloads from the web view: a save panel opened in the Downloads folder, which asks before it
// replaces a file. Test builds may name a folder instead (FRAMEWICK_TEST_DOWNLOADS), where each file
// takes a free name.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace shell {

void handle_downloads(WebKitWebContext* context, GtkWindow* parent);

}  // namespace shell
