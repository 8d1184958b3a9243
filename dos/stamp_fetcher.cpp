#include "dos/stamp_fetcher.h"

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "dos/allocation.h"
#include "dos/names.h"
#include "dos/threads.h"
#include "text/ascii.h"

namespace dos {
namespace {
// The threads of finish() take the stats in runs of this many.
constexpr std::size_t kRun = 64;

std::size_t hash_of(std::string_view name) { return std::hash<std::string_view>()(name); }
}  // namespace

StampFetcher::StampFetcher(FileSystem& fs) : fs_(fs) {
  set_memory_to_give_back([this] { return give_back(); });
  try {
    thread_ = std::make_unique<WorkerThread>([this] { run(); });
  } catch (const std::system_error&) {
    // No room for a thread: everything is fetched at the end.
  }
}

StampFetcher::~StampFetcher() {
  set_memory_to_give_back(nullptr);
  give_back();
}

void StampFetcher::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_) {
    thread_->join();
    thread_.reset();
  }
}

void StampFetcher::add(const char* name) {
  if (abandoned_) return;
  std::size_t at = added_ % kBlockItems;
  if (at == 0) {
    auto* fresh = new Block;  // (may give the blocks back: see give_back)
    if (abandoned_) {
      delete fresh;
      return;
    }
    if (last_)
      last_->next.store(fresh, std::memory_order_release);
    else
      first_ = fresh;
    last_ = fresh;
  }
  last_->items[at] = Item{name, Fetched{}};
  if (++added_ % kHandOver == 0) hand_over();
}

void StampFetcher::hand_over() {
  handed_over_.store(added_, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  wake_.notify_one();
}

void StampFetcher::run() {
  AllocationMayFail soft;  // a name this thread cannot fetch is asked for when wanted
  for (;;) {
    std::size_t ready = handed_over_.load(std::memory_order_acquire);
    if (fetched_ == ready) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || woken_; });
      woken_ = false;
      if (stopping_) return;
      continue;
    }
    for (; fetched_ < ready; ++fetched_) {
      if (stopping_.load(std::memory_order_relaxed)) return;
      std::size_t at = fetched_ % kBlockItems;
      if (at == 0) fetching_ = fetched_ == 0 ? first_ : fetching_->next.load(std::memory_order_acquire);
      Item& next = fetching_->items[at];
      try {
        next.answer = fs_.fetch(next.name);
      } catch (const std::bad_alloc&) {
        // Left unknown.
      }
    }
  }
}

bool StampFetcher::give_back() {
  stop();
  abandoned_ = true;
  // Every block goes, with the index: the names in them are asked for when
  // they are wanted.
  bool freed = first_ != nullptr || !index_.empty();
  while (first_) {
    Block* next = first_->next.load();
    delete first_;
    first_ = next;
  }
  last_ = fetching_ = nullptr;
  added_ = fetched_ = 0;
  std::vector<Block*>().swap(blocks_);
  std::vector<std::uint32_t>().swap(index_);
  return freed;
}

StampFetcher::Item& StampFetcher::item(std::size_t at) const { return blocks_[at / kBlockItems]->items[at % kBlockItems]; }

void StampFetcher::finish(int threads) {
  set_memory_to_give_back(nullptr);
  hand_over();
  stop();
  abandoned_ = finished_ = true;
  // Nothing else runs now: the blocks are this thread's.
  AllocationMayFail soft;
  try {
    for (Block* b = first_; b; b = b->next.load()) blocks_.push_back(b);
    // The names are resolved here, reading every directory they need; what
    // is left for the threads is asking for the time stamps of the files
    // found.
    std::vector<FetchPlan> plans(added_ - fetched_);
    for (std::size_t i = 0; i < plans.size(); ++i) {
      Item& rest = item(fetched_ + i);
      plans[i] = fs_.plan_fetch(rest.name);
      if (!plans[i].wants_stat()) rest.answer = plans[i].answer;
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (;;) {
        std::size_t start = next.fetch_add(kRun);
        if (start >= plans.size()) return;
        std::size_t end = std::min(plans.size(), start + kRun);
        for (std::size_t i = start; i < end; ++i) {
          const FetchPlan& plan = plans[i];
          if (plan.wants_stat())
            item(fetched_ + i).answer = FileSystem::stat_fetched(plan.entry ? plan.entry : plan.path.c_str());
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
    fetched_ = added_;
    index_answers();
  } catch (const std::bad_alloc&) {
    // What could not be fetched or kept is asked for when it is wanted.
    give_back();
  }
  // The answers are kept only to save time: they go when memory runs out.
  set_memory_to_give_back([this] { return give_back(); });
}

void StampFetcher::index_answers() {
  if (added_ == 0) return;
  std::size_t size = 16;
  while (size < 2 * added_) size *= 2;  // at most half full
  index_.assign(size, 0);
  std::size_t mask = size - 1;
  for (std::size_t at = 0; at < added_; ++at) {
    std::string_view name = item(at).name;
    for (std::size_t slot = hash_of(name) & mask;; slot = (slot + 1) & mask) {
      std::uint32_t held = index_[slot];
      if (held == 0) {
        index_[slot] = static_cast<std::uint32_t>(at + 1);
        break;
      }
      if (name == item(held - 1).name) break;  // the same name again: the first answers
    }
  }
}

Fetched StampFetcher::answer(std::string_view name) const {
  if (index_.empty()) return Fetched{};
  std::size_t mask = index_.size() - 1;
  for (std::size_t slot = hash_of(name) & mask;; slot = (slot + 1) & mask) {
    std::uint32_t held = index_[slot];
    if (held == 0) return Fetched{};
    const Item& found = item(held - 1);
    if (name == found.name) return found.answer;
  }
}

void StampFetcher::forget_last_component(std::string_view one, std::string_view other) {
  if (index_.empty()) return;
  for (std::size_t at = 0; at < added_; ++at) {
    Item& it = item(at);
    std::string_view last = last_component(it.name);
    if (it.answer.known && (text::equal_folded(last, one) || text::equal_folded(last, other))) it.answer = Fetched{};
  }
}

}  // namespace dos
