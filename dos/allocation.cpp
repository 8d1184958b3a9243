/*
 * Keeps a flag per thread that says whether a failed allocation throws, and one callback shared by
 * all threads.
 */
#include "dos/allocation.h"

namespace dos {
namespace {
thread_local bool may_fail = false;
std::function<bool()> memory_to_give_back;
}  // namespace

void set_memory_to_give_back(std::function<bool()> give_back) { memory_to_give_back = std::move(give_back); }

bool give_back_memory() {
  if (!memory_to_give_back) return false;
  // Asked once: what it frees is all it has.
  std::function<bool()> give_back = std::move(memory_to_give_back);
  // A moved-from std::function is left unspecified; emptying it makes the next call return false.
  memory_to_give_back = nullptr;
  return give_back();
}

bool allocation_may_fail() { return may_fail; }

// Saving the earlier value lets nested objects restore it in turn.
AllocationMayFail::AllocationMayFail() : was_(may_fail) { may_fail = true; }

AllocationMayFail::~AllocationMayFail() { may_fail = was_; }

}  // namespace dos
