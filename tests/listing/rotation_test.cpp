// File rotation: the order of moves, the two-miss walks, the staged copies, a finish that
// can be repeated, nothing moved on a failed copy, the chunked byte copy and the refresh of
// the work list's date.
#include "listing/rotation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <utility>
#include <vector>

#include "listing/listing_fixture.h"
#include "platform/file_system.h"
#include "support/failing_file_system.h"

namespace qm {
namespace {

class RotationTest : public ListingTest {
 protected:
  void expect_files(const std::vector<std::pair<std::string, std::string>>& present,
                    const std::vector<std::string>& absent) const {
    for (const auto& [name, bytes] : present) {
      EXPECT_TRUE(exists(name)) << name;
      EXPECT_EQ(read(name), bytes) << name;
    }
    for (const auto& name : absent)
      EXPECT_FALSE(exists(name)) << name;
  }
};

TEST_F(RotationTest, PublishesWorkListsAndKeepsBackups) {
  write("SUBS.INF", "subs");
  write("VSUBS.INF", "vsubs");
  write("SUB_.INF", "old subs, longer than the new");
  for (const char* n : {"LST", "1", "2", "3", "6"})
    write(std::string("SUBS.") + n, "old " + std::string(n));
  write("SUB_.1", "stale backup");
  // Parts are numbered by category: every one there counts, whatever the gaps.
  for (const char* n : {"LST", "2", "5"})
    write(std::string("SUBS_.") + n, "new " + std::string(n));

  RotationPlan plan;
  ASSERT_TRUE(plan_rotation(run_.io, run_.config, SubsInfBytes{4, 5}, &run_.summary, &plan));
  // Staging changes nothing a reader sees; the lists to send are the ones to be published.
  EXPECT_EQ(read("SUB_.INF"), "old subs, longer than the new");
  EXPECT_FALSE(exists("VSUB_.INF"));
  std::vector<std::pair<std::string, std::string>> lists;
  for (const PlannedList& l : lists_after(run_.io, run_.config, plan))
    lists.emplace_back(l.name, l.source);
  EXPECT_EQ(lists, (std::vector<std::pair<std::string, std::string>>{
                       {run_.config.net_dir + "SUBS.LST", run_.config.net_dir + "SUBS_.LST"},
                       {run_.config.net_dir + "SUBS.2", run_.config.net_dir + "SUBS_.2"},
                       {run_.config.net_dir + "SUBS.5", run_.config.net_dir + "SUBS_.5"}}));

  // A second finish (the next run completing this one) moves nothing further.
  finish_rotation(run_.io, run_.config, &run_.summary, plan);
  finish_rotation(run_.io, run_.config, &run_.summary, plan);

  expect_files({{"SUB_.INF", "subs"},
                {"VSUBS.INF", "vsubs"},
                {"VSUB_.INF", "vsubs"},
                {"SUB_.LST", "old LST"},
                {"SUB_.1", "old 1"},
                {"SUB_.2", "old 2"},
                {"SUB_.3", "old 3"},
                {"SUB_.6", "old 6"},
                {"SUBS.LST", "new LST"},
                {"SUBS.2", "new 2"},
                {"SUBS.5", "new 5"}},
               {"SUBS.INF", "SUBS.6", "SUBS.1", "SUBS.3", "SUBS_.5", "SUBS_.LST", "SUBS_.2"});
  EXPECT_EQ(log_lines(), std::vector<std::string>{"Backing up SUBS.* to SUB_.*"});
}

// A split list of categories 2 and 99 only: both parts are published, and the old part
// 7 that no new one replaces is kept as a backup.
TEST_F(RotationTest, PartsBeyondAnyGapAreMovedToo) {
  write("SUBS.2", "old 2");
  write("SUBS.7", "old 7");
  write("SUBS_.2", "new 2");
  write("SUBS_.99", "new 99");
  write("SUBS_.0099", "not a part");
  write("SUBS_.257", "past the last number");
  RotationPlan plan;
  ASSERT_TRUE(plan_rotation(run_.io, run_.config, SubsInfBytes{}, &run_.summary, &plan));
  std::vector<std::string> sent;
  for (const PlannedList& l : lists_after(run_.io, run_.config, plan))
    sent.push_back(l.source.substr(run_.config.net_dir.size()));
  EXPECT_EQ(sent, (std::vector<std::string>{"SUBS_.2", "SUBS_.99"}));
  finish_rotation(run_.io, run_.config, &run_.summary, plan);
  expect_files({{"SUB_.2", "old 2"},
                {"SUB_.7", "old 7"},
                {"SUBS.2", "new 2"},
                {"SUBS.99", "new 99"},
                {"SUBS_.0099", "not a part"},
                {"SUBS_.257", "past the last number"}},
               {"SUBS.7", "SUB_.LST", "SUBS.LST"});
}

TEST_F(RotationTest, FinishHalfDoneCompletesAndKeepsLinesThatArrivedSince) {
  write("SUBS.INF", "subs\r\n");
  write("VSUBS.INF", "vsubs\r\n");
  write("SUBS.LST", "old list");
  write("SUBS.1", "old 1");
  write("SUBS_.LST", "new list");
  // Lines that came in after the read are not in the copies.
  write("SUBS.INF", "subs\r\nlate line\r\n");
  write("VSUBS.INF", "vsubs\r\nlate vsub\r\n");
  RotationPlan plan;
  ASSERT_TRUE(plan_rotation(run_.io, run_.config, SubsInfBytes{6, 7}, &run_.summary, &plan));
  EXPECT_EQ(read("SUB_INF.NEW"), "subs\r\n");
  EXPECT_EQ(read("VSUB_INF.NEW"), "vsubs\r\n");
  // As if a run stopped after its first moves, and a host's line came in meanwhile.
  std::filesystem::rename(path("SUBS.LST"), path("SUB_.LST"));
  std::filesystem::rename(path("SUBS_.LST"), path("SUBS.LST"));
  write("SUBS.INF", "subs\r\nlate line\r\nnew line\r\n");
  EXPECT_TRUE(finish_rotation(run_.io, run_.config, &run_.summary, plan));
  // Repeated (a kill before the journal went): SUBS.INF, cut already, stays.
  EXPECT_TRUE(finish_rotation(run_.io, run_.config, &run_.summary, plan));
  expect_files({{"SUB_.INF", "subs\r\n"},
                {"SUBS.INF", "late line\r\nnew line\r\n"},
                {"VSUB_.INF", "vsubs\r\n"},
                {"VSUBS.INF", "vsubs\r\nlate vsub\r\n"},
                {"SUB_.LST", "old list"},
                {"SUB_.1", "old 1"},
                {"SUBS.LST", "new list"}},
               {"SUB_INF.NEW", "VSUB_INF.NEW", "SUBS_INF.TMP", "SUBS.1", "SUBS_.LST"});

  // A SUBS.INF that was read whole goes; a file that was not read is not copied.
  write("SUBS.INF", "next\r\n");
  write("VSUBS.INF", "not read\r\n");
  ASSERT_TRUE(
      plan_rotation(run_.io, run_.config, SubsInfBytes{6, std::nullopt}, &run_.summary, &plan));
  EXPECT_FALSE(plan.vsubs_inf);
  EXPECT_TRUE(finish_rotation(run_.io, run_.config, &run_.summary, plan));
  expect_files({{"SUB_.INF", "next\r\n"}, {"VSUB_.INF", "vsubs\r\n"}}, {"SUBS.INF"});
}

TEST_F(RotationTest, AFailedCutOfSubsInfLeavesTheFinishToTheNextRun) {
  write("SUBS.INF", "subs\r\n");
  write("SUBS_.LST", "new list");
  RotationPlan plan;
  ASSERT_TRUE(
      plan_rotation(run_.io, run_.config, SubsInfBytes{6, std::nullopt}, &run_.summary, &plan));
  write("SUBS.INF", "subs\r\nlate line\r\n");
  {
    // The rest of SUBS.INF, as on a full disk.
    testing::FailingFileSystem full(run_.io.fs, 1);
    EXPECT_FALSE(finish_rotation(io_on(full), run_.config, &run_.summary, plan));
  }
  expect_files({{"SUB_.INF", "subs\r\n"}, {"SUBS.INF", "subs\r\nlate line\r\n"}}, {"SUBS_INF.TMP"});
  EXPECT_EQ(log_lines().back(), "Cannot write " + run_.config.net_dir + "SUBS_INF.TMP!");
  EXPECT_TRUE(finish_rotation(run_.io, run_.config, &run_.summary, plan));
  expect_files({{"SUB_.INF", "subs\r\n"}, {"SUBS.INF", "late line\r\n"}}, {"SUBS_INF.TMP"});
}

TEST_F(RotationTest, FailedCopyStagesNothing) {
  write("SUBS.INF", "subs");
  write("VSUBS.INF", "vsubs");
  write("SUBS.LST", "old list");
  write("SUBS_.LST", "new list");
  testing::FailingFileSystem full(run_.io.fs, 2);  // the copy of VSUBS.INF, after SUBS.INF's
  RotationPlan plan;
  EXPECT_FALSE(plan_rotation(io_on(full), run_.config, SubsInfBytes{4, 5}, &run_.summary, &plan));
  expect_files({{"SUBS.INF", "subs"}, {"SUBS.LST", "old list"}, {"SUBS_.LST", "new list"}},
               {"SUB_.INF", "VSUB_.INF", "SUB_INF.NEW", "VSUB_INF.NEW", "COPY_.TMP"});
  const std::vector<std::string> lines = log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Cannot copy " + run_.config.net_dir + "VSUBS.INF to " + run_.config.net_dir +
                          "VSUB_.INF!");
}

TEST_F(RotationTest, StagedCopyIsWholeOrGone) {
  write("in", std::string("a\0\r\n\x1a"
                          "b",
                          6));
  write("STAGED.NEW", std::string(100, 'x'));
  EXPECT_TRUE(stage_copy(run_.io, path("in"), path("STAGED.NEW"), 6));
  EXPECT_EQ(read("STAGED.NEW"), read("in"));
  // A source that cannot be read leaves no copy, nor one staged before.
  EXPECT_FALSE(stage_copy(run_.io, path("missing"), path("OTHER.NEW"), 0));
  EXPECT_FALSE(exists("OTHER.NEW"));
  EXPECT_FALSE(stage_copy(run_.io, path("missing"), path("STAGED.NEW"), 0));
  EXPECT_FALSE(exists("STAGED.NEW"));
  // Nor does a full disk: the part written is removed.
  write("in", "new bytes");
  {
    testing::FailingFileSystem full(run_.io.fs, 1);
    EXPECT_FALSE(stage_copy(io_on(full), path("in"), path("STAGED.NEW"), 9));
  }
  EXPECT_FALSE(exists("STAGED.NEW"));
  // Nor a source that fails part way (a directory), nor one shorter than the bytes read.
  std::filesystem::create_directory(path("dir"));
  EXPECT_FALSE(stage_copy(run_.io, path("dir"), path("STAGED.NEW"), 1));
  EXPECT_FALSE(exists("STAGED.NEW"));
  EXPECT_FALSE(stage_copy(run_.io, path("in"), path("STAGED.NEW"), 10));
  EXPECT_FALSE(exists("STAGED.NEW"));
  // A source of many chunks arrives whole and in order, or its first bytes only.
  std::string big;
  for (int i = 0; big.size() < 3 * platform::kReadBuffer + 17; ++i)
    big += std::to_string(i) + '\n';
  write("in", big);
  EXPECT_TRUE(stage_copy(run_.io, path("in"), path("STAGED.NEW"), big.size()));
  EXPECT_EQ(read("STAGED.NEW"), big);
  EXPECT_TRUE(stage_copy(run_.io, path("in"), path("STAGED.NEW"), platform::kReadBuffer + 3));
  EXPECT_EQ(read("STAGED.NEW"), big.substr(0, platform::kReadBuffer + 3));
}

TEST_F(RotationTest, UpdateSubsListDateKeepsTheBytes) {
  const std::string list = std::string("list\r\n\xCD\xFF", 8);
  write("SUBS_.LST", list);
  struct utimbuf old = {1000, 1000};
  ASSERT_EQ(utime(path("SUBS_.LST").c_str(), &old), 0);
  update_subs_list_date(run_.io, run_.config);
  struct stat st;
  ASSERT_EQ(stat(path("SUBS_.LST").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, run_.system.now());
  EXPECT_EQ(read("SUBS_.LST"), list);
  EXPECT_FALSE(exists("TEMP_.LST"));

  std::filesystem::remove(path("SUBS_.LST"));
  update_subs_list_date(run_.io, run_.config);
  EXPECT_FALSE(exists("SUBS_.LST"));
}

}  // namespace
}  // namespace qm
