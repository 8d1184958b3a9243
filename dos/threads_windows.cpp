#include <thread>

#include "dos/threads.h"

namespace dos {

// A thread's stack on Windows is address space reserved for it and
// committed as it is used: the system's threads do.
struct WorkerThread::Handle {
  std::thread thread;
};

WorkerThread::WorkerThread(std::function<void()> body) : handle_(std::make_unique<Handle>()) {
  handle_->thread = std::thread(std::move(body));
}

void WorkerThread::join() {
  if (handle_->thread.joinable()) handle_->thread.join();
}

WorkerThread::~WorkerThread() { join(); }

}  // namespace dos
