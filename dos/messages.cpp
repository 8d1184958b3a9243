/*
 * Turns printf-style calls into finished text and passes it to the virtual `write`, which picks
 * the destination. The variadic methods share `say_list`, which formats a second time only when
 * the text outgrows its stack buffer. The standard version writes through stdio's buffers.
 */
#include "dos/messages.h"

#include <cstdio>
#include <vector>

namespace dos {

void Messages::say_list(Channel channel, const char* format, std::va_list args) {
  char small[512];
  std::va_list again;
  // The first vsnprintf uses up `args`, so a second pass needs a copy made beforehand.
  va_copy(again, args);
  int length = std::vsnprintf(small, sizeof small, format, args);
  if (length < 0) {
    va_end(again);
    return;
  }
  // 511 characters fit with their NUL; 512 need the second pass.
  if (static_cast<std::size_t>(length) < sizeof small) {
    write(channel, std::string_view(small, static_cast<std::size_t>(length)));
  } else {
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    write(channel, std::string_view(large.data(), static_cast<std::size_t>(length)));
  }
  va_end(again);
}

void Messages::say(Channel channel, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  say_list(channel, format, args);
  va_end(args);
}

void Messages::report(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  say_list(Channel::report, format, args);
  va_end(args);
}

void Messages::diagnose(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  say_list(Channel::diagnostic, format, args);
  va_end(args);
}

void StandardMessages::write(Channel channel, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), channel == Channel::report ? stdout : stderr);
}

// ferror also catches a failure of an earlier write, which this fflush alone might not report.
bool StandardMessages::flush_reports() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

}  // namespace dos
