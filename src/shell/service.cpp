/*
 * Keeps the registered services and routes a call to the one with the matching name. A split name
 * gives the service and command that call() takes, and a failed lookup or an unknown command ends
 * in a rejection through the same Reply.
 */
#include "shell/service.hpp"

namespace shell {

std::string unknown_command_text(const std::string& command) { return "command " + command + " not found"; }

std::optional<std::string> ServiceRegistry::add(std::unique_ptr<Service> service) {
  std::lock_guard lock(mutex_);
  for (const auto& s : services_)
    if (s->name() == service->name()) return "service " + service->name() + " is already registered";
  services_.push_back(std::move(service));
  return std::nullopt;
}

std::vector<std::string> ServiceRegistry::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& s : services_) out.push_back(s->name());
  return out;
}

void ServiceRegistry::call(const std::string& service, const std::string& command, const nlohmann::json& args,
                           Reply& reply) {
  // The shared copy lets handle() run after the lock is released, so a slow service doesn't block
  // the registry and may itself call back into it.
  std::shared_ptr<Service> found;
  {
    std::lock_guard lock(mutex_);
    for (const auto& s : services_)
      if (s->name() == service) found = s;
  }
  if (!found) {
    reply.reject("plugin " + service + " not found");
    return;
  }
  if (!found->handle(command, args, reply)) reply.reject(unknown_command_text("plugin:" + service + "|" + command));
}

std::optional<std::pair<std::string, std::string>> split_service_command(const std::string& name) {
  static constexpr std::string_view prefix = "plugin:";
  if (name.rfind(prefix, 0) != 0) return std::nullopt;
  auto bar = name.find('|', prefix.size());
  // "plugin:fs|read" has its bar at 9 and gives "fs" and "read"; "plugin:|read" and "plugin:fs|"
  // are refused for an empty half.
  if (bar == std::string::npos || bar == prefix.size() || bar + 1 == name.size()) return std::nullopt;
  return std::pair{name.substr(prefix.size(), bar - prefix.size()), name.substr(bar + 1)};
}

}  // namespace shell
