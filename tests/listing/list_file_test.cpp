// The list files: what a run appends is kept as written, and only a file the run filled
// from empty is answered from memory.
#include "listing/list_file.h"

#include <gtest/gtest.h>

#include "listing/listing_fixture.h"

namespace qm {
namespace {

class ListFileTest : public ListingTest {};

TEST_F(ListFileTest, WrittenIsWhatTheFileHolds) {
  ListFiles lists;
  const std::string list = path("SUBS_.LST");
  ASSERT_TRUE(lists.append_bytes(list, "head\r\n"));
  ASSERT_TRUE(lists.append_text(list, "a\nb\n"));
  ASSERT_NE(lists.written(list), nullptr);
  EXPECT_EQ(*lists.written(list), "head\r\na\r\nb\r\n");
  EXPECT_EQ(*lists.written(list), read("SUBS_.LST"));
  EXPECT_EQ(lists.written(path("SUBS_.1")), nullptr);  // nothing written there
}

TEST_F(ListFileTest, AFileThatHeldBytesIsReadBack) {
  // A work list the run could not empty first: what is sent must be what the file holds.
  write("SUBS_.2", "old\r\n");
  ListFiles lists;
  ASSERT_TRUE(lists.append_bytes(path("SUBS_.2"), "new\r\n"));
  EXPECT_EQ(read("SUBS_.2"), "old\r\nnew\r\n");
  EXPECT_EQ(lists.written(path("SUBS_.2")), nullptr);
}

}  // namespace
}  // namespace qm
