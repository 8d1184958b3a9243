/*
 * Asks the sources in turn and returns at the first that answers, so the library lookup is built
 * only after the directory and the archives have both failed.
 */
#include "make/timestamps/lookup_time.h"

#include "make/timestamps/dir_time.h"

namespace timestamps {

Lookup TimeLookup::lookup_time(const char* name, const char* spelling) {
  std::uint16_t time = 0, date = 0;
  if (dir_time(disk_, spelling, &time, &date) != -1) return {FileTime{time, date}, "", Source::directory};
  if (arcs_.arc_time(name, &time, &date) != -1) return {FileTime{time, date}, "", Source::archive};
  if (!libraries_) libraries_ = std::make_unique<versionlib::LibraryLookup>(disk_, trace_, messages_);
  int result = libraries_->kovadate(name, &time, &date);
  // The message must be forgotten before it is read for the return, so that a plain missing file
  // gives "".
  if (result < 0) {
    // A name that is simply no library reference has nothing to say.
    if (result == versionlib::KOVA_NOT_LIBRARY_NAME) libraries_->forget_message();
    return {std::nullopt, libraries_->message(), Source::none};
  }
  return {FileTime{time, date}, "", Source::library};
}

}  // namespace timestamps
