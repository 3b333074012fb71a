// The update's commit and the outbox's hand-over on files held in memory, with the file
// system failing where the test says: a failed append to a P100.NET that holds packets
// already keeps them and the run's own, and a commit killed at any of its writes (a
// hand-over half appended among them) leaves a tree that the next run completes with
// every packet sent once, or one untouched, to be updated again.
#include "run/commit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "include/records.h"
#include "listing/list_files.h"
#include "netout/outbox.h"
#include "netout/packets.h"
#include "netout/semaphore.h"
#include "platform/memory_file_system.h"
#include "support/failing_file_system.h"
#include "support/packet_bytes.h"
#include "support/test_run.h"

namespace qm {
namespace {

using testing::FailingFileSystem;

constexpr int64_t kClock = 1797768000;  // 2026-12-20 12:00:00 UTC
const std::string kSubsInf = "GAMES 3 RT Fun games~2\r\nCHAT 5 R Chat~1\r\n";
const std::string kOldList = "The list of the last update\r\n";
const std::string kNewList = "The list of tonight\r\n";

// A packet of an earlier night, waiting in P100.NET for the network software.
std::string waiting_packet() {
  return testing::ssm_packet_bytes(5, "A message of yesterday.");
}

// The network directory before tonight's update.
void network_before(platform::MemoryFileSystem* memory) {
  memory->put("NET/SUBS.INF", kSubsInf);
  memory->put("NET/SUB_.INF", "GAMES 3 RT Fun games~2\r\n");
  memory->put("NET/SUBS.LST", kOldList);
  memory->put("NET/SUBS_.LST", kNewList);
  memory->put("NET/P100.NET", waiting_packet());
}

// A run's state for the commit, on `fs`: the network RushNet in NET/, three nodes to
// send to, the clock fixed.
void prepare(TestRun* run) {
  run->select_network("RushNet", "NET/", 1);
  run->config.sysop_name = "Test Sysop";
  run->system.set_fixed_clock(kClock);
  run->tables.node_count = 3;
  run->tables.nodes[0] = noderec{1, 0};
  run->tables.nodes[1] = noderec{3, 0};
  run->tables.nodes[2] = noderec{5, 0};
  std::string error;
  ASSERT_TRUE(run->log.open(run->io.fs, &error)) << error;
}

std::string file(const platform::MemoryFileSystem& memory, const std::string& path) {
  const std::string* bytes = memory.contents(path);
  return bytes == nullptr ? "-" : *bytes;
}

std::vector<std::string> log_lines(const platform::MemoryFileSystem& memory) {
  std::vector<std::string> lines;
  const std::string all = file(memory, "QUILMARK.LOG");
  for (size_t start = 0, end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(all.substr(start, end - start));
  return lines;
}

// Tonight's commit through `failing`, a file system that fails as it says; whether it
// committed.
bool commit(FailingFileSystem& failing) {
  TestRun run(failing);
  prepare(&run);
  ListFiles written(run.io);
  return commit_update(run.io, run.config, SubsInfBytes{kSubsInf.size(), std::nullopt},
                       &run.messenger, &written, true, true);
}

TEST(OutboxInMemory, AFailedAppendToAWaitingP100KeepsItsPacketsAndTheRunsOwn) {
  platform::MemoryFileSystem memory;
  memory.put("NET/P100.NET", waiting_packet());
  FailingFileSystem failing(memory, 0);
  TestRun run(failing);
  prepare(&run);
  run.messenger.ssm(1, 5, "Tonight's message.", 0);
  failing.fail_next_write_to("NET/P100.NET");
  EXPECT_FALSE(run.outbox.hand_over());
  EXPECT_EQ(file(memory, "NET/P100.NET"), waiting_packet());
  EXPECT_EQ(file(memory, "NET/network1.bsy"), "-") << "the semaphore is let go";
  EXPECT_EQ(log_lines(memory).back(), "Cannot write NET/P100.NET!");
  EXPECT_EQ(failing.failed_writes(), 1u);

  // The packets stay gathered: the next hand-over sends them, once.
  ASSERT_TRUE(run.outbox.hand_over());
  std::vector<Packet> packets;
  std::string error;
  ASSERT_TRUE(decode_packets(file(memory, "NET/P100.NET"), &packets, &error)) << error;
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[1].text, "Tonight's message.");
  const std::string both = file(memory, "NET/P100.NET");
  EXPECT_TRUE(run.outbox.hand_over());
  EXPECT_EQ(file(memory, "NET/P100.NET"), both) << "nothing twice";
}

TEST(CommitInMemory, AKillAtAnyWriteLeavesWhatTheNextRunCompletesOnce) {
  // The update as it goes when nothing fails.
  platform::MemoryFileSystem reference;
  network_before(&reference);
  uint64_t writes = 0;
  {
    FailingFileSystem counting(reference, 0);
    ASSERT_TRUE(commit(counting));
    writes = counting.writes();
  }
  ASSERT_GT(writes, 3u);
  const std::string sent = file(reference, "NET/P100.NET");
  ASSERT_GT(sent.size(), waiting_packet().size());

  for (uint64_t n = 1; n <= writes; ++n) {
    platform::MemoryFileSystem memory;
    network_before(&memory);
    std::string injected;
    {
      FailingFileSystem killing(memory, n, FailingFileSystem::Failure::kKill);
      EXPECT_THROW(commit(killing), FailingFileSystem::Killed);
      injected = killing.injected();
    }
    SCOPED_TRACE("killed at write " + std::to_string(n) + ": " + injected);

    // The next run, before anything else it does: the killed run is gone (its semaphores
    // name a process that runs no more), and the next one removes them and completes.
    for (const char* name : {"NET/network1.bsy", "NET/network2.bsy"}) {
      if (memory.contents(name) != nullptr) memory.put(name, "Quilmark pid 2147483646\r\n");
    }
    TestRun next(memory);
    prepare(&next);
    remove_stale_semaphore(next.io, next.config.net_dir, kHandOverSemaphore);
    remove_stale_semaphore(next.io, next.config.net_dir, kSubsInfSemaphore);
    HeldSemaphore subs_inf(next.io, kSubsInfSemaphore);
    const bool completed =
        complete_interrupted_update(next.io, next.config, &next.outbox, &next.summary, &subs_inf);
    EXPECT_TRUE(completed);
    const bool updated = file(memory, "NET/SUB_.INF") == kSubsInf;
    if (updated) {
      // Every packet of the update once, after the waiting one, and every file moved.
      EXPECT_EQ(file(memory, "NET/P100.NET"), sent);
      EXPECT_EQ(file(memory, "NET/SUBS.LST"), kNewList);
      EXPECT_EQ(file(memory, "NET/SUB_.LST"), kOldList);
      EXPECT_EQ(file(memory, "NET/SUBS.INF"), "-");
    } else {
      // Nothing of it reached the network: the update runs again tonight.
      EXPECT_EQ(file(memory, "NET/P100.NET"), waiting_packet());
      EXPECT_EQ(file(memory, "NET/SUBS.INF"), kSubsInf);
      EXPECT_EQ(file(memory, "NET/SUBS.LST"), kOldList);
    }
    for (const char* work :
         {"NET/QUILMARK.JNL", "NET/network1.bsy", "NET/network2.bsy", "NET/SUBS_INF.TMP"})
      EXPECT_EQ(file(memory, work), "-") << work << " is left behind";
    // A work file of packets cut before the update was recorded is replaced by the next
    // update's; one of a recorded update is gone once its packets are handed over.
    if (updated) {
      EXPECT_EQ(file(memory, "NET/OUTBOX.TMP"), "-");
    }
    if (HasFailure()) break;  // one case in detail
  }
}

}  // namespace
}  // namespace qm
