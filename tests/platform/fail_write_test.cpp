// The write failure seam: one counter over every kind of data write, the Nth failing as on
// a full disk with the usual clean-up, a line on standard error, and the failure count.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/system.h"
#include "support/temp_dir.h"

namespace qm::platform {
namespace {

namespace fs = std::filesystem;

using qm::TempDir;

class FailWrite : public TempDir {
 protected:
  void TearDown() override {
    clear_fail_write();
    TempDir::TearDown();
  }
};

TEST_F(FailWrite, EachKindOfWriteFailsInTurnAndIsCleanedUp) {
  const std::string record(40, 'r');
  struct Case {
    const char* what;
    std::string message;  // the line on standard error
  } cases[] = {
      {"write", "quilmark: injected write failure 2: write NEW.DAT\n"},
      {"append", "quilmark: injected write failure 2: append P100.NET\n"},
      {"stream", "quilmark: injected write failure 2: append QUILMARK.LOG\n"},
      {"touch", "quilmark: injected write failure 2: touch P100.NET\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("P100.NET");
    fs::remove("QUILMARK.LOG");
    std::ofstream("P100.NET", std::ios::binary) << "old";
    forget_case_variants();  // written behind the program's back, as by another run
    const uint64_t failed_before = failed_writes();
    AppendStream log;
    ASSERT_TRUE(log.open("QUILMARK.LOG", nullptr));

    set_fail_write(2);  // write 1 goes through, write 2 fails
    ASSERT_TRUE(log.write("line one\r\n"));
    ::testing::internal::CaptureStderr();
    bool ok = true;
    const std::string w = c.what;
    if (w == "write") ok = write_file("NEW.DAT", record);
    if (w == "append") ok = append_file("P100.NET", record);
    if (w == "stream") ok = log.write("line two\r\n");
    if (w == "touch") ok = touch_file("P100.NET", 1000000);
    const int err = errno;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, ENOSPC);
    EXPECT_EQ(failed_writes(), failed_before + 1);

    // An append keeps its old length; a replaced file got part of its data, as on a
    // full disk; a failed touch changes nothing.
    EXPECT_EQ(get("P100.NET"), "old");
    EXPECT_EQ(get("QUILMARK.LOG"), "line one\r\n");
    if (w == "write") {
      EXPECT_EQ(get("NEW.DAT"), record.substr(0, 20));
    }
    if (w == "touch") {
      struct stat st;
      ASSERT_EQ(::stat("P100.NET", &st), 0);
      EXPECT_NE(st.st_mtime, 1000000);  // the program clock's now, had it been touched
    }

    // Only the one write fails.
    EXPECT_TRUE(append_file("P100.NET", "+"));
    EXPECT_TRUE(log.write("line three\r\n"));
    EXPECT_EQ(get("P100.NET"), "old+");
    EXPECT_EQ(failed_writes(), failed_before + 1);
  }
}

TEST_F(FailWrite, BytesInPiecesAreWrittenWholeOrCutBackWhole) {
  // More pieces than one system call takes, of every size, some empty.
  std::vector<std::string> pieces;
  std::string whole;
  for (int i = 0; i < 2500; ++i) {
    pieces.push_back(std::string(static_cast<size_t>(i % 7), static_cast<char>('a' + i % 26)));
    whole += pieces.back();
  }
  ASSERT_TRUE(write_file("P.DAT", pieces));
  EXPECT_EQ(get("P.DAT"), whole);
  ASSERT_TRUE(append_file("P.DAT", pieces));
  EXPECT_EQ(get("P.DAT"), whole + whole);

  // On a full disk a new file gets the first half of the bytes, and an append none.
  ::testing::internal::CaptureStderr();
  set_fail_write(1);
  EXPECT_FALSE(write_file("Q.DAT", pieces));
  EXPECT_EQ(get("Q.DAT"), whole.substr(0, whole.size() / 2));
  set_fail_write(1);
  EXPECT_FALSE(append_file("P.DAT", pieces));
  EXPECT_EQ(get("P.DAT"), whole + whole);
  ::testing::internal::GetCapturedStderr();
}

TEST_F(FailWrite, EnvironmentNamesTheWriteAndRealFailuresCountToo) {
  ::setenv("QUILMARK_FAIL_WRITE", "3", 1);
  clear_fail_write();  // reads the variable, counts from 1
  const uint64_t failed_before = failed_writes();
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(write_file("A", "1"));
  EXPECT_TRUE(append_file("A", "2"));
  EXPECT_FALSE(append_file("A", "3"));
  EXPECT_TRUE(append_file("A", "4"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quilmark: injected write failure 3: append A\n");
  EXPECT_EQ(get("A"), "124");
  ::unsetenv("QUILMARK_FAIL_WRITE");
  clear_fail_write();

  // Not a number, or 0: nothing fails.
  for (const char* v : {"", "x", "0", "-1"}) {
    ::setenv("QUILMARK_FAIL_WRITE", v, 1);
    clear_fail_write();
    EXPECT_TRUE(append_file("A", "5")) << v;
  }
  ::unsetenv("QUILMARK_FAIL_WRITE");
  clear_fail_write();

  // A write that fails for real is counted as well: exit_me reads the count.
  EXPECT_FALSE(write_file("missing/B", "x"));
  EXPECT_FALSE(append_file("missing/B", "x"));
  EXPECT_EQ(failed_writes(), failed_before + 3);
}

}  // namespace
}  // namespace qm::platform
