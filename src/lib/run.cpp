#include "lib/run.hpp"

#include <openssl/crypto.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "lib/dispatch.hpp"
#include "lib/setup_app.hpp"
#include "shell/builtin_services.hpp"
#include "shell/gl_renderer.hpp"
#include "shell/restart.hpp"

namespace lib {

namespace {

constexpr std::size_t kContextStack = 8388608;
constexpr int kPanicStatus = 101;

struct ContextJob {
  const std::function<shell::Context()>* make;
  std::optional<shell::Context> result;
};

void* build_context(void* p) {
  auto* job = static_cast<ContextJob*>(p);
  try {
    job->result = (*job->make)();
  } catch (...) {
    std::fputs("thread 'gen-context' panicked: the generated application context panicked during creation\n",
               stderr);
    std::fflush(stderr);
    std::_Exit(kPanicStatus);
  }
  return nullptr;
}

}  // namespace

shell::Context build_context_on_thread(const std::function<shell::Context()>& make_context) {
  ContextJob job{&make_context, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, build_context, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::_Exit(kPanicStatus);
  }
  pthread_setname_np(thread, "gen-context");  // a failure to name it does not matter
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

void configure(shell::Builder& builder) {
  builder.service(std::make_unique<shell::DialogPlugin>())
      .service(shell::make_fs_service())
      .service(shell::make_process_service())
      .service(shell::make_opener_service());
  builder.setup(setup_app);
  builder.commands(dispatch_command);
}

int run(const std::function<shell::Context()>& make_context) {
  // Threads still at work when the app quits (an update check) may be in the crypto library: it is
  // not torn down under them at exit. Only the first call into the library can say so.
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  // Read before anything can replace the file.
  shell::installed_binary();
  shell::Builder builder;
  configure(builder);

  shell::Context context = build_context_on_thread(make_context);

  auto built = builder.build(std::move(context));
  if (std::holds_alternative<shell::HandedToRunningCopy>(built)) return 0;  // the running copy shows its window
  if (auto* error = std::get_if<std::string>(&built)) {
    std::fprintf(stderr, "error while running Framewick Studio: %s\n", error->c_str());
    return kPanicStatus;
  }
  int status = 0;
  {
    auto app = std::move(std::get<std::unique_ptr<shell::RunningApp>>(built));
    status = app->run();
  }
  if (shell::restart_requested()) {
    const std::string path = shell::installed_binary().string();
    // The new copy makes its own choice of GL.
    shell::restore_toolkit_gl();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    execv(path.c_str(), argv);
    std::fprintf(stderr, "couldn't restart Framewick Studio: %s\n", std::strerror(errno));
  }
  return status;
}

}  // namespace lib
