// The running application as the set-up hook and the command handler see it, and its builder.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/app_handle.hpp"
#include "shell/context.hpp"
#include "shell/request.hpp"
#include "shell/service.hpp"
#include "shell/single_instance.hpp"

namespace shell {

class App {
 public:
  virtual ~App() = default;
  virtual const Context& context() const = 0;
  virtual StateStore& state() = 0;
  virtual std::optional<std::string> register_service(std::unique_ptr<Service> service) = 0;
  virtual std::vector<std::string> service_names() const = 0;
};

// Answers success (nothing) or the error that stops the program.
using SetupHook = std::function<std::optional<std::string>(App&)>;
// Handles one native command; false when the name is not one of its commands.
using CommandHandler = std::function<bool(const AppHandle&, Request&)>;

class RunningApp : public App {
 public:
  // Runs the event loop until the window closes; the process's exit status.
  virtual int run() = 0;
};

class Builder {
 public:
  Builder& service(std::unique_ptr<Service> service);
  Builder& setup(SetupHook hook);
  Builder& commands(CommandHandler handler);

  // Builds the application (toolkit, window, web view); an error text when it cannot. When a copy of the
  // app already runs on the same data folder, it is asked to show its window instead, and nothing is
  // built (HandedToRunningCopy).
  std::variant<std::unique_ptr<RunningApp>, std::string, HandedToRunningCopy> build(Context context);

  std::vector<std::unique_ptr<Service>>& services() { return services_; }
  SetupHook& setup_hook() { return setup_; }
  CommandHandler& command_handler() { return commands_; }

 private:
  std::vector<std::unique_ptr<Service>> services_;
  SetupHook setup_;
  CommandHandler commands_;
};

}  // namespace shell
