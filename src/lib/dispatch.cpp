/*
 * Routes a named command to its body and turns the outcome into a reply. The name is looked up in
 * a table; most commands then read their arguments and run in place on the calling thread, while
 * three are spawned as coroutines on the app's io context and reply when they finish. Arguments
 * are read before the body runs, and commands that need the LAN state check for it before reading
 * arguments, so a missing state is reported ahead of a bad argument. Each path must end in one
 * reply.
 */
#include "lib/dispatch.hpp"

#include <array>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "backups/backup_folder.hpp"
#include "lan/lan_commands.hpp"
#include "lib/args.hpp"
#include "lib/earlier_versions.hpp"
#include "lib/project_files.hpp"
#include "lib/secrets.hpp"

namespace lib {

namespace {

// Reported only when the app handle carries no context with a version of its own.
constexpr std::string_view kVersion = "0.2.1";

enum class Cmd {
  app_version, list_projects, load_project, save_project, list_backups, load_backup, backup_folder,
  choose_backup_folder, clear_backup_folder, write_backup, secret_get, secret_set, secret_delete, lan_start,
  lan_stop, lan_address, lan_join, lan_send, lan_trust, lan_close,
};

// The array size is written out, so a new command needs its enum value, its row here and a larger
// count, besides a case in the switch that runs it.
constexpr std::array<std::pair<std::string_view, Cmd>, 20> kCommands{{
    {"app_version", Cmd::app_version},
    {"list_projects", Cmd::list_projects},
    {"load_project", Cmd::load_project},
    {"save_project", Cmd::save_project},
    {"list_backups", Cmd::list_backups},
    {"load_backup", Cmd::load_backup},
    {"backup_folder", Cmd::backup_folder},
    {"choose_backup_folder", Cmd::choose_backup_folder},
    {"clear_backup_folder", Cmd::clear_backup_folder},
    {"write_backup", Cmd::write_backup},
    {"secret_get", Cmd::secret_get},
    {"secret_set", Cmd::secret_set},
    {"secret_delete", Cmd::secret_delete},
    {"lan_start", Cmd::lan_start},
    {"lan_stop", Cmd::lan_stop},
    {"lan_address", Cmd::lan_address},
    {"lan_join", Cmd::lan_join},
    {"lan_send", Cmd::lan_send},
    {"lan_trust", Cmd::lan_trust},
    {"lan_close", Cmd::lan_close},
}};

std::optional<Cmd> match(std::string_view name) {
  // Turns away names that cannot match before the table is searched. The bounds are the shortest
  // and longest names in it: "lan_stop" has 8 characters and "choose_backup_folder" has 20. A
  // command outside that range is never found unless they are widened.
  if (name.size() < 8 || name.size() > 20) return std::nullopt;
  for (const auto& [n, c] : kCommands)
    if (n == name) return c;
  return std::nullopt;
}

void answer(shell::Reply& reply, const Outcome& outcome) {
  if (outcome.ok) reply.resolve(outcome.value);
  else reply.reject(outcome.error);
}

std::string missing_state_text(std::string_view command) {
  return "state not managed for field `state` on command `" + std::string(command) +
         "`; the LAN state must be managed before using this command";
}

// Runs an in-place body once every argument was read; the first failed read is the shell's rejection.
template <class Body>
void in_place(shell::Reply& reply, Args& args, Body&& body) {
  // The bodies dereference their optional arguments without a check, which is valid only because
  // this line returns first when a read has failed.
  if (args.failed()) return void(reply.reject(args.error()));
  answer(reply, body());
}

// Takes its parameters by value because the coroutine goes on after dispatch_command has returned.
// Args keeps a reference to the request's arguments, so the request has to live in the coroutine's
// own frame.
boost::asio::awaitable<void> run_task(shell::AppHandle app, shell::Request request, Cmd cmd) {
  Args args(request.command, request.args);
  Outcome outcome;
  switch (cmd) {
    case Cmd::choose_backup_folder:
      outcome = co_await backups::choose_backup_folder(app);
      break;
    case Cmd::lan_start: {
      auto state = app.state ? app.state->get<lan::LanState>() : nullptr;
      if (!state) co_return void(request.reply->reject(missing_state_text(request.command)));
      auto port = args.u16("port");
      if (!port) co_return void(request.reply->reject(args.error()));
      outcome = co_await lan::lan_start(state, app, *port);
      break;
    }
    case Cmd::lan_join: {
      auto state = app.state ? app.state->get<lan::LanState>() : nullptr;
      if (!state) co_return void(request.reply->reject(missing_state_text(request.command)));
      auto host = args.text("host");
      if (!host) co_return void(request.reply->reject(args.error()));
      outcome = co_await lan::lan_join(state, app, *host);
      break;
    }
    // Reached when is_task_command names a command that has no case above.
    default:
      outcome = Outcome::failure("Unexpected command");
  }
  answer(*request.reply, outcome);
}

}  // namespace

// Must agree with the cases in run_task. A task command left out here would go to the in-place
// switch and be rejected there as unexpected.
bool is_task_command(std::string_view name) {
  return name == "choose_backup_folder" || name == "lan_start" || name == "lan_join";
}

bool dispatch_command(const shell::AppHandle& app, shell::Request& request) {
  const auto cmd = match(request.command);
  // The reply is untouched on this path, since the caller answers for unknown names.
  if (!cmd) return false;
  shell::Reply& reply = *request.reply;
  Args args(request.command, request.args);

  if (is_task_command(request.command)) {
    // An exception leaving run_task would otherwise end the task with no answer. The handler holds
    // its own copy of the reply pointer, so it does not depend on the caller's request.
    boost::asio::co_spawn(*app.io, run_task(app, request, *cmd), [reply = request.reply](std::exception_ptr e) {
      if (e) reply->reject("Unexpected failure");
    });
    return true;
  }

  // Rejects the request itself when the state is missing, so callers only leave the switch;
  // answering again there would reply twice.
  auto lan_state = [&]() -> std::shared_ptr<lan::LanState> {
    auto state = app.state ? app.state->get<lan::LanState>() : nullptr;
    if (!state) reply.reject(missing_state_text(request.command));
    return state;
  };

  switch (*cmd) {
    case Cmd::app_version:
      reply.resolve(app.context ? app.context->identity.version : std::string(kVersion));
      break;
    case Cmd::list_projects:
      answer(reply, list_projects(app));
      break;
    case Cmd::load_project: {
      auto name = args.text("name");
      in_place(reply, args, [&] { return load_project(app, *name); });
      break;
    }
    case Cmd::save_project: {
      auto name = args.text("name");
      // Reading goes on even if "name" failed: this read then returns nothing and the error still
      // names "name".
      auto contents = args.text("contents");
      in_place(reply, args, [&] { return save_project(app, *name, *contents); });
      break;
    }
    case Cmd::list_backups: {
      auto name = args.text("name");
      in_place(reply, args, [&] { return list_backups(app, *name); });
      break;
    }
    case Cmd::load_backup: {
      auto name = args.text("name");
      auto file = args.text("file");
      in_place(reply, args, [&] { return load_backup(app, *name, *file); });
      break;
    }
    case Cmd::backup_folder:
      answer(reply, backups::backup_folder(app));
      break;
    case Cmd::clear_backup_folder:
      answer(reply, backups::clear_backup_folder(app));
      break;
    case Cmd::write_backup: {
      // The body dereferences the result guarded only by args.failed(), so a read that yields
      // nothing must also have recorded its rejection in args.
      auto files = backups::read_backup_files(args, request.args_text);
      in_place(reply, args, [&] { return backups::write_backup(app, *files); });
      break;
    }
    case Cmd::secret_get: {
      auto key = args.text("key");
      in_place(reply, args, [&] { return secret_get(*key); });
      break;
    }
    case Cmd::secret_set: {
      auto key = args.text("key");
      auto value = args.text("value");
      in_place(reply, args, [&] { return secret_set(*key, *value); });
      break;
    }
    case Cmd::secret_delete: {
      auto key = args.text("key");
      in_place(reply, args, [&] { return secret_delete(*key); });
      break;
    }
    case Cmd::lan_stop: {
      auto state = lan_state();
      if (state) answer(reply, lan::lan_stop(*state));
      break;
    }
    case Cmd::lan_address:
      answer(reply, lan::lan_address());
      break;
    case Cmd::lan_send: {
      auto state = lan_state();
      if (!state) break;
      // An id that is negative, fractional or written as a string is rejected here and never
      // reaches the LAN code.
      auto conn = args.u64("conn");
      auto data = args.text("data");
      in_place(reply, args, [&] { return lan::lan_send(*state, *conn, *data); });
      break;
    }
    case Cmd::lan_trust: {
      auto state = lan_state();
      if (!state) break;
      auto conn = args.u64("conn");
      in_place(reply, args, [&] { return lan::lan_trust(*state, *conn); });
      break;
    }
    case Cmd::lan_close: {
      auto state = lan_state();
      if (!state) break;
      auto conn = args.u64("conn");
      in_place(reply, args, [&] { return lan::lan_close(*state, *conn); });
      break;
    }
    default:
      reply.reject("Unexpected command");
  }
  return true;
}

}  // namespace lib
