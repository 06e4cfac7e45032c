// The desktop's light or dark appearance, for the page's `auto` theme: the settings portal's
// color-scheme when the desktop has one, else the GTK theme as it is. The web view reads
// prefers-color-scheme from GTK.
#pragma once

namespace shell {

// Reads the portal's setting now and follows its changes (main thread, once).
void follow_desktop_color_scheme();

}  // namespace shell
