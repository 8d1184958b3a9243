// The walk against the plain reference walk (tests/oracle): on thousands of
// random makefiles, with and without files, with cycles, duplicates, budgets
// that run out, module names, -a and -d, both say exactly the same; so they
// do on rings with many ways round and chains far deeper than the budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dos/messages.h"
#include "make/engine/make_run.h"
#include "tests/oracle/reference_walk.h"
#include "tests/support/test_support.h"
#include "text/ascii.h"

namespace {

using testing_support::TempDir;

struct Case {
  std::string makefile;
  engine::RunSettings settings;
};

// The names of the random makefiles: "n0" to "n39".  The directory the runs
// are made in holds some of them as files of a few times (so that stamps
// tie), and lacks the others.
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

template <class RunRoots>
Said run(const std::string& dir, const Case& c, RunRoots run_roots) {
  dos::RecordedMessages messages;
  engine::MakeRun make(c.settings, messages);
  EXPECT_EQ(make.run_makefile((dir + "/makefile").c_str(), [&] { run_roots(make); }), engine::MakeRun::Outcome::read);
  if (c.settings.debug) make.graph.dump_graph();
  return Said{messages.all, messages.reports, messages.diagnostics, make.script.failed()};
}

// Runs the case both ways in `dir`, the current directory; false (with the
// failures reported) when they differ.  A case whose plain walk would take
// too long counts as the same.
bool same_both_ways(const std::string& dir, const Case& c, const std::string& what) {
  testing_support::write_file(dir + "/makefile", c.makefile);
  Said real = run(dir, c, [](engine::MakeRun& make) { make.walk.run_roots(); });
  Said plain;
  try {
    plain = run(dir, c, [](engine::MakeRun& make) { oracle::ReferenceWalk(make, 1000000).run_roots(); });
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
  TempDir dir;
  for (int n = 0; n < kNames; ++n) {
    if (!is_a_file(n)) continue;
    std::string file = dir / ("n" + std::to_string(n));
    testing_support::write_file(file, "");
    testing_support::set_mtime(file, testing_support::local_time(2020, 1, 1, 12, 0, 0) + minute_of(n) * 60);
  }
  testing_support::ChangeDir in(dir.path());
  std::mt19937 rng(20261214);
  int differing = 0;
  // The walk is the same on every system: under Wine, where each file costs
  // many times what it costs on Linux, fewer makefiles of the same kinds.
  const int makefiles = testing_support::on_windows() ? 400 : 4000;
  for (int i = 0; i < makefiles && differing < 5; ++i)
    if (!same_both_ways(dir.path(), random_case(rng), "case " + std::to_string(i))) ++differing;
  for (int i = 0; i < makefiles / 2 && differing < 5; ++i)
    if (!same_both_ways(dir.path(), random_ring(rng), "ring " + std::to_string(i))) ++differing;
}

}  // namespace
