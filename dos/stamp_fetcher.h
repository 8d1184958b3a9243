// The fetch: time stamps asked ahead of when they are wanted, on threads of
// their own.  The only threaded code of the programs.
//
// A fetcher holds the file system for as long as it works: it is handed
// over when the fetcher is made and handed back by finish(), so that
// nothing else can touch the file system (its listings are not shared
// between threads) meanwhile.  One thread asks for names as they are handed
// over (dosmake hands over every node's name as it reads the makefile);
// what it has not got to when the work is done is resolved by finish(),
// and the stat of each file found shared out among several threads.
//
// An answer that could not be fetched (a name that leads to a symbolic
// link, a thread that ran out of memory) stays unknown: whoever wants it
// asks the file system itself, and gets what it would have got without the
// fetch.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "dos/file_system.h"
#include "dos/threads.h"

namespace dos {

class StampFetcher {
 public:
  // Takes `fs` over until finish() hands it back.  The file system must
  // fetch ahead (fetches_ahead()).
  explicit StampFetcher(std::unique_ptr<FileSystem> fs);
  // Stops the thread and waits for it; answers not fetched stay unknown.
  ~StampFetcher();
  StampFetcher(const StampFetcher&) = delete;
  StampFetcher& operator=(const StampFetcher&) = delete;

  // Hands over a name (NUL-terminated, unchanged until finish() returns)
  // and the place for its answer, which is written before finish() returns.
  void add(const char* name, Fetched* answer);

  // Fetches what is left with up to `threads` threads, and hands the file
  // system back once every answer is in place.
  std::unique_ptr<FileSystem> finish(int threads);

 private:
  struct Item {
    const char* name;
    Fetched* answer;
  };
  // Names go over a chunk at a time, so that a name costs no lock of its
  // own: the producer fills a chunk and links it on; the thread takes the
  // chunks in turn.  A chunk is made by the producer outside any lock, so
  // that when memory runs out the chunks can be given back (give_back()).
  static constexpr std::size_t kChunkItems = 64;
  struct Chunk {
    Item items[kChunkItems];
    std::size_t count = 0;
    std::atomic<Chunk*> next{nullptr};
  };
  // The thread: takes the chunks that are linked on until told to stop.
  void run();
  // Links the producer's chunk on.
  void hand_over();
  // Stops the thread and waits for it.
  void stop();
  // When memory runs out: stops, drops every chunk not fetched (their
  // answers stay unknown) and takes no more names.
  bool give_back();
  // Frees the chunks from `chunk` on.
  static void free_chunks(Chunk* chunk);

  std::unique_ptr<FileSystem> fs_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> stopping_{false};  // set under mutex_, so that a waiting thread wakes to it
  bool handed_ = false;         // under mutex_: a chunk was linked on since the thread last looked
  Chunk head_;                  // an empty chunk the list begins with
  Chunk* tail_ = &head_;        // the producer's: the last chunk linked on
  Chunk* filling_ = nullptr;    // the producer's: being filled, not linked on yet
  Chunk* taken_ = &head_;       // the thread's (the producer's once it has stopped): the last chunk fetched
  bool abandoned_ = false;      // names are no longer taken (memory ran out)
  std::unique_ptr<WorkerThread> thread_;
};

}  // namespace dos
