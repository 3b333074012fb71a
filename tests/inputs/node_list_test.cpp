// Node lines of the BBSLIST files, and what loading them leaves in the table and
// NODELIST.TXT.
#include "inputs/node_list.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "support/temp_tree.h"
#include "support/test_run.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class NodeListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(run_.log.open(run_.io.fs, &error)) << error;
    run_.config.net_dir = tree_.dir();
  }
  void write(const std::string& name, const std::string& bytes) { tree_.put(name, bytes); }
  std::string read(const std::string& name) { return tree_.get(name); }
  std::string path(const std::string& name) { return tree_.path(name); }

  TempTree tree_;
  TestRun run_{tree_.disk()};
  std::string why_;  // what a failed load gives as the cause
};

TEST(BbslistNode, LineShapes) {
  struct Case {
    const char* line;
    long node;
  } const cases[] = {
      {"@123 Some BBS  [&]", 123},
      {"@5", 5},      // digits only, no space after
      {"@ 12 x", 0},  // the number ends at the space
      {"@abc", 0},    // a letter right after "@"
      {"@-5", 0},     // no sign: "@" is read as a leading 0
      {"@12x3", 12},
      {"@70000", 4464},                  // low 16 bits
      {"@99999999999999999999", 65535},  // wraps, no overflow
      {" @12", -1},                      // a leading blank: no node line
      {"", -1},
      {"#12", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bbslist_node(c.line), c.node) << "line \"" << c.line << "\"";
}

TEST_F(NodeListTest, LoadsFilesInOrderKeepingDuplicates) {
  write("BBSLIST.NET",
        "; comment\r\n@1 First\r\n\r\n @3 not a node\r\n@x letter\r\n@2 Second\r\n@7");
  write("BBSLIST.2", "@2 Again\r\n@65535\r\n");
  EXPECT_EQ(read_bbslist(run_.io, run_.config, path("BBSLIST.NET"), 1, &run_.tables, &why_),
            InputStatus::kRead);
  EXPECT_EQ(read_bbslist(run_.io, run_.config, path("BBSLIST.2"), 1, &run_.tables, &why_),
            InputStatus::kRead);

  const uint16_t want[] = {1, 0, 2, 7, 2, 65535};
  ASSERT_EQ(run_.tables.node_count, 6);
  std::string head;
  for (int i = 0; i < run_.tables.node_count; ++i) {
    EXPECT_EQ(run_.tables.nodes[i].node, want[i]) << "entry " << i;
    EXPECT_EQ(run_.tables.nodes[i].checked, 0);
  }
  EXPECT_EQ(read("NODELIST.TXT"), "@1\r\n@0\r\n@2\r\n@7\r\n@2\r\n@65535\r\n");
}

TEST_F(NodeListTest, NoNodeLinesAddNothingAndNoNodelistWithoutSwitch) {
  write("BBSLIST.NET", "no nodes here\r\n @1\r\n");
  EXPECT_EQ(read_bbslist(run_.io, run_.config, path("BBSLIST.NET"), 0, &run_.tables, &why_),
            InputStatus::kRead);
  EXPECT_EQ(run_.tables.node_count, 0);
  EXPECT_FALSE(fs::exists(tree_.path("NODELIST.TXT")));

  write("BBSLIST.1", "@9\r\n");
  EXPECT_EQ(read_bbslist(run_.io, run_.config, path("BBSLIST.1"), 0, &run_.tables, &why_),
            InputStatus::kRead);
  ASSERT_EQ(run_.tables.node_count, 1);
  EXPECT_EQ(run_.tables.nodes[0].node, 9);
  EXPECT_FALSE(fs::exists(tree_.path("NODELIST.TXT")));
  EXPECT_FALSE(fs::exists(tree_.path("NODEHEAD.DAT")));  // packets take the table itself
}

TEST_F(NodeListTest, LongLineIsOneLine) {
  // A line far longer than any buffer gives one node, and its tail is no line of its own.
  write("BBSLIST.NET", "@4 " + std::string(200, 'x') + "@5 tail\r\n@6\r\n");
  EXPECT_EQ(read_bbslist(run_.io, run_.config, path("BBSLIST.NET"), 0, &run_.tables, &why_),
            InputStatus::kRead);
  ASSERT_EQ(run_.tables.node_count, 2);
  EXPECT_EQ(run_.tables.nodes[0].node, 4);
  EXPECT_EQ(run_.tables.nodes[1].node, 6);
}

}  // namespace
}  // namespace qm
