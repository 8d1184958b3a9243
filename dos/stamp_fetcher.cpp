#include "dos/stamp_fetcher.h"

#include <algorithm>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "dos/allocation.h"
#include "dos/threads.h"

namespace dos {
namespace {
// The threads of finish() take the stats in runs of this many.
constexpr std::size_t kRun = 64;
}  // namespace

StampFetcher::StampFetcher(std::unique_ptr<FileSystem> fs) : fs_(std::move(fs)) {
  set_memory_to_give_back([this] { return give_back(); });
  try {
    thread_ = std::make_unique<WorkerThread>([this] { run(); });
  } catch (const std::system_error&) {
    // No room for a thread: everything is fetched at the end.
  }
}

StampFetcher::~StampFetcher() {
  set_memory_to_give_back(nullptr);
  stop();
  free_chunks(taken_->next.load());
  if (taken_ != &head_) delete taken_;
  delete filling_;
}

void StampFetcher::free_chunks(Chunk* chunk) {
  while (chunk) {
    Chunk* next = chunk->next.load();
    delete chunk;
    chunk = next;
  }
}

void StampFetcher::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_) thread_->join();
}

void StampFetcher::add(const char* name, Fetched* answer) {
  if (abandoned_) return;
  if (!filling_) {
    auto* fresh = new Chunk;  // (may give the chunks back: see give_back)
    if (abandoned_) {
      delete fresh;
      return;
    }
    filling_ = fresh;
  }
  filling_->items[filling_->count++] = Item{name, answer};
  if (filling_->count == kChunkItems) hand_over();
}

void StampFetcher::hand_over() {
  if (!filling_) return;
  Chunk* chunk = filling_;
  filling_ = nullptr;
  tail_->next.store(chunk, std::memory_order_release);
  tail_ = chunk;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    handed_ = true;
  }
  wake_.notify_one();
}

void StampFetcher::run() {
  AllocationMayFail soft;  // a name this thread cannot fetch is asked for when wanted
  for (;;) {
    Chunk* next = taken_->next.load(std::memory_order_acquire);
    if (!next) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || handed_; });
      handed_ = false;
      if (stopping_) return;
      continue;
    }
    for (std::size_t i = 0; i < next->count; ++i) {
      if (stopping_.load(std::memory_order_relaxed)) return;
      try {
        *next->items[i].answer = fs_->fetch(next->items[i].name);
      } catch (const std::bad_alloc&) {
        // Left unknown.
      }
    }
    if (taken_ != &head_) delete taken_;
    taken_ = next;
  }
}

bool StampFetcher::give_back() {
  stop();
  abandoned_ = true;
  // Every chunk after the last one fetched goes, with the one being
  // filled; the names in them are asked for when they are wanted.
  Chunk* rest = taken_->next.exchange(nullptr);
  free_chunks(rest);
  if (taken_ != &head_) {
    delete taken_;
    taken_ = &head_;
    head_.next = nullptr;
  }
  tail_ = taken_;
  bool freed = rest != nullptr;
  if (filling_) {
    delete filling_;
    filling_ = nullptr;
    freed = true;
  }
  return freed;
}

std::unique_ptr<FileSystem> StampFetcher::finish(int threads) {
  set_memory_to_give_back(nullptr);
  hand_over();
  stop();
  // Nothing else runs now: the chunks are this thread's.
  AllocationMayFail soft;
  try {
    std::vector<Item> rest;
    for (Chunk* c = taken_->next.load(); c; c = c->next.load()) rest.insert(rest.end(), c->items, c->items + c->count);
    // The names are resolved here, reading every directory they need; what
    // is left for the threads is asking for the time stamps of the files
    // found.
    std::vector<FetchPlan> plans(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
      plans[i] = fs_->plan_fetch(rest[i].name);
      if (!plans[i].wants_stat()) *rest[i].answer = plans[i].answer;
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (;;) {
        std::size_t start = next.fetch_add(kRun);
        if (start >= plans.size()) return;
        std::size_t end = std::min(plans.size(), start + kRun);
        for (std::size_t i = start; i < end; ++i) {
          const FetchPlan& plan = plans[i];
          if (plan.wants_stat()) *rest[i].answer = FileSystem::stat_fetched(plan.entry ? plan.entry : plan.path.c_str());
        }
      }
    };
    std::vector<std::unique_ptr<WorkerThread>> pool;
    for (int t = 1; t < threads; ++t) {
      try {
        pool.push_back(std::make_unique<WorkerThread>(work));
      } catch (const std::system_error&) {
        break;  // no room for another thread: those there do the work
      }
    }
    work();
    for (auto& t : pool) t->join();
  } catch (const std::bad_alloc&) {
    // What could not be fetched is asked for when it is wanted.
  }
  abandoned_ = true;
  free_chunks(taken_->next.exchange(nullptr));
  return std::move(fs_);
}

}  // namespace dos
