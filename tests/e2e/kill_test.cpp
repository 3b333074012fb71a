// Update runs killed with SIGKILL at random moments: whatever the moment, the tree is the
// old one with nothing sent, the new one with everything sent, or a recorded one that the
// next run (run in the test) completes; P100.NET holds whole packets only, the sub
// information survives as SUBS.INF or SUB_.INF, and the last published list survives.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "netout/packets.h"
#include "support/bbs_tree.h"
#include "support/reply_writer.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kSeed = 4711;
constexpr int kTrials = 100;
constexpr int kExtraSubs = 1000;  // makes the run last long enough to be hit anywhere

const std::vector<Network> kSampleNetworks{{"RushNet", "NET\\", 1}};
const std::vector<std::string> kUpdate{"/N:RUSHNET", "/A:0", "/R", "/E", "/O",
                                       "/S",         "/M",   "/L", "/I"};
const char kOldList[] = "The list of the last update.\r\n";
const char kOldBackup[] = "The list of the update before.\r\n";

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The sample with many more subs in SUBS.INF and SUB_.INF (so they fill the category
// sections, not only the added ones), a published list and its backup.
void build_template(BbsTree* t) {
  t->copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/sample-bbs", kSampleNetworks);
  std::string extra;
  const unsigned hosts[] = {1, 3, 5, 7, 11, 50, 509, 1003};
  for (int i = 0; i < kExtraSubs; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "K%06d  %5u R     Killed run test area %d~%d\r\n", i,
                  hosts[i % 8], i, 1 + i % 17);
    extra += line;
  }
  t->write("NET/subs.inf", t->read("NET/subs.inf") + extra);
  t->write("NET/sub_.inf", t->read("NET/sub_.inf") + extra);
  t->write("NET/subs.lst", kOldList);
  t->write("NET/sub_.lst", kOldBackup);
}

// A copy of the template whose files all carry one fixed date, so that every whole run
// writes the same bytes (the header shows the date of SUB_.INF).
void copy_template(const BbsTree& tmpl, BbsTree* tree) {
  tree->copy_from(tmpl.root(), kSampleNetworks);
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(tree->root(), ec))
    if (e.is_regular_file())
      tree->set_mtime(fs::relative(e.path(), tree->root()).generic_string(), tree->clock - 86400);
}

