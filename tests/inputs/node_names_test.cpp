// BBS names of the node lines, and the BBSLIST files they are taken from.
#include "inputs/node_names.h"

#include <gtest/gtest.h>

#include "platform/memory_file_system.h"
#include "support/test_run.h"

namespace qm {
namespace {

TEST(BbslistName, LineShapes) {
  struct Case {
    const char* line;
    const char* name;
  } const cases[] = {
      {"@2    *650-000-0002 #33600 !   [11259]  \"Rush's Workshop\"", "Rush's Workshop"},
      {"@5 *1 #2 ! [ ]  \"Say \"hi\" BBS\"", "Say \"hi\" BBS"},  // first to last quote
      {"@7 *1 #2 ! [ ]  \"\"", ""},
      {"@8 *1 #2 ! [ ]  \"Unclosed", ""},
      {"@9 no name", ""},
      {"; \"A comment\"", ""},  // no node line
      {"~1796083200", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bbslist_name(c.line), c.name) << c.line;
}

// BBSLIST.NET first, the numbered files by number (10 after 2), other names not at all; a
// node keeps the first name it is given.
TEST(NodeNames, FromTheNodeListFilesInTheirOrder) {
  platform::MemoryFileSystem disk;
  disk.put("NET/BBSLIST.10", "@3 *x \"Ten's three\"\r\n@4 *x \"Four\"\r\n");
  disk.put("NET/BBSLIST.2", "@3 *x \"Two's three\"\r\n@2 *x \"Second\"\r\n");
  disk.put("NET/bbslist.net", "~0\r\n\r\n@1 & *x \"Main\"\r\n@2 *x \"Main's two\"\r\n");
  disk.put("NET/BBSLIST.BAK", "@5 *x \"Old copy\"\r\n");
  TestRun run(disk);
  run.config.net_dir = "NET/";
  const NodeNames names = read_node_names(run.io, run.config);
  EXPECT_EQ(names, (NodeNames{{1, "Main"}, {2, "Main's two"}, {3, "Two's three"}, {4, "Four"}}));
}

}  // namespace
}  // namespace qm
