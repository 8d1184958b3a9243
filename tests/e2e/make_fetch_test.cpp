// Time stamps fetched ahead of the walk, by several threads, change
// nothing: random projects run with the fetch switched off (DOSMAKE_THREADS=0)
// and on give the same output, the same script and the same exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "dos/dos_time.h"
#include "tests/e2e/make_cases.h"
#include "tests/support/arc_bytes.h"
#include "tests/support/library_bytes.h"
#include "tests/support/test_support.h"
#include "text/ascii.h"

namespace {

using make_e2e::File;
using testing_support::TempDir;

// One random project: its files (makefile included) and a command line.
struct Project {
  std::vector<File> files;
  std::vector<std::string> args;
  std::string script;  // the script file the command line names, if any
  std::vector<std::pair<std::string, std::string>> symlinks = {};   // name, what it leads to
  std::vector<std::pair<std::string, std::string>> hard_links = {};  // name, the file it is another name of
};

Project random_project(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  Project p;
  const int targets = 3 + pick(25);
  // Plain files, some missing, some spelled in another case on disk.
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) {
    std::string name = "f" + std::to_string(i) + (i % 3 ? ".c" : ".h");
    names.push_back(i % 4 == 0 ? "SUB\\" + name : name);
    if (pick(5) == 0) continue;  // missing
    std::string on_disk = i % 4 == 0 ? "sub/" + name : (i % 5 == 0 ? "F" + name.substr(1) : name);
    p.files.push_back({on_disk, pick(120)});
  }
  // Targets that exist as files, or not.
  for (int t = 0; t < targets; ++t)
    if (pick(3)) p.files.push_back({"t" + std::to_string(t), pick(120)});
  // An archive with a few members, and a library with file lists.
  using testing_support::arc_member;
  p.files.push_back({"tools.arc", 10,
                     arc_member("M1", testing_support::pack_date(2020, 1, 1), testing_support::pack_clock(12, pick(60), 0)) +
                         arc_member("M2", testing_support::pack_date(2019, 5, 5), 0) + testing_support::kArcEnd});
  for (const char* member : {"TOOLS.ARC\\M1", "tools.arc/m2", "TOOLS.ARC\\NONE", "NONE.ARC\\X"}) names.push_back(member);
  using library_bytes::rec;
  p.files.push_back({"foo.c", 5,
                     library_bytes::library({rec(".V,foo.c,1 K 22-Jan-19,17:11:16"), rec("xV K 23-Jan-20/09:30:10"),
                                             rec("xV,,2.1 K 25-Jan-20,11:00:00")})});
  p.files.push_back({"rel.lst", 5, "FOO.C 2.1\r\n"});
  for (const char* version : {"FOO.C[1]", "FOO.C[*]", "FOO.C[@REL.LST]", "FOO.C[9]", "BAR.C[1]", "FOO.C[@NONE]"})
    names.push_back(version);
  // The makefile: each target depends on a few names and later targets,
  // now and then on an earlier one (a cycle).
  std::string makefile = "~INIT = echo begin\n~DEINIT = echo end\n";
  for (int t = 0; t < targets; ++t) {
    makefile += "t" + std::to_string(t) + " :";
    for (int d = pick(5); d > 0; --d) {
      int kind = pick(10);
      if (kind < 5)
        makefile += " " + names[static_cast<std::size_t>(pick(static_cast<int>(names.size())))];
      else if (kind < 9 && t + 1 < targets)
        makefile += " t" + std::to_string(t + 1 + pick(targets - t - 1));
      else
        makefile += " t" + std::to_string(pick(targets));
    }
    makefile += "\n\tbuild t" + std::to_string(t) + "\n";
  }
  p.files.push_back({"makefile", -1, makefile});
  // The command line.
  if (pick(3) == 0) p.args.push_back("-a");
  if (pick(3) == 0) p.args.push_back("-d");
  if (pick(3) == 0) {
    p.args.push_back("-n");
  } else if (pick(2)) {
    // A script named as one of the dependencies: the walk must see the
    // script's own time for it once the script has been made.
    p.script = pick(3) ? names[static_cast<std::size_t>(1 + pick(3))] : "t" + std::to_string(targets - 1);
    p.args.push_back("-o" + p.script);
  } else {
    p.script = "make$$$$.bat";
  }
  for (int m = pick(4); m > 0; --m) p.args.push_back(pick(4) ? "t" + std::to_string(pick(targets)) : names[0]);
  return p;
}

