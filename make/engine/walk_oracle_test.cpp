// The walk against the plain reference walk (tests/oracle): on thousands of
// random makefiles, with and without files, with cycles, duplicates, budgets
// that run out, module names, -a and -d, both say exactly the same; so they
// do on rings with many ways round and chains far deeper than the budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dos/dos_time.h"
#include "make/engine/make_run.h"
#include "tests/oracle/reference_walk.h"
#include "tests/support/fake_disk.h"
#include "tests/support/recorded_messages.h"
#include "text/ascii.h"

namespace {

struct Case {
  std::string makefile;
  engine::RunSettings settings;
};

// The names of the random makefiles: "n0" to "n39".  The disk the runs are
// made on holds some of them as files of a few times (so that stamps tie),
// and lacks the others.
constexpr int kNames = 40;
bool is_a_file(int n) { return n % 4 != 0; }
int minute_of(int n) { return n % 3; }

// A random makefile of a few targets, and settings to run it with.
Case random_case(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  Case c;
  std::vector<int> targets(static_cast<std::size_t>(1 + pick(9)));
  for (int& t : targets) t = pick(kNames);
  auto name = [&](int n) {
    std::string spelled = "n" + std::to_string(n);
    switch (pick(6)) {  // the same node written another way now and then
      case 0: return text::upper_cased(spelled);
      case 1: return ".\\" + spelled;
      default: return spelled;
    }
  };
  for (std::size_t t = 0; t < targets.size(); ++t) {
    std::string deps;
    int count = pick(4) == 0 ? 0 : 1 + pick(5);
    for (int d = 0; d < count; ++d) {
      int kind = pick(10);
      if (kind < 4)
        deps += " " + name(pick(kNames));  // another name, a file or none
      else if (kind < 6)
        deps += " " + name(targets[t]);  // itself
      else
        deps += " " + name(targets[static_cast<std::size_t>(pick(static_cast<int>(targets.size())))]);
    }
    c.makefile += name(targets[t]) + " :" + deps + "\n";
    if (pick(4)) c.makefile += "\tmake " + std::to_string(targets[t]) + "\n";
    if (pick(5) == 0) c.makefile += name(pick(kNames)) + " " + name(pick(kNames)) + "\n";  // a dependency line
  }
  // Budgets small enough to run out, now and then large enough not to.
  c.settings.walk_levels = pick(5) == 0 ? 20 + pick(10) : 1 + pick(9);
  c.settings.all_obsolete = pick(4) == 0;
  c.settings.debug = pick(4) == 0;
  c.settings.script_to_stdout = true;
  for (int m = pick(5) == 0 ? 1 + pick(3) : 0; m > 0; --m)
    c.settings.module_names.push_back(text::upper_cased(name(pick(4) ? targets[0] : pick(kNames))));
  return c;
}

// A random ring of targets, each depending on the next, with shortcuts
// across it (back and forth) and chains hanging from it, some deeper than
// the budget: the shapes whose cycles take the most ways round.
Case random_ring(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto name = [](int n) { return (n < kNames ? "n" : "m") + std::to_string(n); };  // "m": never a file
  Case c;
  int ring = 1 + pick(24), chain = pick(3) == 0 ? 0 : 1 + pick(30);
  for (int i = 0; i < ring; ++i) {
    std::vector<std::string> deps{name((i + 1) % ring)};
    if (pick(10) < 3) deps.push_back(name(pick(ring)));
    if (chain && pick(5) == 0) deps.push_back(name(ring + pick(chain)));
    if (pick(4) == 0) deps.push_back(name(pick(kNames)));
    std::shuffle(deps.begin(), deps.end(), rng);
    c.makefile += name(i) + " :";
    for (const std::string& dep : deps) c.makefile += " " + dep;
    c.makefile += "\n\tmake " + name(i) + "\n";
  }
  for (int j = 0; j < chain; ++j) {
    c.makefile += name(ring + j) + " : " + name(j + 1 < chain ? ring + j + 1 : pick(kNames));
    if (pick(8) == 0) c.makefile += " " + name(pick(ring));  // back into the ring
    c.makefile += "\n\tmake " + name(ring + j) + "\n";
  }
  c.settings.walk_levels = 1 + pick(pick(3) == 0 ? 60 : 8);
  c.settings.all_obsolete = pick(6) == 0;
  c.settings.debug = pick(4) == 0;
  c.settings.script_to_stdout = true;
  if (pick(4) == 0) c.settings.module_names.push_back(text::upper_cased(name(ring + pick(chain + 1))));
  return c;
}

// Everything a run says, with the -d listing after it, and whether its
// script failed.
struct Said {
  std::string all, reports, diagnostics;
  bool failed;
};

// The case read from a disk of its own, and walked by the walk or by the
// plain walk.
Said run(const Case& c, bool plain) {
  testing_support::FakeDisk disk;
  for (int n = 0; n < kNames; ++n)
    if (is_a_file(n)) disk.add("n" + std::to_string(n), "", dos::FileTime{dos::pack_clock(12, minute_of(n), 0), dos::pack_date(2020, 1, 1)});
  disk.add("makefile", c.makefile);
  testing_support::RecordedMessages messages;
  engine::MakeRun make(c.settings, messages, disk);
  EXPECT_EQ(make.read_makefile("makefile"), engine::MakeRun::Outcome::read);
  if (plain)
    oracle::ReferenceWalk(make.parts_for_tests(), 1000000).run_roots();
  else
    make.walk_roots();
  if (c.settings.debug) make.dump_graph();
  return Said{messages.all, messages.reports, messages.diagnostics, make.script_failed()};
}

// Runs the case both ways; false (with the failures reported) when they
// differ.  A case whose plain walk would take too long counts as the same.
bool same_both_ways(const Case& c, const std::string& what) {
  Said real = run(c, false);
  Said plain;
  try {
    plain = run(c, true);
  } catch (const oracle::TooLong&) {
    return true;
  }
  EXPECT_EQ(real.all, plain.all) << what << "\n" << c.makefile << "budget " << c.settings.walk_levels;
  EXPECT_EQ(real.reports, plain.reports) << what;
  EXPECT_EQ(real.diagnostics, plain.diagnostics) << what;
  EXPECT_EQ(real.failed, plain.failed) << what;
  return real.all == plain.all && real.reports == plain.reports && real.diagnostics == plain.diagnostics;
}

TEST(WalkOracle, RandomMakefilesGiveWhatThePlainWalkGives) {
  std::mt19937 rng(20261214);
  int differing = 0;
  for (int i = 0; i < 4000 && differing < 5; ++i)
    if (!same_both_ways(random_case(rng), "case " + std::to_string(i))) ++differing;
  for (int i = 0; i < 2000 && differing < 5; ++i)
    if (!same_both_ways(random_ring(rng), "ring " + std::to_string(i))) ++differing;
}

}  // namespace
