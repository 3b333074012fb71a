// Every data write of an update run of the sample BBS made to fail in turn, as on a full
// disk (the run made in this process on a file system that fails its Nth write): after
// each run the tree is the old one with nothing of the
// update sent, or the new one with all of it sent once; P100.NET holds only whole packets
// that the run was meant to send (after those the network software had not taken yet),
// no work file is left, and the run ends with errorlevel 3 and says what failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "include/records.h"
#include "platform/real_file_system.h"
#include "support/bbs_tree.h"
#include "support/failing_file_system.h"
#include "support/packet_bytes.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<Network> kNetworks = {{"RushNet", "NET\\", 1}};
// A fixed figure, so that every log line of a run can be compared with the fault-free run.
constexpr uint32_t kFreeMemory = 655360;
const std::string kOldList = "RushNet Official SUBS.LST of the last update\r\n";
const std::string kAbnormalExit = "Quilmark Exited abnormally: EL=3";

// An SSM of an earlier night that the network software has not taken yet.
std::string waiting_packet() {
  return ssm_packet_bytes(5, "A message the network software has not taken yet.");
}

// The sample with a list published at the last update, and with `p100` in NET/p100.net
// when it is not empty: the hand-over then appends instead of renaming its work file.
void build(BbsTree* t, const std::string& p100) {
  t->copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/sample-bbs", kNetworks);
  t->write_net("subs.lst", kOldList);
  if (!p100.empty()) t->write_net("p100.net", p100);
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The files of NET/ by upper-case name.
std::map<std::string, std::string> net_files(const BbsTree& t) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(t.path(t.find("NET")))) {
    if (!e.is_regular_file()) continue;
    std::string name = e.path().filename().string();
    files[upper(name)] = t.read(t.find("NET") + "/" + name);
  }
  return files;
}

// SUBS.LST and SUBS.<n>.
bool published_name(const std::string& name) {
  if (name == "SUBS.LST") return true;
  return name.size() > 5 && name.compare(0, 5, "SUBS.") == 0 &&
         name.find_first_not_of("0123456789", 5) == std::string::npos;
}

// Each packet of a P100.NET image as its own bytes.
std::vector<std::string> packet_bytes(const RunResult& r) {
  std::vector<std::string> out;
  for (size_t i = 0; i < r.packets.size(); ++i) {
    size_t end = i + 1 < r.packets.size() ? r.packets[i + 1].offset : r.p100.size();
    out.push_back(r.p100.substr(r.packets[i].offset, end - r.packets[i].offset));
  }
  return out;
}

// What the fault-free run leaves, and what the tree held before it.
struct Reference {
  std::map<std::string, std::string> before;  // NET/ before the run
  std::map<std::string, std::string> lists;   // published lists after it
  std::multiset<std::string> packets;
  std::set<std::string> log_lines;
};

// The run of `args` on `t` whose data write `n` fails (0: none), and the writes it made.
RunResult run_failing(const BbsTree& t, const std::vector<std::string>& args, uint64_t n,
                      std::string* injected = nullptr, uint64_t* writes = nullptr) {
  platform::RealFileSystem disk;
  FailingFileSystem failing(disk, n);
  RunResult r = t.run_in_process(args, failing, kFreeMemory);
  if (injected != nullptr) *injected = failing.injected();
  if (writes != nullptr) *writes = failing.writes();
  return r;
}

Reference reference_run(const std::vector<std::string>& args, const std::string& p100,
                        uint64_t* writes) {
  Reference ref;
  BbsTree t;
  build(&t, p100);
  ref.before = net_files(t);
  RunResult r = run_failing(t, args, 0, nullptr, writes);
  EXPECT_EQ(r.status, 0) << "the fault-free run";
  // Nothing but warnings: the sample's split list has no category 15.
  std::string errors = r.errors;
  for (size_t at = 0; (at = errors.find("quilmark: warning: ")) != std::string::npos;)
    errors.erase(at, errors.find('\n', at) + 1 - at);
  EXPECT_EQ(errors, "");
  for (const auto& [name, bytes] : net_files(t))
    if (published_name(name)) ref.lists[name] = bytes;
  EXPECT_GT(ref.lists.size(), 0u);
  for (const std::string& p : packet_bytes(r))
    ref.packets.insert(p);
  ref.log_lines.insert(r.log_lines.begin(), r.log_lines.end());
  return ref;
}

// The write made to fail: its kind and the path as the run gave it.
struct Fault {
  bool reached = false;
  std::string kind, path;
};

