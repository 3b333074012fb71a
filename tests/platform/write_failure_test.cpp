// Writes that fail for real, as on a full disk (a child process whose files cannot grow
// past a limit): an append is cut back to its old length, whole-file writes and copies
// fail without a semaphore or work file left, and every failure is counted with the first
// one's name and reason, which the run's end reports.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/real_file_system.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace qm::platform {
namespace {

using WriteFailure = qm::TempDir;
using qm::testing::with_file_size_limit;

TEST_F(WriteFailure, EachKindOfWriteFailsCleanlyAndIsCounted) {
  const std::string record(300, 'r');
  struct Case {
    const char* what;
    std::function<bool(RealFileSystem&)> write;
    std::string failed_path;  // as the failure names it
  } cases[] = {
      {"whole file", [&](RealFileSystem& fs) { return fs.write_file("NEW.DAT", record); },
       "NEW.DAT"},
      {"append", [&](RealFileSystem& fs) { return fs.append_file("P100.NET", record); },
       "P100.NET"},
      {"pieces appended",
       [&](RealFileSystem& fs) {
         const std::vector<std::string> pieces(30, std::string(10, 'p'));
         return fs.append_file("P100.NET", pieces);
       },
       "P100.NET"},
      {"log line",
       [&](RealFileSystem& fs) {
         std::unique_ptr<AppendFile> log = fs.open_append("QUILMARK.LOG", nullptr);
         return log != nullptr && log->write("line one\r\n") && log->write(record);
       },
       "QUILMARK.LOG"},
      {"copy", [&](RealFileSystem& fs) { return fs.copy_file("SOURCE.INF", "COPY.INF"); },
       "COPY.INF"},
      {"semaphore",
       [&](RealFileSystem& fs) {
         return fs.create_new_file("network1.bsy", record) == CreateResult::kCreated;
       },
       "network1.bsy"},
  };
  put("SOURCE.INF", record);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("P100.NET", "old");
    ::unlink("QUILMARK.LOG");
    ::unlink("network1.bsy");
    disk_.forget_directories();
    const bool failed_cleanly = with_file_size_limit(100, [&] {
      RealFileSystem fs;  // of the child: its counts start at 0
      std::string path, reason;
      return !c.write(fs) && fs.failed_writes() == 1 && fs.first_failed_write(&path, &reason) &&
             path == c.failed_path && reason == "File too large" &&
             // Only the one write fails.
             fs.append_file("P100.NET", "+") && fs.failed_writes() == 1;
    });
    EXPECT_TRUE(failed_cleanly);
    // An append keeps its old length: nothing of the record is left.
    EXPECT_EQ(get("P100.NET"), "old+");
    EXPECT_EQ(get("QUILMARK.LOG"), std::string(c.what) == "log line" ? "line one\r\n" : "");
    // A semaphore file is never there without its contents, nor its work file.
    EXPECT_FALSE(disk_.file_exists("network1.bsy"));
    EXPECT_FALSE(disk_.file_exists("network1.bsy.new"));
  }
}

TEST_F(WriteFailure, BytesInPiecesAreWrittenWholeOrCutBackWhole) {
  // More pieces than one system call takes, of every size, some empty.
  std::vector<std::string> pieces;
  std::string whole;
  for (int i = 0; i < 2500; ++i) {
    pieces.push_back(std::string(static_cast<size_t>(i % 7), static_cast<char>('a' + i % 26)));
    whole += pieces.back();
  }
  ASSERT_TRUE(disk_.write_file("P.DAT", pieces));
  EXPECT_EQ(get("P.DAT"), whole);
  ASSERT_TRUE(disk_.append_file("P.DAT", pieces));
  EXPECT_EQ(get("P.DAT"), whole + whole);

  // On a full disk the append is cut back to where the file was.
  EXPECT_TRUE(with_file_size_limit(3 * whole.size() - 10,
                                   [&] { return !disk_.append_file("P.DAT", pieces); }));
  EXPECT_EQ(get("P.DAT"), whole + whole);
}

TEST_F(WriteFailure, FailuresOfAnyCauseAreCounted) {
  const uint64_t failed_before = disk_.failed_writes();
  EXPECT_FALSE(disk_.write_file("missing/B", "x"));
  EXPECT_FALSE(disk_.append_file("missing/B", "x"));
  EXPECT_EQ(disk_.failed_writes(), failed_before + 2);
  std::string path, reason;
  ASSERT_TRUE(disk_.first_failed_write(&path, &reason));
  EXPECT_EQ(path, "missing/B");
  EXPECT_EQ(reason, "No such file or directory");
}

}  // namespace
}  // namespace qm::platform
