// The native menu bar above the web view: built from the page's whole menu tree, swapped in once
// built, held back while a menu is open, and answering the keys WebKit hands back unhandled.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/menu.hpp"

namespace shell {

class MenuBar {
 public:
  struct Hooks {
    std::function<void(const std::string& id)> activate;  // an item the writer chose
    std::function<void()> close;                          // Quit and Close Window
  };

  MenuBar(GtkWindow* window, GtkBox* box, WebKitWebView* view, Hooks hooks);
  MenuBar(const MenuBar&) = delete;
  MenuBar& operator=(const MenuBar&) = delete;

  // Builds the bar from a tree now, or once the open menu closes (only the newest waits).
  void set(menu::Tree tree);
  // A key WebKit handed back: true when an item or a system entry ran it.
  bool key(GdkEventKey* event);
  // Full screen hides the bar; its keys keep working.
  void set_fullscreen(bool on);

  int builds() const { return builds_; }
  bool shown() const { return bar_ && gtk_widget_get_visible(bar_); }
  bool open() const { return bar_ && gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(bar_)) != nullptr; }
  nlohmann::json dump() const { return menu::to_json(tree_); }
  // Test builds: a key's first arrival (F10 only), then when a top menu was next mapped and drawn
  // (steady clock, ns), the state each check item built so far shows, and each top menu's opening
  // (which build, which opening of it, the size it drew at and the size its entries ask for).
  void note_key(const GdkEventKey* event);
  nlohmann::json probe() const;

 private:
  void build(menu::Tree tree);
  GtkWidget* make_entry(const menu::Entry& entry);
  GtkWidget* make_item(const menu::Entry& entry);
  void run_system(menu::System system);
  static void on_item(GtkMenuItem* item, gpointer self);
  static void on_toggled(GtkCheckMenuItem* item, gpointer self);
  static void on_system(GtkMenuItem* item, gpointer self);
  static void on_deactivate(GtkMenuShell* shell, gpointer self);
  static void on_menu_show(GtkWidget* menu, gpointer self);
  static void on_menu_map(GtkWidget* menu, gpointer self);
  static gboolean on_menu_draw(GtkWidget* menu, cairo_t* cr, gpointer self);

  GtkWindow* window_;
  GtkBox* box_;
  WebKitWebView* view_;
  Hooks hooks_;
  GtkWidget* bar_ = nullptr;
  menu::Tree tree_;
  menu::KeyTable keys_;
  std::optional<menu::Tree> pending_;
  bool restoring_ = false;
  bool fullscreen_ = false;
  int builds_ = 0;
  std::int64_t key_at_ = 0, mapped_at_ = 0, drawn_at_ = 0;
  nlohmann::json openings_ = nlohmann::json::array();
};

}  // namespace shell
