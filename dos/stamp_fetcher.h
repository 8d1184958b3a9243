// Time stamps fetched while the program does other work: a thread of its
// own asks the directory for names as they are handed over (dosmake hands
// over every node's name as it reads the makefile), and whatever it has
// not got to when the work is done is fetched then, by several threads.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "dos/file_system.h"

namespace dos {

class StampFetcher {
 public:
  // Fetches through `fs`, which nobody else uses until finish() returns.
  explicit StampFetcher(FileSystem& fs);
  // Finishes, if finish() was not called.
  ~StampFetcher();
  StampFetcher(const StampFetcher&) = delete;
  StampFetcher& operator=(const StampFetcher&) = delete;

  // Hands over a name (NUL-terminated, unchanged until finish() returns)
  // and the place for its answer, which is written before finish() returns.
  void add(const char* name, Fetched* answer);

  // Fetches what is left with up to `threads` threads and returns when every
  // answer is in place.
  void finish(int threads);

 private:
  struct Item {
    const char* name;
    Fetched* answer;
  };
  // The background thread: takes items a few at a time until told to stop.
  void run();
  // Moves the producer's items over to the queue.
  void hand_over();

  FileSystem& fs_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Item> queue_;    // handed over, not taken yet (under mutex_)
  bool stopping_ = false;      // under mutex_
  std::vector<Item> batch_;    // the producer's, not handed over yet
  std::thread thread_;
  bool finished_ = false;
};

}  // namespace dos
