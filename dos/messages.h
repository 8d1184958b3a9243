// What a program says, through one voice: every part of a run hands its
// messages to the run's Messages, in order, and the Messages alone decides
// where each goes and writes the bytes.  The parts say only what kind of
// message it is.
#pragma once

#include <cstdarg>
#include <string_view>

namespace dos {

// The kinds of message.
enum class Channel {
  report,      // what the run was asked for: results, listings, traces (standard output)
  diagnostic,  // what went wrong, or may have (standard error)
};

class Messages {
 public:
  virtual ~Messages() = default;

  // Says `text`, exactly as it stands.
  virtual void write(Channel channel, std::string_view text) = 0;

  // Says what `format` makes of the arguments, as printf would.
  void say(Channel channel, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void report(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void diagnose(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  void say_list(Channel channel, const char* format, std::va_list args);
};

// The standard streams: reports to standard output, diagnostics to standard
// error, each through the C library's buffers as the program's own output
// would go.
class StandardMessages final : public Messages {
 public:
  void write(Channel channel, std::string_view text) override;
  // Writes what is buffered; false when standard output could not be
  // written (now or before).
  bool flush_reports();
};

}  // namespace dos
