// An update run against the things that run beside it: a second run on the same tree,
// network software holding network1.bsy or reading and deleting p*.net files while the
// update runs, a semaphore left by a killed run, and a journal left by a stopped one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "netout/packets.h"
#include "support/bbs_tree.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<Network> kNetworks{{"RushNet", "NET\\", 1}};
const std::vector<std::string> kUpdate{"/N:RUSHNET", "/A:0", "/R", "/E", "/O", "/S", "/L", "/I"};
const std::vector<std::string> kShortWait{"QUILMARK_BUSY_WAIT_MS=300"};
const char kOldList[] = "The list of the last update.\r\n";

void build(BbsTree* t) {
  t->copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/sample-bbs", kNetworks);
  t->write("NET/subs.lst", kOldList);
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a single run on a fresh tree sends.
std::string single_run_packets() {
  BbsTree t;
  build(&t);
  RunResult r = t.run(kUpdate);
  EXPECT_EQ(r.status, 0);
  return r.p100;
}

bool logged(const RunResult& r, const std::string& line) {
  for (const std::string& l : r.log_lines)
    if (l == line) return true;
  return false;
}

TEST(TransactionEndToEnd, ASecondRunRefusesAndTheFirstIsExactlyASingleRun) {
  const std::string whole = single_run_packets();
  BbsTree t;
  build(&t);
  // The first run holds the log's lock while it waits for a held network1.bsy.
  t.write("NET/network1.bsy", "network1 pid 1\r\n");
  const int first = t.start(kUpdate, {"QUILMARK_BUSY_WAIT_MS=5000"});
  ASSERT_GT(first, 0);
  for (int i = 0; i < 500 && slurp(t.path("QUILMARK.LOG")).find("Backing up") == std::string::npos;
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::string log_before = slurp(t.path("QUILMARK.LOG"));
  RunResult second = t.run(kUpdate);
  EXPECT_EQ(second.status, 3);
  EXPECT_EQ(second.errors, "quilmark: Another Quilmark run is in progress in this directory.\n");
  // Its one line (the first run may still be logging beside it).
  EXPECT_EQ(std::count(second.log_lines.begin(), second.log_lines.end(),
                       "Another Quilmark run is in progress in this directory."),
            1);
  EXPECT_EQ(second.p100, "");
  t.remove("NET/network1.bsy");
  EXPECT_EQ(BbsTree::wait_for(first), 0);
  EXPECT_EQ(t.read(t.find("NET/P100.NET")), whole);
  EXPECT_NE(log_before.find("Backing up"), std::string::npos);
}

TEST(TransactionEndToEnd, HeldSemaphoreRollsBackAndAStaleOneIsRemoved) {
  BbsTree t;
  build(&t);
  const std::string subs = t.read("NET/subs.inf");
  const std::string busy = "The network software is busy (NET/network1.bsy): nothing was sent.";
  // An update, whose commit finds the semaphore held first, and a night without one
  // (fault SSMs, thanks and the report), where only the final hand-over does.
  const std::vector<std::string> normal_night{"/N:RUSHNET", "/D:1", "/R", "/E", "/S"};
  for (const std::vector<std::string>* args : {&kUpdate, &normal_night}) {
    const bool update = args == &kUpdate;
    SCOPED_TRACE(update ? "update" : "normal night");
    if (!update) {
      ASSERT_FALSE(t.run(*args).packets.empty()) << "a night that sends nothing";
    }
    t.write("NET/network1.bsy", "held by the network software\r\n");
    RunResult r = t.run(*args, kShortWait);
    EXPECT_EQ(r.status, 3);
    // (The sample's split list has no category 15, which an update warns of.)
    const std::string gap =
        "quilmark: warning: NET/SUBS.15 is missing: WWIV's BoardEdit reads the parts up to the "
        "first missing number and offers none of NET/SUBS.16 on.\n";
    EXPECT_EQ(r.errors, (update ? gap : "") +
                            "quilmark: the network software is busy (NET/network1.bsy): nothing "
                            "was sent\n");
    EXPECT_TRUE(logged(r, busy));
    EXPECT_EQ(logged(r, "Nothing was rotated or sent; the update will run again."), update);
    EXPECT_EQ(r.p100, "");
    EXPECT_EQ(t.read("NET/subs.inf"), subs);
    EXPECT_EQ(t.read("NET/subs.lst"), kOldList);
    for (const char* left : {"NET/SUB_INF.NEW", "NET/OUTBOX.TMP", "NET/QUILMARK.JNL"})
      EXPECT_EQ(t.find(left), "") << left;
    EXPECT_EQ(t.read("NET/network1.bsy"), "held by the network software\r\n");
    t.remove("NET/network1.bsy");
  }

  // One left by a Quilmark run that is gone (a child that has ended) goes at the start.
  const int gone = t.start({"/VERSION"});
  ASSERT_EQ(BbsTree::wait_for(gone), 0);
  t.write("NET/network1.bsy", "Quilmark pid " + std::to_string(gone) + "\r\n");
  RunResult r = t.run(kUpdate, kShortWait);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(logged(r, "Removed NET/network1.bsy left by Quilmark process " +
                            std::to_string(gone) + ", which no longer runs."));
  EXPECT_FALSE(r.packets.empty());
  EXPECT_FALSE(t.exists("NET/network1.bsy"));
}

// The state letter of /proc/<pid>/stat ('Z' for a zombie), '?' when there is none.
char process_state(int pid) {
  const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? '?' : stat[end + 2];
}

// A stand-in for another Quilmark run: a child under the program name "quilmark" that
// writes its "Quilmark pid n" line to `path` and then waits until it is killed. The test
// does not reap it, so a kill leaves it a zombie, as a run killed with its parent is.
class QuilmarkStandIn {
 public:
  explicit QuilmarkStandIn(const std::string& path) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_NAME, "quilmark");
      char line[64];
      const int n = std::snprintf(line, sizeof line, "Quilmark pid %d\r\n", ::getpid());
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0 || ::write(fd, line, static_cast<size_t>(n)) != n) ::_exit(1);
      ::close(fd);
      ::pause();
      ::_exit(0);
    }
    EXPECT_GT(pid_, 0);
    for (int i = 0; i < 2000 && slurp(path).find("\r\n") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~QuilmarkStandIn() {
    kill();
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  int pid() const { return pid_; }
  // Killed and left unreaped: a zombie.
  void kill() {
    ::kill(pid_, SIGKILL);
    for (int i = 0; i < 2000 && process_state(pid_) != 'Z'; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(process_state(pid_), 'Z');
  }

 private:
  pid_t pid_ = -1;
};

// A semaphore of a Quilmark run killed a moment ago, its process still a zombie, never
// makes the next run wait: met at the start, or during the wait for it, it is removed.
// network2.bsy is waited for before SUBS.INF is read, network1.bsy at the hand-over.
TEST(TransactionEndToEnd, ASemaphoreOfAKilledRunIsRemovedAtOnceEvenWhileItsOwnerIsAZombie) {
  const std::vector<std::string> long_wait{"QUILMARK_BUSY_WAIT_MS=30000"};
  for (const char* name : {"network1.bsy", "network2.bsy"}) {
    for (bool killed_during_the_run : {false, true}) {
      SCOPED_TRACE(std::string(name) + (killed_during_the_run ? ", killed while the run waits"
                                                              : ", a zombie at first"));
      BbsTree t;
      build(&t);
      QuilmarkStandIn owner(t.net_path(name));
      const auto t0 = std::chrono::steady_clock::now();
      if (!killed_during_the_run) owner.kill();
      const int run = t.start(kUpdate, long_wait);
      ASSERT_GT(run, 0);
      if (killed_during_the_run) {
        for (int i = 0; i < 2000 && slurp(t.path("QUILMARK.LOG")).find("Quilmark operating on") ==
                                        std::string::npos;
             ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(t.net_exists(name)) << "the run did not wait";
        owner.kill();
      }
      EXPECT_EQ(BbsTree::wait_for(run), 0);
      EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
      const std::string log = slurp(t.path("QUILMARK.LOG"));
      EXPECT_NE(log.find("Removed NET/" + std::string(name) + " left by Quilmark process " +
                         std::to_string(owner.pid()) + ", which no longer runs."),
                std::string::npos)
          << log;
      EXPECT_FALSE(t.net_exists(name));
      EXPECT_NE(t.read("NET/subs.lst"), kOldList) << "the update was not made";
    }
  }
}

// A stand-in for the network software: reads every whole p*.net file and deletes it,
// again and again, optionally holding network1.bsy while it does.
class NetworkStandIn {
 public:
  NetworkStandIn(std::string dir, bool take_semaphore)
      : dir_(std::move(dir)), semaphore_(take_semaphore), thread_([this] { loop(); }) {}
  ~NetworkStandIn() { stop(); }
  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    pass();  // what the last pass left
  }
  const std::string& read() const { return read_; }

 private:
  // The network software runs pass after pass, but not in a tight loop: a stand-in that
  // held network1.bsy all but a few microseconds would starve any other program of it.
  void loop() {
    while (!done_) {
      pass();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void pass() {
    const std::string bsy = dir_ + "network1.bsy";
    if (semaphore_) {
      const int fd = ::open(bsy.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) return;
      ::close(fd);
    }
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_, ec)) {
      std::string name = e.path().filename().string();
      for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name.size() < 5 || name[0] != 'p' || name.substr(name.size() - 4) != ".net") continue;
      read_ += slurp(e.path().string());
      fs::remove(e.path(), ec);
    }
    if (semaphore_) ::unlink(bsy.c_str());
  }

  std::string dir_;
  bool semaphore_;
  std::atomic<bool> done_{false};
  std::string read_;
  std::thread thread_;
};

TEST(TransactionEndToEnd, NetworkSoftwareRunningBesideReadsEveryPacketOnceAndWhole) {
  const std::string whole = single_run_packets();
  for (bool semaphore : {true, false}) {
    SCOPED_TRACE(semaphore ? "holding network1.bsy" : "without network1.bsy");
    for (int trial = 0; trial < 5; ++trial) {
      BbsTree t;
      build(&t);
      NetworkStandIn network(t.path("NET/"), semaphore);
      RunResult r = t.run(kUpdate);
      network.stop();
      EXPECT_EQ(r.status, 0) << r.errors;
      EXPECT_EQ(network.read(), whole);
    }
  }
}

TEST(TransactionEndToEnd, ARecordedUpdateIsCompletedByTheNextRun) {
  // What a whole run publishes and sends.
  BbsTree ref;
  build(&ref);
  ASSERT_EQ(ref.run(kUpdate).status, 0);
  const std::string list = ref.read(ref.find("NET/SUBS.LST"));
  const std::string whole = ref.read(ref.find("NET/P100.NET"));

  // The tree of a run killed right after its journal (with the semaphore held), built
  // by hand: the staged copy, the packets' work file, the work list, the journal.
  BbsTree k;
  build(&k);
  const std::string subs = k.read("NET/subs.inf");
  k.write("NET/SUB_INF.NEW", subs);
  k.write("NET/OUTBOX.TMP", whole);
  k.write("NET/QUILMARK.JNL",
          "Quilmark update of 12/20/126\r\np100\r\nsubs_inf 1\r\nvsubs_inf 0\r\nbackups 0\r\n"
          "publish 0\r\nend\r\n");
  // SUBS_.LST as the run wrote it.
  k.write("NET/SUBS_.LST", list);
  k.write("NET/network1.bsy", "Quilmark pid 999999\r\n");
  // A reply that arrived after the killed run read SUBS.INF.
  const std::string late = "LATE     1 R     A reply after the read~2\r\n";
  k.write("NET/subs.inf", subs + late);

  // SUBS.INF is moved only while the network software appends nothing to it.
  k.write("NET/network2.bsy", "held by network2\r\n");
  RunResult held = k.run({"/N:RUSHNET", "/A:99"}, kShortWait);
  EXPECT_EQ(held.status, 3);
  EXPECT_TRUE(logged(held,
                     "Removed NET/network1.bsy left by Quilmark process 999999, which "
                     "no longer runs."));
  EXPECT_TRUE(logged(held,
                     "The network software is busy (NET/network2.bsy): SUBS.INF may be half "
                     "written, nothing was done."));
  // Nothing was sent: the update's packets, still in their work file, go first.
  EXPECT_EQ(held.p100, "");
  EXPECT_EQ(k.read("NET/OUTBOX.TMP"), whole);
  EXPECT_EQ(k.read("NET/subs.inf"), subs + late);
  EXPECT_NE(k.find("NET/QUILMARK.JNL"), "");
  EXPECT_NE(k.find("NET/SUB_INF.NEW"), "");
  k.remove("NET/network2.bsy");

  RunResult next = k.run({"/N:RUSHNET", "/A:99"});
  EXPECT_TRUE(logged(next,
                     "Completing the update of 12/20/126: handing over its packets and "
                     "moving its files."));
  EXPECT_EQ(next.p100.substr(0, whole.size()), whole);
  EXPECT_EQ(k.read(k.find("NET/SUBS.LST")), list);
  EXPECT_EQ(k.read(k.find("NET/SUB_.LST")), kOldList);
  EXPECT_EQ(k.read(k.find("NET/SUB_.INF")), subs);
  EXPECT_EQ(k.read("NET/subs.inf"), late);
  for (const char* left : {"NET/SUB_INF.NEW", "NET/OUTBOX.TMP", "NET/QUILMARK.JNL",
                           "NET/network1.bsy", "NET/network2.bsy", "NET/SUBS_INF.TMP"})
    EXPECT_EQ(k.find(left), "") << left;
  // The night's own work list, of the late reply alone, beside the published one.
  EXPECT_EQ(next.status, 0) << next.errors;
  const std::string work = k.read(k.find("NET/SUBS_.LST"));
  EXPECT_NE(work.find("\r\nLATE        1 R     A reply after the read"), std::string::npos);
  EXPECT_EQ(work.find("\r\nAVIATN "), std::string::npos);

  // Killed right after appending to an existing P100.NET, before the clean-up: the next
  // run must not send the same packets a second time.
  const std::string earlier(24, '\0');  // a packet that was there before
  k.write(k.find("NET/P100.NET"), earlier + whole);
  k.write("NET/OUTBOX.TMP", whole);
  k.write("NET/QUILMARK.JNL",
          "Quilmark update of 12/20/126\r\np100 24\r\nsubs_inf 0\r\nvsubs_inf 0\r\n"
          "backups\r\npublish\r\nend\r\n");
  RunResult again = k.run({"/N:RUSHNET", "/A:99"});
  EXPECT_TRUE(logged(again, "Completing the update of 12/20/126: moving its files."));
  for (const Packet& p : again.packets)
    EXPECT_NE(p.header.main_type, 20) << "the ping went out twice";
  EXPECT_EQ(k.find("NET/OUTBOX.TMP"), "");

  // Killed inside that one append: P100.NET ends in the first part of the packets, cut
  // inside one of them. That part goes before the whole is appended, so they are there
  // once, right after what was there before.
  k.write(k.find("NET/P100.NET"), earlier + whole.substr(0, whole.size() / 2));
  k.write("NET/OUTBOX.TMP", whole);
  k.write("NET/QUILMARK.JNL",
          "Quilmark update of 12/20/126\r\np100 24\r\nsubs_inf 0\r\nvsubs_inf 0\r\n"
          "backups\r\npublish\r\nend\r\n");
  // Started, not run(): run() would read P100.NET as only appended to.
  const std::string log_before = k.read(k.find("QUILMARK.LOG"));
  const int pid = k.start({"/N:RUSHNET", "/A:99"});
  ASSERT_GT(pid, 0);
  EXPECT_LT(BbsTree::wait_for(pid), 128);  // not 0: SUBS.INF is gone since the update
  const std::string log = k.read(k.find("QUILMARK.LOG")).substr(log_before.size());
  EXPECT_NE(log.find("\r\nCompleting the update of 12/20/126: handing over its packets and "
                     "moving its files.\r\n"),
            std::string::npos)
      << log;
  const std::string p100 = k.read(k.find("NET/P100.NET"));
  const std::string once = earlier + whole;
  ASSERT_GE(p100.size(), once.size()) << "P100.NET lost packets";
  EXPECT_EQ(p100.compare(0, once.size(), once), 0)
      << "P100.NET is not the earlier packet and the update's packets, once";
  std::vector<Packet> own;  // the next run's own packets, after the update's
  std::string error;
  EXPECT_TRUE(decode_packets(std::string_view(p100).substr(once.size()), &own, &error)) << error;
  for (const Packet& p : own)
    EXPECT_TRUE(p.header.main_type != 20 && p.header.main_type != 9)
        << "the update's packets went out twice";
  for (const char* left : {"NET/OUTBOX.TMP", "NET/QUILMARK.JNL", "NET/network1.bsy"})
    EXPECT_EQ(k.find(left), "") << left;
}

}  // namespace
}  // namespace qm::testing
