// The time stamp of a name: from the directory, from an ARC archive member,
// or from a version in a KOVA library, in that order.
//
// Errors, in all of make/timestamps (as in make/versionlib below it): a
// lookup gives 0, or -1 (or another small negative code) for a failure,
// with its results in out-parameters, as the DOS program's did; what goes
// wrong is said through the run's messages, or left in a message buffer for
// the caller to say.  TimeLookup alone gathers the answers into a Lookup.
// Nothing throws.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dos/disk.h"
#include "make/timestamps/arc_time.h"
#include "make/timestamps/file_time.h"
#include "make/versionlib/library_date.h"

namespace timestamps {

// What a lookup found.
struct Lookup {
  std::optional<FileTime> time;  // the stamp, when a source answered
  const char* message;           // why the name's library version has no stamp; "" when there is no such reason
  Source source;                 // the source that answered
};

// The time lookups of one run.
class TimeLookup {
 public:
  // Looks names up through `disk`; the library lookups trace when
  // `trace`; the lookups say what they have to say to `messages`.
  TimeLookup(dos::Disk& disk, bool trace, dos::Messages& messages)
      : disk_(disk), trace_(trace), messages_(messages), arcs_(disk, messages) {}

  // Tries the three sources for a name: the directory for `spelling` (the
  // name as written, so that its own spelling is found first), then the
  // archives and the libraries for `name` (the same name upper-cased, as
  // their messages show it).  A name that is no library reference has no
  // message; the archive lookup says its own.
  Lookup lookup_time(const char* name, const char* spelling);

 private:
  dos::Disk& disk_;
  bool trace_;
  dos::Messages& messages_;
  ArcLookup arcs_;
  // Made when the first name reaches it, and kept for the rest of the run:
  // most runs never look a library up.
  std::unique_ptr<versionlib::LibraryLookup> libraries_;
};

}  // namespace timestamps