Fault fault_of(const std::string& injected) {
  Fault f;
  const size_t blank = injected.find(' ');
  if (blank == std::string::npos) return f;
  f.reached = true;
  f.kind = injected.substr(0, blank);
  f.path = injected.substr(blank + 1);
  EXPECT_TRUE(f.kind == "write" || f.kind == "append" || f.kind == "touch") << f.kind;
  return f;
}

// The ping, the lists and the announcement: what an update sends once.
bool update_packet(const Packet& p) {
  return p.header.main_type == 20 || p.header.main_type == 9 ||
         (p.header.main_type == 15 && p.text.find("Received SUBS") != std::string::npos);
}

void check_invariants(const BbsTree& t, const RunResult& r, const Reference& ref,
                      const std::string& p100_before, const Fault& fault) {
  const std::map<std::string, std::string> after = net_files(t);
  auto has = [&](const char* name) { return after.count(name) != 0; };
  auto get = [&](const char* name) { return has(name) ? after.at(name) : std::string(); };
  auto logged = [&](const std::string& prefix) {
    for (const std::string& l : r.log_lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  };

  // The packets that were waiting stay as they were, in front of this run's.
  EXPECT_EQ(get("P100.NET"), p100_before + r.p100) << "P100.NET lost or changed bytes";
  // Only whole packets (BbsTree::run fails the test when P100.NET does not decode), and
  // each one is a packet of the fault-free run or the notice of the abnormal end.
  std::multiset<std::string> expected = ref.packets;
  const std::vector<std::string> sent = packet_bytes(r);
  for (size_t i = 0; i < r.packets.size(); ++i) {
    if (r.packets[i].text == kAbnormalExit) continue;
    auto it = expected.find(sent[i]);
    if (it == expected.end()) {
      ADD_FAILURE() << "packet " << i
                    << " is not one the run should send: " << r.packets[i].text.substr(0, 60);
    } else {
      expected.erase(it);
    }
  }

  // All or nothing: the new lists with every update packet, or the old tree with none.
  bool new_state = !has("SUBS.INF") && get("SUB_.INF") == ref.before.at("SUBS.INF");
  for (const auto& [name, bytes] : ref.lists)
    new_state = new_state && get(name.c_str()) == bytes;
  const bool old_state = get("SUBS.INF") == ref.before.at("SUBS.INF") &&
                         get("SUB_.INF") == ref.before.at("SUB_.INF") &&
                         get("SUBS.LST") == kOldList && !has("VSUB_.INF");
  EXPECT_TRUE(new_state || old_state) << "the tree is neither the old one nor the new one";
  size_t update_sent = 0, update_expected = 0;
  for (const Packet& p : r.packets)
    update_sent += update_packet(p) ? 1 : 0;
  std::vector<Packet> ref_packets;
  for (const auto& bytes : ref.packets) {
    std::string error;
    ASSERT_TRUE(decode_packets(bytes, &ref_packets, &error));
    update_expected += update_packet(ref_packets[0]) ? 1 : 0;
  }
  EXPECT_EQ(update_sent, new_state ? update_expected : 0u) << "update packets sent";
  for (const char* work : {"SUB_INF.NEW", "VSUB_INF.NEW", "OUTBOX.TMP", "QUILMARK.JNL",
                           "NETWORK1.BSY", "NETWORK2.BSY", "SUBS_INF.TMP", "COPY_.TMP"})
    EXPECT_FALSE(has(work)) << work << " is left behind";
  if (old_state && logged("Backing up SUBS.*")) {
    EXPECT_TRUE(logged("Nothing was rotated or sent; the update will run again."));
  }

  // The records of SUBS.INF are in SUBS.INF or in SUB_.INF; the old SUB_.INF is replaced
  // only by them, VSUB_.INF only by VSUBS.INF; no copy is left half made.
  const std::string& subs_inf = ref.before.at("SUBS.INF");
  EXPECT_TRUE(get("SUBS.INF") == subs_inf || get("SUB_.INF") == subs_inf)
      << "SUBS.INF's records are lost";
  EXPECT_TRUE(get("SUB_.INF") == ref.before.at("SUB_.INF") || get("SUB_.INF") == subs_inf);
  EXPECT_TRUE(!has("VSUB_.INF") || get("VSUB_.INF") == ref.before.at("VSUBS.INF"));
  EXPECT_FALSE(has("COPY_.TMP"));

  // A list is published or kept as the backup; a published list is the old one or a
  // whole new one, never a part.
  EXPECT_TRUE(has("SUBS.LST") || has("SUB_.LST")) << "neither SUBS.LST nor SUB_.LST";
  for (const auto& [name, bytes] : after) {
    if (!published_name(name)) continue;
    const bool old_one = ref.before.count(name) != 0 && ref.before.at(name) == bytes;
    const bool new_one = ref.lists.count(name) != 0 && ref.lists.at(name) == bytes;
    EXPECT_TRUE(old_one || new_one) << name << " is neither the old list nor the new one";
  }
  EXPECT_TRUE(!has("SUB_.LST") || get("SUB_.LST") == kOldList) << "SUB_.LST is not the old list";

  // Errorlevel 3, and the failed file named in the log (a failed log line on stderr).
  EXPECT_EQ(r.status, 3);
  if (fault.path == "QUILMARK.LOG") {
    EXPECT_NE(r.errors.find("Cannot write QUILMARK.LOG!\n"), std::string::npos) << r.errors;
  } else if (fault.path.ends_with("INF.NEW")) {
    EXPECT_TRUE(logged("Cannot copy ")) << "no log line about the failed copy";
  } else {
    EXPECT_TRUE(logged("Cannot write " + fault.path + "!")) << "no log line names " << fault.path;
  }
  // Every line is whole: one the fault-free run writes, or one about the failure.
  const std::string reason = "Ending with errorlevel 3: a file could not be written.";
  const std::string exit_line = "[655360] Exiting Program (Time:  0.00 seconds): ErrorLevel 3.";
  const std::string rollback = "Nothing was rotated or sent; the update will run again.";
  for (const std::string& l : r.log_lines) {
    EXPECT_TRUE(ref.log_lines.count(l) != 0 || l == reason || l == exit_line || l == rollback ||
                l.rfind("Cannot write ", 0) == 0 || l.rfind("Cannot copy ", 0) == 0)
        << "unexpected log line: " << l;
  }
  // A script reads the last line: the exit line ends the log, right after the reason for
  // errorlevel 3 when there is one. Only a failure of that very line leaves it out.
  const auto end = r.log_lines.end();
  const auto exit_at = std::find(r.log_lines.begin(), end, exit_line);
  const auto reason_at = std::find(r.log_lines.begin(), end, reason);
  if (exit_at == end) {
    EXPECT_EQ(fault.path, "QUILMARK.LOG") << "no exit line";
  } else {
    EXPECT_TRUE(exit_at + 1 == end) << "the log ends with: " << r.log_lines.back();
  }
  EXPECT_TRUE(reason_at == end || reason_at + 1 == exit_at)
      << "the reason is not right before the exit line";
}

struct Variant {
  const char* name;
  std::vector<std::string> args;
  std::string p100;  // NET/p100.net before the run; "" none
};

void PrintTo(const Variant& v, std::ostream* os) {
  *os << v.name;
}

class WriteFaults : public ::testing::TestWithParam<Variant> {};

TEST_P(WriteFaults, EveryWritePointOfAnUpdateRunFailsSafely) {
  const std::vector<std::string>& args = GetParam().args;
  const std::string& p100 = GetParam().p100;
  uint64_t writes = 0;
  const Reference ref = reference_run(args, p100, &writes);
  ASSERT_GT(writes, 1u);
  for (uint64_t n = 1; n <= writes + 1; ++n) {
    BbsTree t;
    build(&t, p100);
    std::string injected;
    RunResult r = run_failing(t, args, n, &injected);
    const Fault fault = fault_of(injected);
    if (!fault.reached) {
      // Past the last write: the run is the fault-free one.
      EXPECT_EQ(n, writes + 1) << "a run that fails no write of the " << writes << " it made";
      EXPECT_EQ(r.status, 0);
      break;
    }
    SCOPED_TRACE("write " + std::to_string(n) + ": " + injected);
    check_invariants(t, r, ref, p100, fault);
    if (HasFailure()) break;  // one case in detail rather than hundreds of repeats
  }
  std::cout << GetParam().name << ": " << writes << " write points tried\n";
}

const std::vector<std::string> kSplit{"/N:RUSHNET", "/A:0", "/R", "/E", "/O",
                                      "/S",         "/M",   "/L", "/I"};
const std::vector<std::string> kWhole{"/N:RUSHNET", "/A:0", "/R", "/E", "/O", "/S", "/M", "/L"};

// Without a P100.NET the update's packets take that name by a rename; with one, they are
// appended, and that append is a write that can fail after the journal.
INSTANTIATE_TEST_SUITE_P(
    SampleUpdate, WriteFaults,
    ::testing::Values(Variant{"Split", kSplit, ""}, Variant{"Whole", kWhole, ""},
                      Variant{"SplitOntoWaitingPackets", kSplit, waiting_packet()},
                      Variant{"WholeOntoWaitingPackets", kWhole, waiting_packet()}),
    [](const ::testing::TestParamInfo<Variant>& i) { return i.param.name; });

}  // namespace
}  // namespace qm::testing
