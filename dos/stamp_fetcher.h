// The fetch: time stamps asked ahead of when they are wanted, on threads of
// their own, and kept until they are.  The only threaded code of the
// programs; RealDisk (real_disk.h) is its one user.
//
// A fetcher uses the file system from the first name handed over until
// finish() returns: nothing else may touch the file system meanwhile (its
// listings are not shared between threads).  One thread asks for names as
// they are handed over (dosmake hands over every node's name as it reads
// the makefile); what it has not got to when finish() is called is resolved
// there, and the stat of each file found shared out among several threads.
// From then on the answers are looked up by name.
//
// An answer that could not be fetched (a name that leads to a symbolic
// link, a thread that ran out of memory) stays unknown: whoever wants it
// asks the file system itself, and gets what it would have got without the
// fetch.  When memory runs out on the program's own thread, every answer is
// given up (dos/allocation.h): they are only there to save time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "dos/file_system.h"
#include "dos/threads.h"

namespace dos {

class StampFetcher {
 public:
  // Fetches through `fs`, which must fetch ahead (fetches_ahead()) and
  // outlive the fetcher.  One fetcher at a time gives memory back.
  explicit StampFetcher(FileSystem& fs);
  // Stops the thread and waits for it.
  ~StampFetcher();
  StampFetcher(const StampFetcher&) = delete;
  StampFetcher& operator=(const StampFetcher&) = delete;

  // Hands over a name (NUL-terminated, unchanged for as long as the
  // fetcher lives).  Names handed over after finish() are not fetched.
  void add(const char* name);

  // Fetches what is left with up to `threads` threads, and returns once
  // every answer is in place: the file system is free again.
  void finish(int threads);

  // Whether finish() has been called.
  bool finished() const { return finished_; }

  // The answer for `name` (the bytes of a name handed over), once finish()
  // has been called: unknown when the name was not fetched, or has been
  // forgotten.
  Fetched answer(std::string_view name) const;

  // Forgets the answers for the names whose last component is `one` or
  // `other`, in any case: a file that they may find has been begun.
  void forget_last_component(std::string_view one, std::string_view other);

 private:
  struct Item {
    const char* name;
    Fetched answer;
  };
  // The names and their answers, in the order handed over, in blocks
  // large enough that each is mapped on its own (128 KiB), so that the
  // system takes it back whole when it is freed.
  static constexpr std::size_t kBlockItems = 8192;
  struct Block {
    Item items[kBlockItems];
    std::atomic<Block*> next{nullptr};
  };
  // Names go over to the thread this many at a time, so that a name costs
  // no lock of its own.
  static constexpr std::size_t kHandOver = 64;
  // The thread: fetches the names handed over until told to stop.
  void run();
  // Lets the thread take every name added so far.
  void hand_over();
  // Stops the thread and waits for it.
  void stop();
  // The item added `at`-th (from 0), once the blocks are listed (blocks_).
  Item& item(std::size_t at) const;
  // Makes the index of the answers by name.
  void index_answers();
  // Drops every answer, and every name not fetched yet, and takes no more
  // names; whether anything was freed.
  bool give_back();

  FileSystem& fs_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> stopping_{false};  // set under mutex_, so that a waiting thread wakes to it
  bool woken_ = false;                 // under mutex_: names were handed over since the thread last looked
  std::atomic<std::size_t> handed_over_{0};  // the thread may take the names added before this one
  Block* first_ = nullptr;     // the first block, once a name has been added
  Block* last_ = nullptr;      // the producer's: the block being filled
  std::size_t added_ = 0;      // the producer's: names added
  std::size_t fetched_ = 0;    // the thread's (the producer's once it has stopped): names fetched, the first ones
  Block* fetching_ = nullptr;  // the thread's: the block of the next name it fetches
  bool abandoned_ = false;     // names are no longer taken (finished, or memory ran out)
  bool finished_ = false;      // finish() has been called
  std::unique_ptr<WorkerThread> thread_;
  // After finish(): every block, in order, and an index of the items by
  // name, open addressing (the size a power of two): 0 for a free slot,
  // else 1 + the item's place in the order added.
  std::vector<Block*> blocks_;
  std::vector<std::uint32_t> index_;
};

}  // namespace dos
