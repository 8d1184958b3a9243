#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "dos/threads.h"

namespace dos {
namespace {
// What a fetch thread needs of stack, with room to spare: it resolves names
// (no recursion) and asks for their time stamps.
constexpr std::size_t kStack = 256 * 1024;

// The threads allocate from the program's own heap, as the program's thread
// does: a heap of their own (the C library's arena per thread) would
// reserve address space of its own and keep what they freed from the
// program's thread, so that a run with threads could run out of memory
// where the same run without them fits.
void share_one_heap() {
#ifdef M_ARENA_MAX
  static const bool shared = mallopt(M_ARENA_MAX, 1) == 1;
  (void)shared;
#endif
}
}  // namespace

struct WorkerThread::Handle {
  std::function<void()> body;
  pthread_t thread{};
  void* stack = nullptr;  // mapped here, unmapped once the thread has ended
  std::size_t mapped = 0;
  bool joined = false;
};

WorkerThread::WorkerThread(std::function<void()> body) : handle_(std::make_unique<Handle>()) {
  share_one_heap();
  Handle& h = *handle_;
  h.body = std::move(body);
  std::size_t guard = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  h.mapped = kStack + guard;
  h.stack = mmap(nullptr, h.mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (h.stack == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "thread stack");
  mprotect(h.stack, guard, PROT_NONE);  // the stack grows down onto this page
  pthread_attr_t attr;
  int error = pthread_attr_init(&attr);
  if (error == 0) error = pthread_attr_setstack(&attr, static_cast<char*>(h.stack) + guard, kStack);
  if (error == 0)
    error = pthread_create(&h.thread, &attr, [](void* arg) -> void* {
      static_cast<Handle*>(arg)->body();
      return nullptr;
    }, &h);
  pthread_attr_destroy(&attr);
  if (error != 0) {
    munmap(h.stack, h.mapped);
    throw std::system_error(error, std::generic_category(), "thread");
  }
}

void WorkerThread::join() {
  Handle& h = *handle_;
  if (h.joined) return;
  pthread_join(h.thread, nullptr);
  munmap(h.stack, h.mapped);
  h.joined = true;
}

WorkerThread::~WorkerThread() { join(); }

}  // namespace dos
