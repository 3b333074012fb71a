// The list files: what a run appends is kept as written, and only a file the run filled
// from empty is answered from memory.
#include "listing/list_files.h"

#include <gtest/gtest.h>

#include "listing/listing_fixture.h"

namespace qm {
namespace {

class ListFileTest : public ListingTest {};

TEST_F(ListFileTest, WrittenIsWhatTheFileHolds) {
  ListFiles lists(run_.io);
  const std::string list = path("SUBS_.LST");
  ASSERT_TRUE(lists.append_bytes(list, "head\r\n"));
  ASSERT_TRUE(lists.append_text(list, "a\nb\n"));
  const std::optional<std::string> written = lists.take_written(list);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, "head\r\na\r\nb\r\n");
  EXPECT_EQ(*written, read("SUBS_.LST"));
  EXPECT_FALSE(lists.take_written(list).has_value());             // taken once
  EXPECT_FALSE(lists.take_written(path("SUBS_.1")).has_value());  // nothing written there
}

TEST_F(ListFileTest, AFileThatHeldBytesIsReadBack) {
  // A work list the run could not empty first: what is sent must be what the file holds.
  write("SUBS_.2", "old\r\n");
  ListFiles lists(run_.io);
  ASSERT_TRUE(lists.append_bytes(path("SUBS_.2"), "new\r\n"));
  EXPECT_EQ(read("SUBS_.2"), "old\r\nnew\r\n");
  EXPECT_FALSE(lists.take_written(path("SUBS_.2")).has_value());
}

}  // namespace
}  // namespace qm
