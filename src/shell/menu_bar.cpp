/*
 * Shows the menu tree as a GTK menu bar and carries out what is chosen there or pressed on the
 * keyboard. set() builds a new bar at once, or keeps the tree in pending_ while a menu is open,
 * and on_deactivate then builds it. build() makes just the top items, and on_menu_show fills each
 * menu from tree_ when it is first shown. The widgets carry their action id or system code as
 * object data, which the signal handlers read back to call a hook or act on the window or web
 * view.
 */
#include "shell/menu_bar.hpp"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace shell {

namespace {

// kTop and kSystem hold their number plus one, because g_object_get_data answers null, which reads
// as 0, where nothing is set.
constexpr const char* kId = "framewick-menu-id";
constexpr const char* kSystem = "framewick-menu-system";
constexpr const char* kTop = "framewick-menu-top";
constexpr const char* kOpenings = "framewick-menu-openings";
constexpr const char* kMeasure = "framewick-menu-measure";

// A null bar, as before the first build, counts as closed.
bool menu_open(GtkWidget* bar) {
  return bar && gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(bar)) != nullptr;
}

// The steady clock does not jump when the system time is set, so two of these readings can be
// subtracted.
std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The check items under a menu shell, by id, with the state they show.
void collect_checks(GtkWidget* shell, nlohmann::json& out) {
  // The list is a fresh copy that must be freed; the widgets in it still belong to the container.
  GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* l = children; l; l = l->next) {
    GtkWidget* w = GTK_WIDGET(l->data);
    if (GTK_IS_CHECK_MENU_ITEM(w))
      if (auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(w), kId)))
        out[id] = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w)) != FALSE;
    // A top menu that has not been shown yet has no children, so its check items are missing from
    // the result.
    if (GTK_IS_MENU_ITEM(w))
      if (GtkWidget* sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w))) collect_checks(sub, out);
  }
  g_list_free(children);
}

}  // namespace

MenuBar::MenuBar(GtkWindow* window, GtkBox* box, WebKitWebView* view, Hooks hooks)
    : window_(window), box_(box), view_(view), hooks_(std::move(hooks)) {}

// Building destroys the current bar, which must not happen under an open menu. A further tree that
// arrives while it is open replaces the waiting one.
void MenuBar::set(menu::Tree tree) {
  if (menu_open(bar_)) {
    pending_ = std::move(tree);
    return;
  }
  build(std::move(tree));
}

void MenuBar::on_deactivate(GtkMenuShell*, gpointer p) {
  auto* self = static_cast<MenuBar*>(p);
  if (!self->pending_) return;
  // After the chosen item's activation has run.
  g_idle_add(
      +[](gpointer q) -> gboolean {
        auto* me = static_cast<MenuBar*>(q);
        // Asked again because a menu may have been opened since; the tree then waits for the next
        // "deactivate". If several of these calls are queued, the first to build clears pending_
        // and the others do nothing.
        if (me->pending_ && !menu_open(me->bar_)) {
          auto tree = std::move(*me->pending_);
          // Moving the value out leaves the optional engaged, so without the reset a later call
          // would build from the moved-from tree.
          me->pending_.reset();
          me->build(std::move(tree));
        }
        return G_SOURCE_REMOVE;
      },
      self);
}

