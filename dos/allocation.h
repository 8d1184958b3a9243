// Allocations that may fail without ending the program.  A program ends
// itself when memory runs out (its new-handler says so and exits); work
// that can do without its result, such as asking ahead on other threads,
// marks itself here, and there a failed allocation throws std::bad_alloc
// for that work to catch instead.
#pragma once

#include <functional>

namespace dos {

// Whether a failed allocation on this thread is to throw std::bad_alloc.
bool allocation_may_fail();

// While an object lives, a failed allocation on its thread throws.
class AllocationMayFail {
 public:
  AllocationMayFail();
  ~AllocationMayFail();
  AllocationMayFail(const AllocationMayFail&) = delete;
  AllocationMayFail& operator=(const AllocationMayFail&) = delete;

 private:
  bool was_;
};

// Memory that may be given back when an allocation fails: `give_back`
// frees what it can and says whether it freed anything.  One at a time;
// nullptr when there is none (any longer).  Only the main thread asks.
void set_memory_to_give_back(std::function<bool()> give_back);

// Asks for the memory set above; true when some was freed (the failed
// allocation may then be tried again).
bool give_back_memory();

}  // namespace dos