// Stamps of files the run itself wrote (the script: every other file is
// from 2020) depend on the clock; in `text` they become "(now)".
std::string without_times_of_the_run(const std::string& text, std::time_t started) {
  std::uint16_t start_time, start_date;
  dos::pack_time(started, &start_time, &start_date);
  // A stamp is "(DATE, TIME)", both decimal.
  std::string out;
  std::size_t copied = 0;
  for (std::size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1)) {
    unsigned date = 0, time = 0;
    int length = 0;
    if (std::sscanf(text.c_str() + open, "(%u, %u)%n", &date, &time, &length) != 2 || length == 0) continue;
    if (date < start_date || (date == start_date && time < start_time)) continue;
    out += text.substr(copied, open - copied) + "(now)";
    copied = open + static_cast<std::size_t>(length);
  }
  return out + text.substr(copied);
}

struct Outcome {
  testing_support::RunResult run;
  std::vector<std::string> entries;  // the directory afterwards
  std::string script;                // the script's bytes, if there is one
};

Outcome run_project(const Project& p, const std::string& threads) {
  TempDir dir;
  mkdir((dir / "sub").c_str(), 0755);
  Outcome o;
  for (const auto& [name, target] : p.symlinks) EXPECT_EQ(symlink(target.c_str(), (dir / name).c_str()), 0);
  // The files are made by run_make; the hard links want them first.
  for (const File& f : p.files) {
    // "@DIR@" in a file stands for the directory the project is in, "@BASE@"
    // for its last component.
    std::string content = f.content;
    std::string base = dir.path().substr(dir.path().rfind('/') + 1);
    for (auto [mark, value] : {std::pair<std::string, std::string>{"@DIR@", dir.path()}, {"@BASE@", base}})
      for (std::size_t at; (at = content.find(mark)) != std::string::npos;) content.replace(at, mark.size(), value);
    testing_support::write_file(dir / f.path, content);
    if (f.minute >= 0)
      testing_support::set_mtime(dir / f.path, testing_support::local_time(2020, 1, 1, 12, 0, 0) + f.minute * 60);
  }
  for (const auto& [name, target] : p.hard_links) EXPECT_EQ(link((dir / target).c_str(), (dir / name).c_str()), 0);
  std::time_t started = std::time(nullptr);
  o.run = testing_support::run_program(DOSMAKE_BINARY, p.args, dir.path(), {}, {"DOSMAKE_THREADS=" + threads});
  o.run.out = without_times_of_the_run(o.run.out, started);
  // The directory's name differs from run to run.
  std::string base = dir.path().substr(dir.path().rfind('/') + 1);
  for (std::string* text : {&o.run.out, &o.run.err})
    for (const std::string& name : {base, text::upper_cased(base)})
      for (std::size_t at; (at = text->find(name)) != std::string::npos;) text->replace(at, name.size(), "@BASE@");
  o.entries = testing_support::entries(dir.path());
  if (!p.script.empty()) {
    for (const std::string& e : o.entries)
      if (e.size() == p.script.size() && strcasecmp(e.c_str(), p.script.c_str()) == 0) o.script += testing_support::read_file(dir / e);
  }
  return o;
}

