// The files still being written go with a run that ends early.
#include "dos/unfinished.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/file_system.h"
#include "dos/files.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;

// From the moment begin_replace returns it, the new file is one that a run
// ended early (Ctrl-C) removes, and the old file stays as it was.
TEST(Unfinished, ANewFileGoesWithARunEndedEarly) {
  TempDir dir;
  testing_support::write_file(dir / "new.txt", "the old text\r\n");
  dos::FileSystem fs;
  auto replacement = fs.begin_replace(dir / "NEW.TXT", {});
  ASSERT_TRUE(replacement);
  ASSERT_EQ(dos::write(replacement->handle, "new text\r\n", 10), 10);
  dos::unfinished::remove_all(true);  // what the handler of Ctrl-C does
  dos::close(replacement->handle);
  EXPECT_EQ(testing_support::entries(dir.path()), std::vector<std::string>{"new.txt"});
  EXPECT_EQ(read_file(dir / "new.txt"), "the old text\r\n");
  fs.abandon_replace(*replacement);
}

}  // namespace
