// For the tests: what a piece of code says through a run's messages.
#pragma once

#include <string>

#include "dos/messages.h"

// Runs `f` and returns what it reported (what goes to standard output)
// through `messages`.
template <class F>
std::string reports_of(dos::RecordedMessages& messages, F f) {
  std::size_t before = messages.reports.size();
  f();
  return messages.reports.substr(before);
}