void MenuBar::build(menu::Tree tree) {
  // on_menu_show reads tree_ by index long after this, so tree_ and the bar must be replaced
  // together.
  tree_ = std::move(tree);
  // Accelerators work from the whole tree, including menus whose entries have not been made yet.
  keys_ = menu::KeyTable(tree_);
  // Only the top items are made now; each menu's entries when it is first shown. GTK shows a menu
  // before it measures and places it, so the entries are there when its size is worked out (a menu
  // filled later, e.g. on its item's "select", keeps the empty menu's size for that opening).
  GtkWidget* bar = gtk_menu_bar_new();
  for (std::size_t i = 0; i < tree_.size(); ++i) {
    GtkWidget* item = gtk_menu_item_new_with_label(tree_[i].label.c_str());
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
    g_object_set_data(G_OBJECT(menu), kTop, GSIZE_TO_POINTER(i + 1));
    g_signal_connect(menu, "show", G_CALLBACK(&MenuBar::on_menu_show), this);
#ifdef FRAMEWICK_TEST_HOOKS
    g_signal_connect(menu, "map", G_CALLBACK(&MenuBar::on_menu_map), this);
    g_signal_connect_after(menu, "draw", G_CALLBACK(&MenuBar::on_menu_draw), this);
#endif
    gtk_widget_set_sensitive(item, tree_[i].enabled);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
  }
  g_signal_connect(bar, "deactivate", G_CALLBACK(&MenuBar::on_deactivate), this);
  gtk_box_pack_start(box_, bar, FALSE, FALSE, 0);
  gtk_box_reorder_child(box_, bar, 0);
  // In fullscreen the new bar stays hidden until set_fullscreen(false) shows it.
  if (!fullscreen_) gtk_widget_show_all(bar);
  GtkWidget* old = bar_;
  // bar_ points to the new bar before the old one is destroyed, so it never refers to a dead
  // widget.
  bar_ = bar;
  if (old) gtk_widget_destroy(old);
  ++builds_;
}

void MenuBar::on_menu_show(GtkWidget* menu, gpointer p) {
  auto* self = static_cast<MenuBar*>(p);
  const std::size_t at = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(menu), kTop));
  // Zero means the menu is already filled. Clearing the index below is what keeps a second opening
  // from appending the entries again.
  if (at == 0 || at > self->tree_.size()) return;
  g_object_set_data(G_OBJECT(menu), kTop, nullptr);  // filled once
  for (const auto& child : self->tree_[at - 1].items) {
    GtkWidget* entry = self->make_entry(child);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), entry);
    gtk_widget_show_all(entry);
  }
}

GtkWidget* MenuBar::make_item(const menu::Entry& e) {
  GtkWidget* item = e.checked ? gtk_check_menu_item_new() : gtk_menu_item_new();
  // Set before make_entry connects "toggled", so giving the item its first state does not look
  // like a click.
  if (e.checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), *e.checked);
  // The row is built by hand to put the key text at the far edge: the label takes the spare width
  // and the keys are packed from the end.
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 24);
  GtkWidget* label = gtk_label_new(e.label.c_str());  // plain text: no mnemonic is read
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_widget_set_hexpand(label, TRUE);
  gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
  if (!e.key_text.empty()) {
    GtkWidget* keys = gtk_label_new(e.key_text.c_str());
    gtk_style_context_add_class(gtk_widget_get_style_context(keys), "accelerator");
    gtk_box_pack_end(GTK_BOX(row), keys, FALSE, FALSE, 0);
  }
  gtk_container_add(GTK_CONTAINER(item), row);
  gtk_widget_set_sensitive(item, e.enabled);
  return item;
}

// Unlike top menus, a nested submenu is filled here at once, by recursion, since it has neither a
// kTop index nor a "show" handler.
GtkWidget* MenuBar::make_entry(const menu::Entry& e) {
  switch (e.kind) {
    case menu::Kind::Separator:
      return gtk_separator_menu_item_new();
    case menu::Kind::Submenu: {
      GtkWidget* item = gtk_menu_item_new_with_label(e.label.c_str());
      GtkWidget* sub = gtk_menu_new();
      for (const auto& child : e.items) gtk_menu_shell_append(GTK_MENU_SHELL(sub), make_entry(child));
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), sub);
      gtk_widget_set_sensitive(item, e.enabled);
      return item;
    }
    case menu::Kind::Predefined: {
      GtkWidget* item = make_item(e);
      // The entry must have `system` set, as menu::parse_tree does for each predefined entry it
      // keeps. Quit is 0 in the enum and is stored as 1, so that on_system can tell it from no
      // data.
      g_object_set_data(G_OBJECT(item), kSystem, GINT_TO_POINTER(static_cast<int>(*e.system) + 1));
      g_signal_connect(item, "activate", G_CALLBACK(&MenuBar::on_system), this);
      return item;
    }
    case menu::Kind::Item:
      break;
  }
  GtkWidget* item = make_item(e);
  // The item owns a copy of the id, freed with it, because build() replaces tree_ while the old
  // bar's items still exist.
  g_object_set_data_full(G_OBJECT(item), kId, g_strdup(e.id.c_str()), g_free);
  // A check item listens to "toggled" alone, because GTK's own flip has to be undone; connecting
  // both signals would run the action twice.
  if (e.checked)
    g_signal_connect(item, "toggled", G_CALLBACK(&MenuBar::on_toggled), this);
  else
    g_signal_connect(item, "activate", G_CALLBACK(&MenuBar::on_item), this);
  return item;
}

