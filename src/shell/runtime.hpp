// The asynchronous runtime (Asio with coroutines, on its own threads) and the serial command thread.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <functional>
#include <thread>
#include <vector>

namespace shell {

class Runtime {
 public:
  explicit Runtime(unsigned async_threads = 2);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Task commands and the LAN relay run here.
  boost::asio::io_context& io() { return io_; }
  // In-place commands run here one at a time, in arrival order.
  void post_command(std::function<void()> job);
  // The page's messages are joined and read here, one at a time in arrival order, off the GTK thread.
  void post_inbound(std::function<void()> job);
  // Ends both and joins their threads; idempotent.
  void stop();

 private:
  boost::asio::io_context io_;
  boost::asio::io_context commands_;
  boost::asio::io_context inbound_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> io_work_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> commands_work_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> inbound_work_;
  std::vector<std::thread> threads_;
  std::thread command_thread_;
  std::thread inbound_thread_;
};

}  // namespace shell