// Where the run was when it ended, from the last line of its log.
std::string phase(const BbsTree& tree) {
  std::string log = tree.find("QUILMARK.LOG");
  if (log.empty()) return "before the log";
  std::string text = tree.read(log);
  if (text.find("Exiting Program") != std::string::npos) return "finished";
  if (text.find("Updating ") != std::string::npos || text.find("*PING*") != std::string::npos)
    return "sending";
  if (text.find("Backing up SUBS.*") != std::string::npos) return "rotating";
  if (text.find("Begin Analyzing") != std::string::npos) return "composing";
  return "starting";
}

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Waits until the run has logged its report line, the last one before the update;
// false when it ended first or took too long.
bool wait_for_report(const BbsTree& tree) {
  const auto t0 = Clock::now();
  while (seconds_since(t0) < 20) {
    std::string log = tree.find("QUILMARK.LOG");
    std::string text = log.empty() ? "" : tree.read(log);
    if (text.find("Report:") != std::string::npos) return true;
    if (text.find("Exiting Program") != std::string::npos) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

// What a whole run leaves behind, to hold a stopped run against.
struct Whole {
  std::string subs_inf;  // SUBS.INF before the run
  std::string footer;    // the end of every whole list
  std::string p100;      // the packets of a whole run
};

constexpr size_t kPage = 4096;

// The invariants of a run stopped at any moment. P100.NET must be the start of a whole
// run's packets, ending between two packets; but the kernel may stop one write(2) of a
// packet at a page boundary of the file when the process is killed, and no program can
// prevent that: such a cut is told apart by the page-aligned size and counted in *cut.
void check_after(const BbsTree& tree, const Whole& whole, int* cut) {
  const std::string p100 = tree.find("NET/P100.NET");
  const std::string packets_bytes = p100.empty() ? "" : tree.read(p100);
  EXPECT_EQ(whole.p100.compare(0, packets_bytes.size(), packets_bytes), 0)
      << "P100.NET is not the start of a whole run's packets";
  std::vector<Packet> packets;
  std::string error;
  if (!decode_packets(packets_bytes, &packets, &error)) {
    if (cut != nullptr && packets_bytes.size() % kPage == 0)
      ++*cut;
    else
      ADD_FAILURE() << "P100.NET holds a partial packet (" << packets_bytes.size()
                    << " bytes): " << error;
  }

  const std::string subs = tree.find("NET/SUBS.INF"), copy = tree.find("NET/SUB_.INF");
  EXPECT_TRUE((!subs.empty() && tree.read(subs) == whole.subs_inf) ||
              (!copy.empty() && tree.read(copy) == whole.subs_inf))
      << "SUBS.INF's records are neither in SUBS.INF nor in SUB_.INF";

  const std::string list = tree.find("NET/SUBS.LST"), backup = tree.find("NET/SUB_.LST");
  const std::string list_bytes = list.empty() ? "" : tree.read(list);
  const std::string backup_bytes = backup.empty() ? "" : tree.read(backup);
  EXPECT_TRUE(list_bytes == kOldList || backup_bytes == kOldList)
      << "the last published list is lost (SUBS.LST " << (list.empty() ? "missing" : "present")
      << ", SUB_.LST " << (backup.empty() ? "missing" : "present") << ")";
  if (!list.empty()) {
    EXPECT_TRUE(list_bytes == kOldList || ends_with(list_bytes, whole.footer))
        << "SUBS.LST is published half written (" << list_bytes.size() << " bytes)";
  }
}

TEST(KillEndToEnd, UpdateRunsKilledAnywhereLoseNothing) {
  BbsTree tmpl;
  build_template(&tmpl);
  Whole whole;
  whole.subs_inf = tmpl.read("NET/subs.inf");
  whole.footer = tmpl.read("NET/footer.txt");

  // The normal duration of a run, and how long it goes on after its report line (the files
  // move and the packets go out then), from three whole runs that must end well.
  std::vector<double> durations, tails;
  for (int i = 0; i < 3; ++i) {
    BbsTree tree;
    copy_template(tmpl, &tree);
    auto t0 = Clock::now();
    int pid = tree.start(kUpdate);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(BbsTree::wait_for(pid), 0);
    durations.push_back(seconds_since(t0));
    const std::string p100 = tree.read(tree.find("NET/P100.NET"));
    if (i == 0) whole.p100 = p100;
    ASSERT_EQ(p100, whole.p100) << "whole runs differ: the checks below need the same bytes";
    check_after(tree, whole, nullptr);
    ASSERT_TRUE(tree.find("NET/SUBS.INF").empty());

    BbsTree watched;
    copy_template(tmpl, &watched);
    pid = watched.start(kUpdate);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(wait_for_report(watched));
    auto t1 = Clock::now();
    ASSERT_EQ(BbsTree::wait_for(pid), 0);
    tails.push_back(seconds_since(t1));
  }
  std::sort(durations.begin(), durations.end());
  std::sort(tails.begin(), tails.end());
  const auto us = [](double s) { return std::max<uint32_t>(1, static_cast<uint32_t>(s * 1e6)); };
  const uint32_t span = us(durations[1]), tail = us(tails[1]);

  // Even trials are killed anywhere in the run; odd ones anywhere after the report line,
  // where a kill is rare by chance but every file is in motion.
  // QUILMARK_KILL_TRIALS=<n> and QUILMARK_KILL_SEED=<n> run a longer or another series.
  const char* more = std::getenv("QUILMARK_KILL_TRIALS");
  const char* seed = std::getenv("QUILMARK_KILL_SEED");
  const int trials = more != nullptr ? std::atoi(more) : kTrials;
  std::mt19937 gen(seed != nullptr ? static_cast<uint32_t>(std::atoi(seed)) : kSeed);
  std::map<std::string, int> phases, states;
  int cut = 0;
  for (int trial = 0; trial < trials; ++trial) {
    const bool late = trial % 2 == 1;
    const auto delay = std::chrono::microseconds(gen() % (late ? tail : span));
    SCOPED_TRACE("trial " + std::to_string(trial) + ", killed " + std::to_string(delay.count()) +
                 " us after " + (late ? "the report line" : "the start"));
    BbsTree tree;
    copy_template(tmpl, &tree);
    int pid = tree.start(kUpdate);
    ASSERT_GT(pid, 0);
    if (late) wait_for_report(tree);
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    int status = BbsTree::wait_for(pid);
    EXPECT_TRUE(status == 128 + SIGKILL || status == 0) << "status " << status;
    ++phases[phase(tree)];
    check_after(tree, whole, &cut);
    // All or nothing, with the next run (not due for an update) completing a record.
    const std::string p100 = tree.find("NET/P100.NET");
    const bool recorded = !tree.find("NET/QUILMARK.JNL").empty();
    if (!recorded) {
      EXPECT_TRUE(p100.empty() || tree.read(p100) == whole.p100) << "part of the run was sent";
    }
    RunResult next = tree.run({"/N:RUSHNET", "/A:99"});
    EXPECT_EQ(tree.find("NET/QUILMARK.JNL"), "");
    EXPECT_EQ(tree.find("NET/network1.bsy"), "");
    EXPECT_EQ(tree.find("NET/network2.bsy"), "");
    EXPECT_EQ(tree.find("NET/SUBS_INF.TMP"), "");
    const std::string after_p100 = tree.find("NET/P100.NET");
    const std::string sent = after_p100.empty() ? "" : tree.read(after_p100);
    const std::string list = tree.find("NET/SUBS.LST");
    const bool published = !list.empty() && tree.read(list) != kOldList;
    if (published) {
      ++states["new"];
      EXPECT_EQ(sent.compare(0, whole.p100.size(), whole.p100), 0) << "the new list, not sent";
      EXPECT_TRUE(tree.find("NET/SUBS.INF").empty());
    } else {
      ++states["old"];
      std::vector<Packet> packets;
      std::string error;
      EXPECT_TRUE(decode_packets(sent, &packets, &error)) << error;
      for (const Packet& p : packets)
        EXPECT_TRUE(p.header.main_type != 20 && p.header.main_type != 9)
            << "the old list, but the update's packets were sent";
    }
    if (recorded) ++states["recorded, completed"];
    (void)next;
    if (::testing::Test::HasFailure()) break;
  }

  std::printf("%d kill trials, runs of %.3f s, %.3f s after the report line; ended:", trials,
              durations[1], tails[1]);
  for (const auto& [where, n] : phases)
    std::printf(" %s %d,", where.c_str(), n);
  std::printf(" packets cut inside one write(2) %d; states:", cut);
  for (const auto& [state, n] : states)
    std::printf(" %s %d,", state.c_str(), n);
  std::printf("\n");
}

// Killed anywhere while replies keep arriving: after the next run, every reply that
// reached SUBS.INF is in SUB_.INF followed by SUBS.INF (the update was made) or still in
// SUBS.INF (the old tree), once and in order, and the killed run's network2.bsy held the
// network software back only until the next run.
TEST(KillEndToEnd, RepliesArrivingWhileRunsAreKilledAreKeptOnceInOrder) {
  BbsTree tmpl;
  build_template(&tmpl);
  const std::string before = tmpl.read("NET/subs.inf");
  const std::string old_copy = tmpl.read("NET/sub_.inf");
  std::mt19937 gen(kSeed + 1);
  int made = 0;
  for (int trial = 0; trial < 40; ++trial) {
    // As above: odd trials are killed after the report line, while the files move.
    const bool late = trial % 2 == 1;
    const auto delay = std::chrono::microseconds(gen() % (late ? 1500 : 4000));
    SCOPED_TRACE("trial " + std::to_string(trial) + ", killed " + std::to_string(delay.count()) +
                 " us after " + (late ? "the report line" : "the start"));
    BbsTree tree;
    copy_template(tmpl, &tree);
    ReplyWriter writer(tree.path("NET/"), true, std::chrono::microseconds(300));
    const int pid = tree.start(kUpdate);
    ASSERT_GT(pid, 0);
    if (late) wait_for_report(tree);
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
    BbsTree::wait_for(pid);
    RunResult next = tree.run({"/N:RUSHNET", "/A:99"});
    EXPECT_TRUE(next.status == 0 || next.status == 4) << next.errors;
    const int after_next = writer.lines();
    for (int i = 0; i < 1000 && writer.lines() == after_next; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    writer.stop();
    EXPECT_GT(writer.lines(), after_next) << "the network software stayed blocked";
    const std::string all = before + writer.written();
    const std::string subs = tree.find("NET/SUBS.INF");
    const std::string rest = subs.empty() ? "" : tree.read(subs);
    const std::string copy = tree.read(tree.find("NET/SUB_.INF"));
    if (copy == old_copy) {
      EXPECT_TRUE(rest == all) << "the old tree, but SUBS.INF lost or doubled lines";
    } else {
      ++made;
      EXPECT_GE(copy.size(), before.size());
      EXPECT_TRUE(copy + rest == all)
          << "lines lost, doubled or reordered: SUB_.INF " << copy.size() << " and SUBS.INF "
          << rest.size() << " bytes of " << all.size();
    }
    for (const char* left : {"NET/QUILMARK.JNL", "NET/SUBS_INF.TMP", "NET/network2.bsy"})
      EXPECT_EQ(tree.find(left), "") << left;
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("%d of 40 killed runs with replies arriving made their update\n", made);
}

}  // namespace
}  // namespace qm::testing