TEST(MakeFetchAhead, RandomProjectsComeOutTheSameWithTheFetchOnAndOff) {
  std::mt19937 rng(20261213);
  // First a project where it must show: the script is made as F1.C, which
  // LATE depends on and the walk reaches only afterwards.
  Project made_by_the_run{{{"makefile", -1, "all : late early\nearly :\n\techo early\nlate : f1.c\n\techo late\n"},
                           {"late", 5}},
                          {"-d", "-oF1.C"},
                          "F1.C"};
  // Other names of the script's file: a symbolic link to it, a hard link to
  // it, and a link that leads nowhere until the script is made.
  const std::string links_makefile = "all : late early\nearly :\n\techo early\nlate : link.c\n\techo late\n";
  std::vector<Project> fixed = {
      made_by_the_run,
      {{{"makefile", -1, links_makefile}, {"late", 5}, {"out.bat", 1, "old"}}, {"-d", "-oOUT.BAT"}, "out.bat",
       {{"link.c", "out.bat"}}},
      {{{"makefile", -1, links_makefile}, {"late", 5}, {"out.bat", 1, "old"}}, {"-d", "-oout.bat"}, "out.bat",
       {}, {{"link.c", "out.bat"}}},
      {{{"makefile", -1, links_makefile}, {"late", 5}}, {"-d", "-onew.bat"}, "new.bat", {{"link.c", "new.bat"}}},
  };
  // The script named in the makefile by another path than the one it is made
  // by: every spelling of a directory sees the same entries.
  for (const char* script_dep : {"sub\\..\\S2.BAT", "@DIR@/s2.bat", "../@BASE@/s2.bat", "./SUB/../s2.bat"})
    fixed.push_back({{{"makefile", -1, std::string("all : c b a\nc : @DIR@/makefile\nb : ") + script_dep + "\n\techo b\na :\n"},
                      {"b", 5}},
                     {"-d", "-oS2.BAT"},
                     "S2.BAT"});
  // Windows fetches nothing ahead: there the projects show only that the
  // setting changes nothing, and each run of a program under Wine costs
  // twenty times what it costs on Linux.  Fewer projects, of the same kinds.
  const int random_projects = testing_support::on_windows() ? 25 : 150;
  for (int i = -static_cast<int>(fixed.size()); i < random_projects; ++i) {
    Project p = i < 0 ? fixed[static_cast<std::size_t>(i + static_cast<int>(fixed.size()))] : random_project(rng);
    // Links are for administrators only on Windows (where nothing is fetched ahead anyway).
    if (testing_support::on_windows() && (!p.symlinks.empty() || !p.hard_links.empty())) continue;
    Outcome off = run_project(p, "0");
    for (const char* threads : {"1", "4"}) {
      Outcome on = run_project(p, threads);
      std::string what = "project " + std::to_string(i) + " with " + threads + " threads";
      EXPECT_EQ(on.run.out, off.run.out) << what;
      EXPECT_EQ(on.run.err, off.run.err) << what;
      EXPECT_EQ(on.run.exit_code, off.run.exit_code) << what;
      EXPECT_EQ(on.entries, off.entries) << what;
      EXPECT_EQ(on.script, off.script) << what;
    }
  }
}

}  // namespace

namespace {

// With as little memory as a run without the fetch needs, the fetch gives
// its memory up rather than end the run: every thread count gives the same.
TEST(MakeFetchAhead, ARunThatFitsInMemoryWithoutTheFetchFitsWithIt) {
  SKIP_ON_WINDOWS("limits set with ulimit");
#ifdef SANITIZED_BUILD
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit here allows";
#endif
  TempDir dir;
  std::string makefile = "t : x";
  for (int i = 0; i < 25000; ++i) makefile += (i % 2 ? " " : "\n") + std::string(200, 'd') + std::to_string(i) + ".c";
  testing_support::write_file(dir / "makefile", makefile + "\n\tbuild\n");
  testing_support::write_file(dir / "x", "");
  auto run = [&](long kib, const char* threads) {
    return testing_support::run_program("/bin/sh", {"-c", "ulimit -v " + std::to_string(kib) + " && exec " DOSMAKE_BINARY " -n"},
                                        dir.path(), {}, {std::string("DOSMAKE_THREADS=") + threads});
  };
  // The least memory (to 256 KiB) in which the run without the fetch ends well.
  long low = 4096, high = 262144;
  ASSERT_EQ(run(high, "0").exit_code, 0);
  while (high - low > 256) {
    long mid = (low + high) / 2;
    (run(mid, "0").exit_code == 0 ? high : low) = mid;
  }
  auto without = run(high, "0");
  EXPECT_EQ(without.out, "build\r\ndelbat make$$$$.bat\r\n");
  for (const char* threads : {"1", "2", "8"}) {
    auto with = run(high, threads);
    EXPECT_EQ(with.exit_code, 0) << threads << " threads, " << high << " KiB: " << with.err;
    EXPECT_EQ(with.out, without.out) << threads << " threads";
  }
}

}  // namespace
