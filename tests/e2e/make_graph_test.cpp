// dosmake --graph: the graph in Graphviz's DOT language on standard output,
// in place of the script, which the real dot draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/make_cases.h"
#include "tests/support/library_bytes.h"
#include "tests/support/test_support.h"

namespace {

using make_e2e::File;
using make_e2e::run_make;
using testing_support::TempDir;

// Every kind of node: the root walked, targets rebuilt and not, a file, a
// missing file, an archive member, a library version and a target the walk
// does not reach.
const std::vector<File> kEveryKind = {
    {"makefile", -1,
     "all : prog.exe docs\n"
     "prog.exe : main.obj tools.arc\\parse.c foo.c[2] main.obj\n\tlink\n"
     "main.obj : main.c missing.h\n\tcc main.c\n"
     "docs :\n\techo docs\n"
     "spare : \"quoted\".c\n"},
    {"main.c", 1},
    {"main.obj", 2},
    {"prog.exe", 3},
    {"tools.arc", 1, ""},
    {"foo.c", 1,
     library_bytes::library({library_bytes::rec(".V,foo.c,1 KOVA 22-Jan-89,17:11:16 first"),
                             library_bytes::rec("xV,,2 KOVA 25-Jan-89,11:00:00")})},
};

TEST(MakeGraph, EveryKindOfNodeToldApart) {
  TempDir dir;
  std::vector<File> files = kEveryKind;
  files[4].content = testing_support::read_file(ARC_FIXTURES_DIR "/TOOLS.ARC");
  auto r = run_make(dir, files, {"--graph"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "// dosmake --graph: boxes are targets (bold: the roots walked; filled: rebuilt by the script),\n"
            "// ellipses files, components archive members, cylinders library versions; dashed: nothing\n"
            "// answers for the name; gray: the walk did not reach it.\n"
            "digraph dosmake {\n"
            "  node [fontname=\"Helvetica\"];\n"
            "  n0 [label=\"ALL\", shape=box, fillcolor=\"#f4b6b6\", style=\"filled,bold\"];\n"
            "  n1 [label=\"PROG.EXE\", shape=box];\n"
            "  n2 [label=\"DOCS\", shape=box, fillcolor=\"#f4b6b6\", style=\"filled\"];\n"
            "  n3 [label=\"MAIN.OBJ\", shape=box];\n"
            "  n4 [label=\"TOOLS.ARC\\\\PARSE.C\", shape=component];\n"
            "  n5 [label=\"FOO.C[2]\", shape=cylinder];\n"
            "  n6 [label=\"MAIN.C\", shape=ellipse];\n"
            "  n7 [label=\"MISSING.H\", shape=ellipse, style=\"dashed\"];\n"
            "  n8 [label=\"SPARE\", shape=box, color=gray50, fontcolor=gray50];\n"
            "  n9 [label=\"\\\"QUOTED\\\".C\", shape=ellipse, color=gray50, fontcolor=gray50];\n"
            "  n0 -> n2;\n"
            "  n0 -> n1;\n"
            "  n1 -> n3;\n"
            "  n1 -> n5;\n"
            "  n1 -> n4;\n"
            "  n3 -> n7;\n"
            "  n3 -> n6;\n"
            "  n8 -> n9;\n"
            "}\n");
  EXPECT_FALSE(testing_support::file_exists(dir / make_e2e::kScript)) << "a script was written";
}

// With -d, the listing and the traces go to standard error: standard
// output holds the drawing alone.
TEST(MakeGraph, TheDrawingAloneOnStandardOutput) {
  TempDir plain_dir, debug_dir;
  std::vector<File> files = {{"makefile", -1, "t : a\n\tbuild\n"}, {"a", 1}, {"t", 2}};
  auto plain = run_make(plain_dir, files, {"--graph"});
  auto debug = run_make(debug_dir, files, {"--graph", "-d"});
  EXPECT_EQ(debug.out, plain.out);
  EXPECT_NE(debug.err.find("T (root)"), std::string::npos) << debug.err;
  EXPECT_EQ(plain.err, "No changes.\n");
}

// A graph of more than a thousand nodes comes laid out (dot's own layout
// would take hours on a project whose objects share headers): dot draws it
// at the positions given.
std::string large_project() {
  std::string makefile = "prog :";
  for (int i = 0; i < 600; ++i) makefile += " o" + std::to_string(i) + ".obj";
  makefile += "\n\tlink\n";
  for (int i = 0; i < 600; ++i)
    makefile += "o" + std::to_string(i) + ".obj : s" + std::to_string(i) + ".c h" + std::to_string(i % 8) + ".h h" +
                std::to_string((i + 3) % 8) + ".h\n\tcc s" + std::to_string(i) + ".c\n";
  return makefile;
}

TEST(MakeGraph, DotDrawsIt) {
  SKIP_ON_WINDOWS("Graphviz's dot, a Linux program");
  const std::string dot = "/usr/bin/dot";
  if (!testing_support::file_exists(dot)) GTEST_SKIP() << "no " << dot << " (Debian: graphviz)";
  for (const char* kind : {"the example", "every kind", "large"}) {
    TempDir dir;
    std::string what = kind;
    if (what == "the example") {
      std::filesystem::copy(EXAMPLES_DIR "/hello", dir.path(), std::filesystem::copy_options::recursive);
    } else if (what == "every kind") {
      for (const File& f : kEveryKind) testing_support::write_file(dir / f.path, f.content);
      testing_support::write_file(dir / "tools.arc", testing_support::read_file(ARC_FIXTURES_DIR "/TOOLS.ARC"));
    } else {
      testing_support::write_file(dir / "makefile", large_project());
    }
    auto graph = testing_support::run_program(DOSMAKE_BINARY, {"--graph"}, dir.path());
    ASSERT_EQ(graph.exit_code, 0) << graph.err;
    EXPECT_EQ(graph.out.find("layout=nop") != std::string::npos, what == "large") << what;
    testing_support::write_file(dir / "graph.dot", graph.out);
    auto drawn = testing_support::run_program(dot, {"-Tsvg", "graph.dot"}, dir.path());
    EXPECT_EQ(drawn.exit_code, 0) << what << ": " << drawn.err;
    EXPECT_EQ(drawn.err, "") << what;
    EXPECT_NE(drawn.out.find("<svg"), std::string::npos) << what;
    const char* label = what == "the example" ? ">HELLO<" : what == "every kind" ? ">TOOLS.ARC\\PARSE.C<" : ">O599.OBJ<";
    EXPECT_NE(drawn.out.find(label), std::string::npos) << what;
  }
}

// The README's picture of the example project is what dot draws of it now.
TEST(MakeGraph, TheReadmesPictureIsCurrent) {
  SKIP_ON_WINDOWS("Graphviz's dot, a Linux program");
  const std::string dot = "/usr/bin/dot";
  if (!testing_support::file_exists(dot)) GTEST_SKIP() << "no " << dot << " (Debian: graphviz)";
  TempDir dir;
  std::filesystem::copy(EXAMPLES_DIR "/hello", dir.path(), std::filesystem::copy_options::recursive);
  auto graph = testing_support::run_program(DOSMAKE_BINARY, {"--graph"}, dir.path());
  testing_support::write_file(dir / "graph.dot", graph.out);
  auto drawn = testing_support::run_program(dot, {"-Tsvg", "graph.dot"}, dir.path());
  EXPECT_EQ(drawn.out, testing_support::read_file(EXAMPLES_DIR "/hello/graph.svg"))
      << "draw it again: (cd examples/hello && dosmake --graph | dot -Tsvg > graph.svg)";
}

}  // namespace