void MenuBar::on_item(GtkMenuItem* item, gpointer p) {
  auto* self = static_cast<MenuBar*>(p);
  if (auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kId))) self->hooks_.activate(id);
}

void MenuBar::on_toggled(GtkCheckMenuItem* item, gpointer p) {
  auto* self = static_cast<MenuBar*>(p);
  // gtk_check_menu_item_set_active emits "toggled" again from inside this handler. The flag makes
  // that nested call return, so the flip is undone once and the action runs once.
  if (self->restoring_) return;
  // The page decides the state; the item shows the old one until the next build.
  self->restoring_ = true;
  // A click on a checked item has already unchecked it; this checks it again before the page hears
  // of the click.
  gtk_check_menu_item_set_active(item, !gtk_check_menu_item_get_active(item));
  self->restoring_ = false;
  if (auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kId))) self->hooks_.activate(id);
}

void MenuBar::on_system(GtkMenuItem* item, gpointer p) {
  const int s = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kSystem));
  if (s > 0) static_cast<MenuBar*>(p)->run_system(static_cast<menu::System>(s - 1));
}

void MenuBar::run_system(menu::System s) {
  switch (s) {
    case menu::System::Quit:
    case menu::System::CloseWindow:
      // Quit and Close Window take the same path, and do nothing when no close hook was given.
      if (hooks_.close) hooks_.close();
      return;
    case menu::System::Minimize:
      gtk_window_iconify(window_);
      return;
    case menu::System::Maximize:
      if (gtk_window_is_maximized(window_)) gtk_window_unmaximize(window_); else gtk_window_maximize(window_);
      return;
    case menu::System::Fullscreen:
      // fullscreen_ is not changed here; set_fullscreen() records the new state.
      if (fullscreen_) gtk_window_unfullscreen(window_); else gtk_window_fullscreen(window_);
      return;
    case menu::System::Cut:
      webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_CUT);
      return;
    case menu::System::Copy:
      webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_COPY);
      return;
    case menu::System::Paste:
      webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_PASTE);
      return;
    case menu::System::SelectAll:
      webkit_web_view_execute_editing_command(view_, WEBKIT_EDITING_COMMAND_SELECT_ALL);
      return;
  }
}

// True means the press was used. The tree's items come before the built-in Ctrl keys, which work
// even when the tree has no entry for them.
bool MenuBar::key(GdkEventKey* e) {
  // The mask drops Caps Lock and Num Lock, which would otherwise spoil the comparison of
  // modifiers.
  const guint mods = e->state & gtk_accelerator_get_default_mod_mask();
  const bool ctrl = (mods & GDK_CONTROL_MASK) != 0;
  const bool alt = (mods & GDK_MOD1_MASK) != 0;
  const bool shift = (mods & GDK_SHIFT_MASK) != 0;
  // F11 takes no modifier, so it has to be handled before the Ctrl test below.
  if (e->keyval == GDK_KEY_F11 && !ctrl && !alt && !shift) {
    run_system(menu::System::Fullscreen);
    return true;
  }
  if (!ctrl) return false;
  const char* name = gdk_keyval_name(e->keyval);
  // Hardware codes under X11 are the evdev codes plus 8: 39 becomes 31, the S key. A code below 8
  // becomes 0, which names no key in shortcut_key's table.
  const auto key = menu::shortcut_key(gdk_keyval_to_unicode(e->keyval), e->hardware_keycode >= 8 ? e->hardware_keycode - 8u : 0u,
                                      name ? name : "");
  if (!key) return false;
  if (auto id = keys_.match({ctrl, alt, shift, *key})) {
    hooks_.activate(*id);
    return true;
  }
  // The built-in keys want Ctrl alone, so Ctrl+Shift+C does not copy.
  if (alt || shift) return false;
  if (*key == "Q") run_system(menu::System::Quit);
  else if (*key == "W") run_system(menu::System::CloseWindow);
  else if (*key == "X") run_system(menu::System::Cut);
  else if (*key == "C") run_system(menu::System::Copy);
  else if (*key == "V") run_system(menu::System::Paste);
  else if (*key == "A") run_system(menu::System::SelectAll);
  else return false;
  return true;
}

