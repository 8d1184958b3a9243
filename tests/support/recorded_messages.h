// For the tests and the fuzz targets: what a piece of code says through a
// run's messages (dos/messages.h), kept in memory.
#pragma once

#include <string>
#include <string_view>

#include "dos/messages.h"

namespace testing_support {

// What each kind of message got, and all of it in the order said.
class RecordedMessages final : public dos::Messages {
 public:
  void write(dos::Channel channel, std::string_view text) override {
    (channel == dos::Channel::report ? reports : diagnostics).append(text);
    all.append(text);
  }

  std::string reports;      // what went to standard output
  std::string diagnostics;  // what went to standard error
  std::string all;          // both, as they were said
};

// Runs `f` and returns what it reported (what goes to standard output)
// through `messages`.
template <class F>
std::string reports_of(RecordedMessages& messages, F f) {
  std::size_t before = messages.reports.size();
  f();
  return messages.reports.substr(before);
}

}  // namespace testing_support
