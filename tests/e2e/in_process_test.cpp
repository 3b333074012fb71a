// A run made in the test's own process is the run of a new process, whatever ran there
// before it: nothing of an earlier run (a failed write, the counters of its list, what it
// knew of its directories, a dry run's held changes) reaches the next one.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/real_file_system.h"
#include "support/bbs_tree.h"
#include "support/failing_file_system.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<Network> kNetworks = {{"RushNet", "NET\\", 1}};
constexpr uint32_t kFreeMemory = 655360;

void sample(BbsTree* t) {
  t->copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/sample-bbs", kNetworks);
  t->full_screen = false;  // plain lines, as a run in this process writes them
}

// Every file of the tree, by its relative name, with its bytes.
std::map<std::string, std::string> files_of(const BbsTree& t) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(t.root())) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), t.root()).string();
    files[rel] = t.read(rel);
  }
  return files;
}

TEST(InProcessRuns, ASecondRunIsTheRunOfANewProcess) {
  const std::vector<std::string> update = {"/N:RUSHNET", "/A:0", "/R", "/E",
                                           "/O",         "/S",   "/M", "/L"};
  BbsTree fresh;
  sample(&fresh);
  const RunResult own = fresh.run(update, {"QUILMARK_FREE_MEMORY=655360"});
  ASSERT_EQ(own.status, 0) << own.errors;

  struct Before {
    const char* what;
    std::vector<std::string> args;
    uint64_t fail_at;  // 0: nothing fails
    int status;
  } const befores[] = {
      {"an update whose fifth write failed", update, 5, 3},
      {"a dry run of the update", {"/N:RUSHNET", "/A:0", "/R", "/E", "/V", "--dry-run"}, 0, 0},
      {"a split update", {"/N:RUSHNET", "/A:0", "/R", "/E", "/O", "/I"}, 0, 0},
  };
  for (const Before& b : befores) {
    SCOPED_TRACE(b.what);
    BbsTree first;
    sample(&first);
    {
      platform::RealFileSystem disk;
      FailingFileSystem failing(disk, b.fail_at);
      EXPECT_EQ(first.run_in_process(b.args, failing, kFreeMemory).status, b.status);
    }
    BbsTree second;
    sample(&second);
    platform::RealFileSystem disk;
    const RunResult r = second.run_in_process(update, disk, kFreeMemory);
    EXPECT_EQ(r.status, own.status);
    EXPECT_EQ(r.log_lines, own.log_lines);
    EXPECT_EQ(r.p100, own.p100);
    EXPECT_EQ(r.screen, own.screen);
    EXPECT_EQ(r.errors, own.errors);
    EXPECT_EQ(files_of(second), files_of(fresh));
  }
}

}  // namespace
}  // namespace qm::testing
