// The shell services the host registers: dialog, file system, process, opener and updater.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include "shell/dialog.hpp"
#include "shell/service.hpp"
#include "shell/core_services.hpp"

namespace shell {

// The dialog service; it is also the folder picker that product code reaches through DialogService.
class DialogPlugin : public Service, public DialogService {
 public:
  std::string name() const override { return "dialog"; }
  bool handle(const std::string& command, const nlohmann::json& args, Reply& reply) override;
  void pick_folder(const std::string& title, std::function<void(FolderPick)> done) override;
};

std::unique_ptr<Service> make_process_service();
std::unique_ptr<Service> make_opener_service();

}  // namespace shell
