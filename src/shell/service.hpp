// Shell services the page calls over the bridge as "plugin:<service>|<command>".
#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/request.hpp"

namespace shell {

class Service {
 public:
  virtual ~Service() = default;
  virtual std::string name() const = 0;
  // Answers one command of this service; false when the service has no such command.
  virtual bool handle(const std::string& command, const nlohmann::json& args, Reply& reply) = 0;
};

// Services in their order of registration; a name is registered once.
class ServiceRegistry {
 public:
  // An error text when a service of that name is already registered.
  std::optional<std::string> add(std::unique_ptr<Service> service);
  std::vector<std::string> names() const;
  // Answers a "plugin:<service>|<command>" call; unknown services and commands get the shell's texts.
  void call(const std::string& service, const std::string& command, const nlohmann::json& args, Reply& reply);

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Service>> services_;
};

// Splits "plugin:<service>|<command>"; nothing when the name is not of that form.
std::optional<std::pair<std::string, std::string>> split_service_command(const std::string& name);

}  // namespace shell
