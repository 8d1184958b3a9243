// Threads of the fetch (stamp_fetcher.h), which need little stack.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace dos {

// A thread that runs `body` on a small stack of its own (the system's
// default is as much as the main thread may grow to), which goes back to
// the system as soon as the thread has been waited for: a few threads must
// not keep room that the rest of the program needs.
class WorkerThread {
 public:
  // Starts the thread; throws std::system_error when it cannot.
  explicit WorkerThread(std::function<void()> body);
  // Waits for the thread, if it was not waited for.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Waits for the thread to end.
  void join();

  // Each system's own.
  struct Handle;

 private:
  std::unique_ptr<Handle> handle_;
};

}  // namespace dos