// A new F10 press is timed only once a menu has been mapped since the last one. With key_at_ 100
// and mapped_at_ 50 the press is ignored; after a map at 150 the next one counts.
void MenuBar::note_key(const GdkEventKey* e) {
  // WebKit hands an unhandled key back to the window: only its first arrival counts.
  if (e->keyval == GDK_KEY_F10 && key_at_ <= mapped_at_) key_at_ = now_ns();
}

void MenuBar::on_menu_map(GtkWidget* menu, gpointer p) {
  auto* self = static_cast<MenuBar*>(p);
  self->mapped_at_ = now_ns();
  // Zero marks the opening as not drawn yet, so on_menu_draw stamps only its first draw.
  self->drawn_at_ = 0;
  // A menu without a counter reads as 0, so its first opening is number 1.
  const auto openings = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(menu), kOpenings)) + 1;
  g_object_set_data(G_OBJECT(menu), kOpenings, GINT_TO_POINTER(openings));
  g_object_set_data(G_OBJECT(menu), kMeasure, GINT_TO_POINTER(1));
}

gboolean MenuBar::on_menu_draw(GtkWidget* menu, cairo_t*, gpointer p) {
  auto* self = static_cast<MenuBar*>(p);
  if (self->drawn_at_ == 0) self->drawn_at_ = now_ns();
  // on_menu_map sets this mark once per opening, so later redraws are not measured again.
  if (!g_object_get_data(G_OBJECT(menu), kMeasure)) return FALSE;
  g_object_set_data(G_OBJECT(menu), kMeasure, nullptr);
  // The size the opening drew at against the size the menu's entries ask for.
  GtkRequisition natural{};
  gtk_widget_get_preferred_size(menu, nullptr, &natural);
  GtkAllocation at{};
  gtk_widget_get_allocation(menu, &at);
  int width = at.width, height = at.height;
  // The menu's window can be smaller than the size allotted to the menu, so the smaller of the two
  // is recorded.
  if (GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(menu))) {
    width = std::min(width, gdk_window_get_width(top));
    height = std::min(height, gdk_window_get_height(top));
  }
  int entries = 0, widest = 0;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* l = children; l; l = l->next) {
    if (!gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
    ++entries;
    int min = 0, nat = 0;
    gtk_widget_get_preferred_width(GTK_WIDGET(l->data), &min, &nat);
    widest = std::max(widest, nat);
  }
  g_list_free(children);
  GtkWidget* item = gtk_menu_get_attach_widget(GTK_MENU(menu));
  const char* label = item && GTK_IS_MENU_ITEM(item) ? gtk_menu_item_get_label(GTK_MENU_ITEM(item)) : nullptr;
  self->openings_.push_back({{"menu", label ? label : ""},
                             {"build", self->builds_},
                             {"opening", GPOINTER_TO_INT(g_object_get_data(G_OBJECT(menu), kOpenings))},
                             {"entries", entries},
                             {"width", width},
                             {"height", height},
                             {"naturalWidth", natural.width},
                             {"naturalHeight", natural.height},
                             {"widestEntry", widest}});
  // FALSE lets the draw signal go on to any further handlers.
  return FALSE;
}

nlohmann::json MenuBar::probe() const {
  // Starts as an object, so "checks" is {} and not null when there is no bar or no check item.
  nlohmann::json checks = nlohmann::json::object();
  if (bar_) collect_checks(bar_, checks);
  return {{"keyAt", key_at_}, {"mappedAt", mapped_at_}, {"drawnAt", drawn_at_}, {"checks", checks}, {"openings", openings_}};
}

void MenuBar::set_fullscreen(bool on) {
  // Recorded even without a bar, because build() reads it to decide whether to show the one it
  // makes.
  fullscreen_ = on;
  if (!bar_) return;
  if (on) gtk_widget_hide(bar_); else gtk_widget_show_all(bar_);
}

}  // namespace shell
