// Runs that cannot be sure of their list, on the bundled sample: an input that is there
// but cannot be read or is no text, a list that would lose most of its subs, a work list
// that cannot be made anew, a mistyped dry run. Each ends with its errorlevel and a line
// on standard error, and publishes and sends nothing; and a stray Ctrl-Z hides nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "include/quilmark.h"
#include "support/bbs_tree.h"
#include "support/tree_files.h"

namespace qm::testing {
namespace {

const std::vector<Network> kSampleNetworks{{"RushNet", "NET\\", 1}};
const std::vector<std::string> kUpdate = {"/N:RUSHNET", "/A:0", "/R", "/E", "/S", "/V"};

void copy_sample(BbsTree* tree, const char* sample = "sample-bbs") {
  tree->copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/" + sample, kSampleNetworks);
}

bool has_line(const RunResult& r, const std::string& line) {
  return std::find(r.log_lines.begin(), r.log_lines.end(), line) != r.log_lines.end();
}

// `line` put in as line `n` (from 1) of the tree's file `rel`, whose lines end in CR LF.
void insert_line(BbsTree* tree, const std::string& rel, size_t n, const std::string& line) {
  std::string bytes = tree->read(rel);
  size_t at = 0;
  for (size_t i = 1; i < n; ++i)
    at = bytes.find('\n', at) + 1;
  bytes.insert(at, line + "\r\n");
  tree->write(rel, bytes);
}

// What a refused run may leave: its lines in the log and, in P100.NET, nothing but the
// message to the own sysop that it ended abnormally.
void expect_nothing_moved(const BbsTree& tree, const TreeFiles& before, const RunResult& r,
                          int errorlevel) {
  TreeFiles after = tree_files(tree);
  after.erase("QUILMARK.LOG");
  const std::string p100 = after.count("NET/p100.net") != 0 ? "NET/p100.net" : "NET/P100.NET";
  after.erase(p100);
  TreeFiles want = before;
  want.erase("QUILMARK.LOG");
  for (const auto& [name, bytes] : want) {
    auto it = after.find(name);
    EXPECT_TRUE(it != after.end() && it->second == bytes) << name << " changed or went";
  }
  for (const auto& [name, bytes] : after)
    EXPECT_EQ(want.count(name), 1u) << name << " is new";
  ASSERT_EQ(r.packets.size(), 1u);
  EXPECT_EQ(r.packets[0].text, "Quilmark Exited abnormally: EL=" + std::to_string(errorlevel));
}

// A Ctrl-Z inside a line is no end of the file: the run gives what the same files
// without it give, and says where it was.
TEST(RefusalE2e, StrayCtrlZHidesNothing) {
  BbsTree with, without;
  copy_sample(&with);
  copy_sample(&without);
  insert_line(&with, "NET/subs.inf", 3, "EVIL 4 R Sneaky \x1a sub~2");
  insert_line(&without, "NET/subs.inf", 3, "EVIL 4 R Sneaky  sub~2");
  insert_line(&with, "NET/bbslist.net", 2, "@2\x1a");
  insert_line(&without, "NET/bbslist.net", 2, "@2");
  const RunResult a = with.run(kUpdate);
  const RunResult b = without.run(kUpdate);
  ASSERT_EQ(a.status, 0) << a.errors;
  EXPECT_EQ(a.errors, "");
  EXPECT_EQ(a.p100, b.p100);
  TreeFiles got = tree_files(with), want = tree_files(without);
  EXPECT_EQ(got["NET/subs.lst"], want["NET/subs.lst"]);
  EXPECT_EQ(got["NET/subs.lst"].find('\x1a'), std::string::npos);
  EXPECT_EQ(got["NET/subs.lst"].find("Recently Deleted"),
            want["NET/subs.lst"].find("Recently Deleted"));
  for (const char* line : {"Dropped 1 Ctrl-Z byte inside NET/SUBS.INF, the first in line 3.",
                           "Dropped 1 Ctrl-Z byte inside NET/bbslist.net, the first in line 2."}) {
    EXPECT_TRUE(has_line(a, line)) << line;
  }
  std::vector<std::string> other = a.log_lines;
  std::erase_if(other, [](const std::string& l) { return l.rfind("Dropped ", 0) == 0; });
  EXPECT_EQ(other, b.log_lines);
}

// Cron may run as another user than the BBS: a file it cannot read is never taken for an
// empty one.
TEST(RefusalE2e, AnInputThatCannotBeReadEndsTheRunBeforeAnythingMoves) {
  const struct {
    const char* file;
    const char* named;  // as the run names it
    std::vector<std::string> extra;
  } cases[] = {
      {"NET/subs.inf", "NET/SUBS.INF", {}},
      {"NET/sub_.inf", "NET/SUB_.INF", {}},
      {"NET/vsubs.inf", "NET/VSUBS.INF", {}},
      {"NET/bbslist.1", "NET/bbslist.1", {}},
      {"NET/categ.net", "NET/CATEG.NET", {}},
      {"NET/header1.txt", "NET/HEADER1.TXT", {}},
      {"NET/footer.txt", "NET/FOOTER.TXT", {}},
      {"GFILES/vulgar.txt", "GFILES/VULGAR.TXT", {}},
      {"NET/QUILMARK.CMD", "NET/QUILMARK.CMD", {"/N"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    BbsTree tree;
    copy_sample(&tree);
    tree.write("NET/QUILMARK.CMD", "true\r\n");
    const TreeFiles before = tree_files(tree);
    tree.make_unreadable(c.file);
    std::vector<std::string> args = kUpdate;
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const RunResult r = tree.run(args);
    EXPECT_EQ(r.status, kExitConfig);
    EXPECT_EQ(r.errors, std::string("quilmark: cannot read ") + c.named + ": Permission denied\n");
    EXPECT_TRUE(has_line(r, std::string("Cannot read ") + c.named + ": Permission denied."));
    expect_nothing_moved(tree, before, r, kExitConfig);
  }
}

TEST(RefusalE2e, TextInAnotherEncodingIsRefused) {
  std::string utf16 = "\xFF\xFE";
  for (char ch : std::string("AVIATN 5 R Aviation~11\r\n"))
    utf16 += std::string(1, ch) + '\0';
  const struct {
    const char* file;
    std::string bytes;
    const char* want;
  } cases[] = {
      {"NET/subs.inf", utf16,
       "quilmark: NET/SUBS.INF is not a text file: it starts with a UTF-16 or UTF-32 byte-order "
       "mark\n"},
      {"NET/bbslist.1", utf16.substr(2) + utf16.substr(2),
       "quilmark: NET/bbslist.1 is not a text file: 3 of its 3 lines hold NUL bytes\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    BbsTree tree;
    copy_sample(&tree);
    tree.write(c.file, c.bytes);
    const TreeFiles before = tree_files(tree);
    const RunResult r = tree.run(kUpdate);
    EXPECT_EQ(r.status, kExitConfig);
    EXPECT_EQ(r.errors, c.want);
    expect_nothing_moved(tree, before, r, kExitConfig);
  }
}

// SUBS.INF cut to a few lines would publish a list of almost nothing to every node.
TEST(RefusalE2e, AnUpdateThatWouldDropMostOfTheListIsHeldBack) {
  BbsTree tree;
  copy_sample(&tree);
  const std::string subs = tree.read("NET/subs.inf");
  size_t cut = 0;
  for (int i = 0; i < 10; ++i)
    cut = subs.find('\n', cut) + 1;
  tree.write("NET/subs.inf", subs.substr(0, cut));
  TreeFiles before = tree_files(tree);
  RunResult r = tree.run(kUpdate);
  EXPECT_EQ(r.status, kExitHeldBack);
  const std::string drop = "78 of 87 subs of the last list would be deleted";
  EXPECT_EQ(r.errors, "quilmark: update held back: " + drop +
                          "; run again with --accept-drop to publish it\n");
  EXPECT_TRUE(has_line(r, "Update held back: " + drop + "."));
  // The work list is there to look at; nothing else moved.
  TreeFiles after = tree_files(tree);
  EXPECT_NE(after.count("NET/subs_.lst"), 0u);
  before["NET/subs_.lst"] = after["NET/subs_.lst"];
  expect_nothing_moved(tree, before, r, kExitHeldBack);

  // The sysop who knows better publishes it.
  r = tree.run({"/N:RUSHNET", "/A:0", "/R", "/E", "/S", "/V", "--accept-drop"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(has_line(r, "Publishing with --accept-drop although " + drop + "."));
  EXPECT_TRUE(tree.exists("NET/SUBS.LST") || tree.exists("NET/subs.lst"));
  EXPECT_FALSE(tree.exists("NET/subs.inf"));

  // A first list has nothing to lose.
  BbsTree first;
  copy_sample(&first);
  first.write("NET/subs.inf", subs.substr(0, cut));
  first.remove("NET/sub_.inf");
  r = first.run(kUpdate);
  EXPECT_EQ(r.status, 0) << r.errors;
}

// In a network directory whose files may be written but not deleted, the old work
// list would get the new list appended behind it.
TEST(RefusalE2e, AWorkListThatCannotBeMadeAnewEndsTheRun) {
  BbsTree tree;
  copy_sample(&tree);
  ASSERT_EQ(tree.run({"/N:RUSHNET"}).status, 0);
  const std::string list = tree.read("NET/subs_.lst");
  if (!tree.keep_files("NET")) GTEST_SKIP() << "only root can give the tree's files away";
  const RunResult r = tree.run({"/N:RUSHNET"});
  EXPECT_EQ(r.status, kExitConfig);
  EXPECT_EQ(r.errors, "quilmark: cannot delete NET/subs_.lst: Operation not permitted\n");
  EXPECT_EQ(tree.read("NET/subs_.lst"), list);
}

TEST(RefusalE2e, AMissingNetworkDirectoryIsNamed) {
  BbsTree tree;
  tree.remove("NET");
  const RunResult r = tree.run({"/N:TESTNET"});
  EXPECT_EQ(r.status, kExitConfig);
  EXPECT_EQ(r.errors, "quilmark: the network directory NET/ of TESTNET does not exist\n");
  EXPECT_TRUE(has_line(r, "Cannot locate NET/!"));
}

// Under the bare /N the programs of QUILMARK.CMD send the list: without the file, an
// update day rotates nothing.
TEST(RefusalE2e, BareNWithoutItsCommandFileChangesNothing) {
  BbsTree tree;
  copy_sample(&tree);
  const TreeFiles before = tree_files(tree);
  const RunResult r = tree.run({"/N:RUSHNET", "/A:0", "/N"});
  EXPECT_EQ(r.status, kExitConfig);
  EXPECT_EQ(r.errors,
            "quilmark: NET/QUILMARK.CMD not found: the bare /N sends through its programs\n");
  expect_nothing_moved(tree, before, r, kExitConfig);
}

// An update day that rolled back leaves the month without a list unless the next night
// makes the update, whatever its day.
TEST(RefusalE2e, AnUpdateThatDidNotCompleteIsMadeByTheNextRun) {
  BbsTree tree;
  copy_sample(&tree);
  tree.write("NET/network1.bsy", "network1 at work\r\n");
  tree.clock = utc_seconds(2027, 2, 1);
  RunResult r = tree.run({"/N:RUSHNET", "/D:1"}, {"QUILMARK_BUSY_WAIT_MS=0"});
  EXPECT_EQ(r.status, kExitConfig);
  EXPECT_TRUE(has_line(r, "Nothing was rotated or sent; the update will run again."));

  tree.remove("NET/network1.bsy");
  tree.clock = utc_seconds(2027, 2, 2);
  r = tree.run({"/N:RUSHNET", "/D:1"});
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(
      has_line(r, "AutoUpdate Mode: the update of 02/01/27 did not complete: it runs now."));
  EXPECT_TRUE(tree.exists("NET/SUBS.LST") || tree.exists("NET/subs.lst"));
  EXPECT_EQ(tree.find("NET/QUILMARK.DUE"), "");

  // The next night, with the first reply to the ping, is an ordinary one again.
  tree.write("NET/subs.inf", "AVIATN      5 R     Aviation and Flight Simulators~11\r\n");
  tree.clock = utc_seconds(2027, 2, 3);
  r = tree.run({"/N:RUSHNET", "/D:1"});
  EXPECT_TRUE(has_line(r, "AutoUpdate Mode: Day not matched (3<>1).")) << r.errors;
}

// A dry run spelt another way would run for real: the run does nothing at all.
TEST(RefusalE2e, AMistypedDryRunRunsNothing) {
  const struct {
    const char* arg;
    const char* want;
  } cases[] = {
      {"--dryrun", "quilmark: --dryrun is not the dry run: nothing was run; write --dry-run\n"},
      {"/dry-run", "quilmark: /dry-run is not the dry run: nothing was run; write --dry-run\n"},
      {"-dry-run", "quilmark: -dry-run is not the dry run: nothing was run; write --dry-run\n"},
      {"--Dry_Run=x",
       "quilmark: --Dry_Run=x is not the dry run: nothing was run; write --dry-run=x\n"},
      {"--accept-drops",
       "quilmark: unknown option --accept-drops: nothing was run; the long options are --help, "
       "--version, --screen, --no-screen, --quiet, --dry-run[=DIR], --export=DIR and "
       "--accept-drop\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    BbsTree tree;
    copy_sample(&tree);
    const TreeFiles before = tree_files(tree);
    const RunResult r = tree.run({"/N:RUSHNET", "/A:0", c.arg});
    EXPECT_EQ(r.status, kExitHelp);
    EXPECT_EQ(r.errors, c.want);
    EXPECT_EQ(tree_files(tree), before);
  }
}

// Values that are no numbers, and a split list where nodes keep only its last part, are
// read as ever and pointed out.
TEST(RefusalE2e, SlipsAreReadAsEverAndPointedOut) {
  BbsTree tree;
  copy_sample(&tree, "wwiv5-bbs");
  const RunResult r = tree.run({"/N:RUSHNET", "/A:l", "/I"});
  EXPECT_EQ(r.status, 0) << r.errors;
  const char* const warnings[] = {
      "/A:l has no number after its colon: it reads as /A:0.",
      "/I splits the list, but a WWIV 5 node keeps only the last part it gets: each part "
      "replaces its subs.lst.",
      "net/SUBS.2 is missing: WWIV's BoardEdit reads the parts up to the first missing number "
      "and offers none of net/SUBS.3 on.",
  };
  std::string want;
  for (const char* w : warnings) {
    want += std::string("quilmark: warning: ") + w + "\n";
    EXPECT_TRUE(has_line(r, std::string("Warning: ") + w)) << w;
  }
  EXPECT_EQ(r.errors, want);
}

}  // namespace
}  // namespace qm::testing
