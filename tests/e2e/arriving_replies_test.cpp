// Replies to the ping that arrive while updates run: a stand-in for the network software
// appends them to SUBS.INF, one honouring network2.bsy and one ignoring it. Whenever a
// line arrives, it ends in exactly one list: SUB_.INF of each update followed by the last
// SUBS.INF holds every line once (in order, where the writer honours the semaphore), and
// each list holds exactly what its SUB_.INF holds. A network2.bsy that stays held stops
// the run before it changes anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/bbs_tree.h"
#include "support/reply_writer.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<Network> kNetworks{{"RushNet", "NET\\", 1}};
// /G: the list holds the subs of SUBS.INF and VSUBS.INF only, none marked deleted. Every
// update after the first publishes the few replies that came since, which is far less
// than the list before: --accept-drop says that is meant.
const std::vector<std::string> kUpdate{"/N:RUSHNET", "/A:0", "/G", "--accept-drop"};

void build(BbsTree* t) {
  t->copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/sample-bbs", kNetworks);
}

// The lines of `text`, each with its line end, sorted.
std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(ArrivingRepliesEndToEnd, EveryLineThatArrivesIsInExactlyOneList) {
  for (bool honour : {true, false}) {
    SCOPED_TRACE(honour ? "a writer honouring network2.bsy" : "a writer ignoring it");
    BbsTree t;
    build(&t);
    const std::string first = t.read("NET/subs.inf");
    std::string copies;  // each update's SUB_.INF, one after the other
    std::vector<std::string> lists;
    {
      ReplyWriter writer(t.path("NET/"), honour, std::chrono::microseconds(300));
      for (int run = 0; run < 6; ++run) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        RunResult r = t.run(kUpdate);
        ASSERT_EQ(r.status, 0) << r.errors;
        const std::string copy = t.read("NET/sub_.inf");
        const std::string list = t.read(t.find("NET/SUBS.LST"));
        // The list holds a reply exactly when its SUB_.INF does.
        for (int n = 0; n < writer.lines() + 1; ++n) {
          const std::string at_line_start = "\n" + ReplyWriter::type(n) + " ";
          const bool in_copy = ("\n" + copy).find(at_line_start) != std::string::npos;
          const bool in_list = list.find(at_line_start) != std::string::npos;
          EXPECT_EQ(in_copy, in_list) << ReplyWriter::type(n) << " after run " << run;
        }
        copies += copy;
        lists.push_back(list);
      }
      writer.stop();
      EXPECT_GT(writer.lines(), 12) << "too few replies arrived to test anything";
      const std::string last = t.exists("NET/subs.inf") ? t.read("NET/subs.inf") : "";
      const std::string kept = copies + last, arrived = first + writer.written();
      if (honour) {
        EXPECT_TRUE(kept == arrived) << "lines lost, doubled or reordered: " << kept.size()
                                     << " bytes for " << arrived.size();
      } else {
        // Without the semaphore nothing orders a line written to the old SUBS.INF as it is
        // replaced against one written to the new one a moment later: each is kept once.
        EXPECT_EQ(sorted_lines(kept), sorted_lines(arrived)) << "lines lost or doubled";
      }
    }
    // Replies came in between the runs, and each list had some of them.
    for (size_t i = 1; i < lists.size(); ++i)
      EXPECT_NE(lists[i].find("\r\nR0"), std::string::npos) << "list " << i;
    EXPECT_FALSE(t.net_exists("network2.bsy"));
    EXPECT_FALSE(t.net_exists("SUBS_INF.TMP"));
  }
}

// Every file of the tree but the log and P100.NET, by relative name.
std::map<std::string, std::string> files_but_log_and_packets(const BbsTree& t) {
  std::map<std::string, std::string> files;
  const std::string log = t.find("QUILMARK.LOG"), p100 = t.find("NET/P100.NET");
  for (const auto& e : fs::recursive_directory_iterator(t.root())) {
    const std::string rel = fs::relative(e.path(), t.root()).generic_string();
    if (!e.is_regular_file() || rel == log || rel == p100) continue;
    files[rel] = t.read(rel);
  }
  return files;
}

// The names whose bytes differ between two such pictures, or that only one has.
std::vector<std::string> changed(const std::map<std::string, std::string>& a,
                                 const std::map<std::string, std::string>& b) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : a)
    if (b.count(name) == 0 || b.at(name) != bytes) names.push_back(name);
  for (const auto& [name, bytes] : b)
    if (a.count(name) == 0) names.push_back(name);
  return names;
}

// While the network software holds network2.bsy the run cannot know whether SUBS.INF is
// whole: on an update night and on another it says so and changes nothing, sending only
// the notice of its abnormal end.
TEST(ArrivingRepliesEndToEnd, AHeldNetwork2SemaphoreStopsTheRunBeforeItChangesAnything) {
  const std::string busy =
      "The network software is busy (NET/network2.bsy): SUBS.INF may be half written, nothing "
      "was done.";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/N:RUSHNET", "/A:0", "/L", "/M", "/S"},
        std::vector<std::string>{"/N:RUSHNET", "/A:99", "/L", "/M", "/S"}}) {
    SCOPED_TRACE(args[1]);
    BbsTree t;
    build(&t);
    t.write("NET/network2.bsy", "held by network2\r\n");
    const auto before = files_but_log_and_packets(t);
    RunResult r = t.run(args, {"QUILMARK_BUSY_WAIT_MS=300"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.errors,
              "quilmark: the network software is busy (NET/network2.bsy): SUBS.INF may "
              "be half written, nothing was done\n");
    EXPECT_NE(std::find(r.log_lines.begin(), r.log_lines.end(), busy), r.log_lines.end());
    EXPECT_EQ(changed(files_but_log_and_packets(t), before), std::vector<std::string>{});
    ASSERT_EQ(r.packets.size(), 1u);
    EXPECT_EQ(r.packets[0].text, "Quilmark Exited abnormally: EL=3");
  }

  // Let go in time, it costs only the wait.
  BbsTree t;
  build(&t);
  t.write("NET/network2.bsy", "held by network2\r\n");
  const int run = t.start(kUpdate, {"QUILMARK_BUSY_WAIT_MS=20000"});
  ASSERT_GT(run, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  t.remove("NET/network2.bsy");
  EXPECT_EQ(BbsTree::wait_for(run), 0);
  EXPECT_FALSE(t.net_exists("subs.inf"));
  EXPECT_FALSE(t.net_exists("network2.bsy"));
}

}  // namespace
}  // namespace qm::testing
