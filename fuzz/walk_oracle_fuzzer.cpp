// Fuzzes the walk against the plain reference walk (tests/oracle): any
// bytes as a makefile, walked both ways; a difference in anything said is
// a finding.  The first byte chooses the settings: the walk's budget (1 to
// 16 levels), -a and -d.  Names "n0" to "n39" are files of a few times in
// the current directory (one in four is missing), made at the start and
// removed at the end: run the target from an empty directory.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos/real_disk.h"
#include "fuzz/fuzz_support.h"
#include "make/engine/make_run.h"
#include "tests/oracle/reference_walk.h"
#include "tests/support/recorded_messages.h"

namespace {

constexpr int kNames = 40;

void remove_the_files() {
  for (int n = 0; n < kNames; ++n) std::remove(("n" + std::to_string(n)).c_str());
}

// The files the names may find: made once, in the current directory.
void make_the_files() {
  static const bool made = [] {
    for (int n = 0; n < kNames; ++n) {
      if (n % 4 == 0) continue;
      std::string name = "n" + std::to_string(n);
      std::FILE* f = std::fopen(name.c_str(), "w");
      if (!f) std::abort();
      std::fclose(f);
      struct timespec times[2] = {{1577880000 + 60 * (n % 3), 0}, {1577880000 + 60 * (n % 3), 0}};
      utimensat(AT_FDCWD, name.c_str(), times, 0);
    }
    std::atexit(remove_the_files);
    return true;
  }();
  (void)made;
}

struct Said {
  std::string all;
  bool failed;
};

// The makefile read, and walked by the walk or by the plain walk.
Said walk(const std::string& makefile, const engine::RunSettings& settings, bool plain) {
  testing_support::RecordedMessages messages;
  dos::RealDisk disk(settings.fetch_threads);
  engine::MakeRun run(settings, messages, disk);
  if (run.read_makefile(makefile.c_str()) == engine::MakeRun::Outcome::read) {
    if (plain)
      oracle::ReferenceWalk(run.parts_for_tests(), 200000).run_roots();
    else
      run.walk_roots();
  }
  if (settings.debug) run.dump_graph();
  return Said{messages.all, run.script_failed()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  make_the_files();
  std::string makefile = fuzz::write_input("makefile", data + 1, size - 1);
  engine::RunSettings settings;
  settings.script_to_stdout = true;
  settings.walk_levels = 1 + (data[0] & 15);
  settings.all_obsolete = data[0] & 16;
  settings.debug = data[0] & 32;
  Said real = walk(makefile, settings, false);
  Said plain;
  try {
    // (A plain walk of a graph with many ways round takes too long to wait for.)
    plain = walk(makefile, settings, true);
  } catch (const oracle::TooLong&) {
    return 0;
  }
  if (real.all != plain.all || real.failed != plain.failed) {
    std::fprintf(stderr, "the walk says:\n%s\nthe plain walk says:\n%s\n", real.all.c_str(), plain.all.c_str());
    std::abort();
  }
  return 0;
}
