#include "dos/stamp_fetcher.h"

#include <string_view>
#include <system_error>

namespace dos {
namespace {
// Items go over in batches, so that a name costs no lock of its own; the
// background thread takes them in bites, so that what it has not got to
// when the work is done can be shared out.
constexpr std::size_t kBatch = 64;
constexpr std::size_t kBite = 64;
}  // namespace

StampFetcher::StampFetcher(FileSystem& fs) : fs_(fs) {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No room for a thread: everything is fetched at the end.
  }
}

StampFetcher::~StampFetcher() {
  if (!finished_) finish(1);
}

void StampFetcher::add(const char* name, Fetched* answer) {
  batch_.push_back(Item{name, answer});
  if (batch_.size() >= kBatch) hand_over();
}

void StampFetcher::hand_over() {
  if (batch_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.insert(queue_.end(), batch_.begin(), batch_.end());
  }
  batch_.clear();
  wake_.notify_one();
}

void StampFetcher::run() {
  std::vector<Item> bite;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      std::size_t take = queue_.size() < kBite ? queue_.size() : kBite;
      bite.assign(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(take));
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(take));
    }
    for (const Item& item : bite) *item.answer = fs_.fetch(item.name);
  }
}

void StampFetcher::finish(int threads) {
  finished_ = true;
  std::vector<Item> rest;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    rest.swap(queue_);
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  rest.insert(rest.end(), batch_.begin(), batch_.end());
  batch_.clear();
  std::vector<std::string_view> names;
  names.reserve(rest.size());
  for (const Item& item : rest) names.push_back(item.name);
  std::vector<Fetched> answers = fs_.find_all(names, threads);
  for (std::size_t i = 0; i < rest.size(); ++i) *rest[i].answer = answers[i];
}

}  // namespace dos
