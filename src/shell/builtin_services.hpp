// The shell services the host registers: dialog, file system, process, opener and updater.
#pragma once

#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <nlohmann/json.hpp>

#include "shell/dialog.hpp"
#include "shell/service.hpp"
#include "shell/core_services.hpp"

namespace shell {

// The dialog service; it is also the folder picker that product code reaches through DialogService.
// The picker is modal to the main window, and one is shown at a time: a request while one is open
// waits for it and gets its answer (or, with another title, waits its turn).
class DialogPlugin : public Service, public DialogService {
 public:
  std::string name() const override { return "dialog"; }
  bool handle(const std::string& command, const nlohmann::json& args, Reply& reply) override;
  void pick_folder(const std::string& title, std::function<void(FolderPick)> done) override;
  // The window pickers belong to (main thread; none until it exists).
  void set_parent(GtkWindow* window) { parent_ = window; }
  // Main thread: whether a picker is shown, and how many requests wait for an answer.
  bool picker_shown() const { return shown_ != nullptr; }
  std::size_t waiting() const { return waiting_.size(); }

 private:
  struct Waiting {
    std::string title;
    std::function<void(FolderPick)> done;
  };
  void show_next();
  void answer(FolderPick pick);

  GtkWindow* parent_ = nullptr;
  GtkFileChooserNative* shown_ = nullptr;
  std::string shown_title_;
  std::deque<Waiting> waiting_;
};

std::unique_ptr<Service> make_process_service();
std::unique_ptr<Service> make_opener_service();

}  // namespace shell
