// Whole-tree mutation: the sample BBS with its files damaged at random (a fixed seed per
// trial), run by the real binary under many switch sets. Every run must end with a defined
// errorlevel, leave P100.NET as whole packets and leave every file it does not own as it was.
// A failing trial is replayed alone with QUILMARK_MUTATION_SEED=<seed>.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "include/quilmark.h"
#include "include/records.h"
#include "netout/packets.h"
#include "support/bbs_tree.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kFirstSeed = 9000;
constexpr int kTrials = 300;
constexpr size_t kHugeLine = 100 * 1024;

const std::vector<Network> kSampleNetworks{{"RushNet", "NET\\", 1}};

// The files a mutation picks from, as named in the sample (SUBS.INF and BBSLIST.NET twice:
// they steer the most code); then a few that are not in it, so a mutation may create them,
// and the directories, which a mutation may remove or turn into a file.
const char* const kTargets[] = {"CONFIG.DAT",
                                "DATA/NETWORKS.DAT",
                                "GFILES/vulgar.txt",
                                "NET/bbslist.1",
                                "NET/bbslist.net",
                                "NET/categ.net",
                                "NET/connect.net",
                                "NET/footer.txt",
                                "NET/header1.txt",
                                "NET/sub_.inf",
                                "NET/subs.inf",
                                "NET/vsubs.inf",
                                "NET/subs.inf",
                                "NET/bbslist.net",
                                "NET/header2.txt",
                                "NET/bbslist.2",
                                "NET/subs.lst",
                                "NET/subs.1",
                                "NET/vsub_.inf",
                                "GFILES",
                                "DATA",
                                "NET"};

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

struct Entry {
  std::string rel;  // as on disk
  bool dir = false;
  std::string bytes;
};

// Every file and directory below the root, keyed by its upper-case relative name.
std::map<std::string, Entry> snapshot(const BbsTree& tree) {
  std::map<std::string, Entry> all;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(tree.root(), ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    Entry e;
    e.rel = fs::relative(it->path(), tree.root()).generic_string();
    e.dir = it->is_directory();
    if (!e.dir) e.bytes = tree.read(e.rel);
    all[upper(e.rel)] = e;
  }
  return all;
}

const Entry* lookup(const std::map<std::string, Entry>& files, const std::string& key) {
  auto it = files.find(key);
  return it == files.end() ? nullptr : &it->second;
}

bool same(const Entry* a, const Entry* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->dir == b->dir && a->bytes == b->bytes;
}

bool is_file_with(const Entry* e, const Entry* content) {
  return e != nullptr && content != nullptr && !e->dir && !content->dir &&
         e->bytes == content->bytes;
}

// The last component of an upper-case relative name.
std::string base_name(const std::string& key) {
  size_t slash = key.rfind('/');
  return slash == std::string::npos ? key : key.substr(slash + 1);
}

bool numbered(const std::string& name, const std::string& stem) {
  if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) return false;
  for (size_t i = stem.size(); i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

bool published_list(const std::string& name) {
  return name == "SUBS.LST" || name == "SUB_.LST" || numbered(name, "SUBS.") ||
         numbered(name, "SUB_.");
}

bool work_list(const std::string& name) {
  return name == "SUBS_.LST" || name == "SUBS_.TMP" || name == "TEMP_.LST" ||
         numbered(name, "SUBS_.");
}

// Files every run may write whatever its switches: its log, its packets, its reports and
// the packet work files.
bool run_output(const std::string& name) {
  return name == "P100.NET" || name == "QUILMARK.LOG" || name == "NODELIST.TXT" ||
         name == "NO_HOST.NMM" || name == "MAINHEAD.DAT" || name == "NODEHEAD.DAT" ||
         name == "SUBNODEH.DAT";
}

enum class RunKind { kUpdate, kPlain, kSend, kHalt };

struct Trial {
  RunKind kind = RunKind::kPlain;
  std::vector<std::string> args;
  std::string description;  // the mutations and switches, for the failure message
};

// A random 32-bit stream with our own ranges: the standard distributions differ between
// libraries, and a seed must replay the same trial everywhere.
class Dice {
 public:
  explicit Dice(uint32_t seed) : gen_(seed) {}
  uint32_t below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(gen_() % n); }
  bool coin() { return below(2) == 1; }
  char byte() { return static_cast<char>(below(256)); }

 private:
  std::mt19937 gen_;
};

// A start of a line in `s` (0 when it has no line ends).
size_t line_start(Dice* dice, const std::string& s) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '\n' && i + 1 < s.size()) starts.push_back(i + 1);
  return starts[dice->below(static_cast<uint32_t>(starts.size()))];
}

std::string huge_line(Dice* dice) {
  std::string line;
  switch (dice->below(3)) {
    case 0:  // a sub information line with a huge description
      line = "HUGE        5 R     ";
      line.append(kHugeLine, 'D');
      line += "~3";
      break;
    case 1:
      line.assign(kHugeLine, 'x');
      break;
    default:  // any bytes but a line feed
      for (size_t i = 0; i < kHugeLine; ++i) {
        char c = dice->byte();
        line.push_back(c == '\n' ? ' ' : c);
      }
  }
  return line + "\r\n";
}

// A directory field that would take the program outside the tree: absolute (after a
// dropped drive letter) or climbing with "..". Those runs would write into the host.
bool escapes(const std::string& bytes, size_t offset, size_t size) {
  if (offset >= bytes.size()) return false;
  std::string f = bytes.substr(offset, size);
  f = f.substr(0, f.find('\0'));
  if (f.size() >= 2 && f[1] == ':') f.erase(0, 2);
  return (!f.empty() && (f[0] == '/' || f[0] == '\\')) || f.find("..") != std::string::npos;
}

bool config_escapes(const std::string& rel, const std::string& bytes) {
  if (rel == "CONFIG.DAT")
    return escapes(bytes, configrec::kGfilesdirOffset, configrec::kGfilesdirSize) ||
           escapes(bytes, configrec::kDatadirOffset, configrec::kDatadirSize);
  if (rel == "DATA/NETWORKS.DAT") {
    for (size_t at = 0; at < bytes.size(); at += net_networks_rec::kSize)
      if (escapes(bytes, at + 17, 69)) return true;
  }
  return false;
}

// Damages one file of the tree; returns what it did.
std::string mutate(Dice* dice, const BbsTree& tree) {
  const std::string rel = kTargets[dice->below(std::size(kTargets))];
  const std::string p = tree.path(rel);
  std::error_code ec;
  if (fs::is_directory(p)) {  // a directory goes, or a file takes its place
    fs::remove_all(p, ec);
    if (dice->coin()) return rel + " missing";
    std::string junk(dice->below(64), '\0');
    for (char& c : junk)
      c = dice->byte();
    tree.write(rel, junk);
    return rel + " a file of " + std::to_string(junk.size()) + " bytes";
  }
  const fs::path parent = fs::path(p).parent_path();
  if (fs::exists(parent) && !fs::is_directory(parent)) return rel + " left alone (no directory)";
  std::string bytes;
  bool was_file = fs::is_regular_file(p);
  if (was_file) bytes = tree.read(rel);
  const std::string before = bytes;
  std::string what;
  switch (dice->below(11)) {
    case 0: {
      size_t keep = dice->below(static_cast<uint32_t>(bytes.size() + 1));
      bytes.resize(keep);
      what = "truncated to " + std::to_string(keep);
      break;
    }
    case 1: {
      uint32_t n = 1 + dice->below(32);
      for (uint32_t i = 0; i < n; ++i) {
        if (bytes.empty() || dice->below(8) == 0)
          bytes.push_back(dice->byte());
        else
          bytes[dice->below(static_cast<uint32_t>(bytes.size()))] = dice->byte();
      }
      what = std::to_string(n) + " random bytes";
      break;
    }
    case 2: {
      size_t at = line_start(dice, bytes);
      bytes.insert(at, huge_line(dice));
      what = "huge line at " + std::to_string(at);
      break;
    }
    case 3: {
      uint32_t n = 1 + dice->below(8);
      size_t at = dice->below(static_cast<uint32_t>(bytes.size() + 1));
      if (dice->coin() || at + n > bytes.size())
        bytes.insert(at, n, '\0');
      else
        bytes.replace(at, n, n, '\0');
      what = std::to_string(n) + " NUL bytes at " + std::to_string(at);
      break;
    }
    case 4:
      what = "missing";
      break;
    case 5:
      what = "a directory";
      break;
    case 6:
      bytes.clear();
      what = "empty";
      break;
    case 7: {  // cut a piece out of the middle
      size_t at = dice->below(static_cast<uint32_t>(bytes.size() + 1));
      size_t n = dice->below(static_cast<uint32_t>(bytes.size() - at + 1));
      bytes.erase(at, n);
      what = std::to_string(n) + " bytes cut at " + std::to_string(at);
      break;
    }
    case 8: {  // a number at the edge of a field's range, where random bytes seldom go
      static const char* const kNumbers[] = {"0",     "-1",    "255",    "256",
                                             "4000",  "4001",  "32767",  "32768",
                                             "65535", "65536", "-32768", "99999999999"};
      const char* number = kNumbers[dice->below(std::size(kNumbers))];
      std::vector<size_t> runs;
      for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] >= '0' && bytes[i] <= '9' &&
            (i == 0 || bytes[i - 1] < '0' || bytes[i - 1] > '9'))
          runs.push_back(i);
      if (runs.empty()) {
        bytes += number;
      } else {
        size_t at = runs[dice->below(static_cast<uint32_t>(runs.size()))], end = at;
        while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9')
          ++end;
        bytes.replace(at, end - at, number);
      }
      what = std::string("number ") + number;
      break;
    }
    case 9: {
      // One line many times: duplicates. Kept to tens of copies: every pair of copies is
      // reported (log line and SSMs), so n copies cost n * (n - 1) / 2 messages.
      size_t at = line_start(dice, bytes);
      size_t end = bytes.find('\n', at);
      std::string line = bytes.substr(at, end == std::string::npos ? end : end + 1 - at);
      if (line.empty() || line.back() != '\n') line += "\r\n";
      uint32_t n = 1 + dice->below(40);
      std::string many;
      for (uint32_t i = 0; i < n; ++i)
        many += line;
      bytes.insert(at, many);
      what = "a line " + std::to_string(n) + " more times";
      break;
    }
    default: {  // another file's content in its place
      const std::string other = kTargets[dice->below(std::size(kTargets))];
      bytes = fs::is_regular_file(tree.path(other)) ? tree.read(other) : std::string();
      what = "holding " + other;
    }
  }
  if (config_escapes(rel, bytes)) {
    bytes = before;  // keep the run inside the tree
    what = "left alone (the damage pointed outside the tree)";
  }
  fs::remove_all(p, ec);
  if (what == "missing") {
  } else if (what == "a directory") {
    fs::create_directories(p, ec);
  } else if (was_file || !bytes.empty() || what == "empty") {
    tree.write(rel, bytes);
  }
  return rel + " " + what;
}

// Switches of one trial: mostly update runs with a random mix of the options, and some
// plain, sending and halted runs.
Trial make_trial(Dice* dice) {
  Trial t;
  t.args = {"/N:RUSHNET"};
  uint32_t pick = dice->below(10);
  if (pick < 6) {
    t.kind = RunKind::kUpdate;
    t.args.push_back("/A:0");
    for (const char* s : {"/R", "/E", "/O", "/S", "/M", "/L", "/V"})
      if (dice->coin()) t.args.push_back(s);
    uint32_t split = dice->below(3);
    if (split == 1) t.args.push_back("/I");
    if (split == 2) t.args.push_back("/I+");
  } else if (pick == 6) {
    t.kind = RunKind::kSend;
    t.args.push_back("/SEND");
  } else if (pick == 7) {
    t.kind = RunKind::kHalt;
    if (dice->coin()) t.args.push_back("/A:0");
    t.args.push_back("/L-");
  } else {
    t.kind = RunKind::kPlain;
    for (const char* s : {"/R", "/E", "/O", "/M", "/L", "/V", "/I"})
      if (dice->coin()) t.args.push_back(s);
  }
  return t;
}

// Checks the tree after one run against the tree before it.
void check_tree(const Trial& t, const std::map<std::string, Entry>& before,
                const std::map<std::string, Entry>& after) {
  const bool update = t.kind == RunKind::kUpdate;
  const Entry* subs_before = lookup(before, "NET/SUBS.INF");
  const Entry* vsubs_before = lookup(before, "NET/VSUBS.INF");

  std::map<std::string, bool> keys;
  for (const auto& [k, e] : before)
    keys[k] = true;
  for (const auto& [k, e] : after)
    keys[k] = true;
  for (const auto& [key, unused] : keys) {
    const Entry* b = lookup(before, key);
    const Entry* a = lookup(after, key);
    if (same(a, b)) continue;
    const std::string name = base_name(key);
    if (run_output(name)) continue;
    if (work_list(name) && (t.kind == RunKind::kUpdate || t.kind == RunKind::kPlain)) continue;
    if (published_list(name) && update) continue;
    // An update moves SUBS.INF aside as SUB_.INF and copies VSUBS.INF to VSUB_.INF.
    if (update && key == "NET/SUBS.INF" && a == nullptr &&
        is_file_with(lookup(after, "NET/SUB_.INF"), subs_before))
      continue;
    if (update && key == "NET/SUB_.INF" && is_file_with(a, subs_before)) continue;
    if (update && key == "NET/VSUB_.INF" && is_file_with(a, vsubs_before)) continue;
    ADD_FAILURE() << (b == nullptr   ? "the run created "
                      : a == nullptr ? "the run removed "
                                     : "the run changed ")
                  << (a != nullptr ? a->rel : b->rel);
  }

  // The previous published list survives, as itself or as its backup.
  const Entry* list_before = lookup(before, "NET/SUBS.LST");
  if (list_before != nullptr && !list_before->dir) {
    const Entry* list = lookup(after, "NET/SUBS.LST");
    const Entry* backup = lookup(after, "NET/SUB_.LST");
    EXPECT_TRUE((list != nullptr && !list->dir) || (backup != nullptr && !backup->dir))
        << "neither SUBS.LST nor SUB_.LST is left";
  }

  // Every P100.NET in the tree holds whole packets only.
  for (const auto& [key, e] : after) {
    if (e.dir || base_name(key) != "P100.NET") continue;
    std::vector<Packet> packets;
    std::string error;
    EXPECT_TRUE(decode_packets(e.bytes, &packets, &error)) << e.rel << ": " << error;
  }
}

std::string args_text(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args)
    s += (s.empty() ? "" : " ") + a;
  return s;
}

int failed_parts() {
  const ::testing::TestResult* r =
      ::testing::UnitTest::GetInstance()->current_test_info()->result();
  int n = 0;
  for (int i = 0; i < r->total_part_count(); ++i)
    n += r->GetTestPartResult(i).failed() ? 1 : 0;
  return n;
}

void run_trial(uint32_t seed) {
  BbsTree tree;
  tree.copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/sample-bbs", kSampleNetworks);
  Dice dice(seed);
  Trial t = make_trial(&dice);
  uint32_t count = 1 + dice.below(3);
  for (uint32_t i = 0; i < count; ++i)
    t.description += (i == 0 ? "" : "; ") + mutate(&dice, tree);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with QUILMARK_MUTATION_SEED=" +
               std::to_string(seed) + "): " + t.description + "; run " + args_text(t.args));

  auto before = snapshot(tree);
  RunResult r = tree.run(t.args);
  EXPECT_TRUE(r.status == kExitOk || r.status == kExitConfig || r.status == kExitNoSubsInf ||
              r.status == kExitHelp || r.status == kExitNoNodes || r.status == kExitMemory ||
              r.status == kExitHeldBack)
      << "errorlevel " << r.status << "\n"
      << r.errors;
  // Every end goes through the one way out, whose log line names the errorlevel (an SSM
  // it sends afterwards may still log that P100.NET cannot be written).
  if (!r.log_lines.empty()) {
    const std::string want = "ErrorLevel " + std::to_string(r.status) + ".";
    auto exit_line = std::find_if(r.log_lines.rbegin(), r.log_lines.rend(), [](const auto& l) {
      return l.find("Exiting Program (Time:") != std::string::npos;
    });
    EXPECT_TRUE(exit_line != r.log_lines.rend() && exit_line->size() >= want.size() &&
                exit_line->compare(exit_line->size() - want.size(), want.size(), want) == 0)
        << "no exit line names errorlevel " << r.status << "; the log ends with \""
        << r.log_lines.back() << "\"";
  }
  check_tree(t, before, snapshot(tree));
}

TEST(MutationEndToEnd, DamagedSampleTreesEndCleanlyAndKeepTheirInputs) {
  // QUILMARK_MUTATION_SEED=<n> replays one trial, =<first>-<last> runs a longer series.
  uint32_t first = kFirstSeed, last = kFirstSeed + kTrials - 1;
  if (const char* only = std::getenv("QUILMARK_MUTATION_SEED")) {
    char* end = nullptr;
    first = last = static_cast<uint32_t>(std::strtoul(only, &end, 10));
    if (*end == '-') last = static_cast<uint32_t>(std::strtoul(end + 1, nullptr, 10));
  }
  std::vector<uint32_t> seeds;
  for (uint32_t seed = first; seed <= last && seed >= first; ++seed)
    seeds.push_back(seed);
  auto start = std::chrono::steady_clock::now();
  std::string failed;
  int failures = 0;
  size_t runs = 0;
  for (uint32_t seed : seeds) {
    const int before = failed_parts();
    run_trial(seed);
    ++runs;
    if (failed_parts() == before) continue;
    failed += " " + std::to_string(seed);
    if (++failures == 10) break;  // enough to replay; the rest would flood the output
  }
  auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu mutation runs in %.1f s\n", runs, secs);
  EXPECT_TRUE(failed.empty()) << "failing seeds:" << failed;
}

// The damage the series found, kept as plain cases: a directory where the update must put
// its copy of SUBS.INF or VSUBS.INF. The copy fails, the source stays, no half-made
// copy is left under another name, and the run ends with errorlevel 3.
TEST(MutationEndToEnd, CopyTargetThatIsADirectoryKeepsTheSourceAndLeavesNoStrayFile) {
  struct Case {
    const char* dir;     // made a directory
    const char* source;  // stays as it was
    const char* log;     // the line that says so
  };
  const Case cases[] = {
      {"NET/sub_.inf", "NET/subs.inf", "Cannot copy NET/SUBS.INF to NET/SUB_.INF!"},
      {"NET/vsub_.inf", "NET/vsubs.inf", "Cannot copy NET/VSUBS.INF to NET/VSUB_.INF!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    BbsTree tree;
    tree.copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/sample-bbs", kSampleNetworks);
    fs::remove_all(tree.path(c.dir));
    fs::create_directories(tree.path(c.dir));
    const std::string source = tree.read(c.source);
    RunResult r = tree.run({"/N:RUSHNET", "/A:0", "/I"});
    EXPECT_EQ(r.status, kExitConfig);  // the batch file must see that the copy failed
    EXPECT_NE(std::find(r.log_lines.begin(), r.log_lines.end(), c.log), r.log_lines.end());
    EXPECT_EQ(tree.read(c.source), source);
    EXPECT_TRUE(fs::is_directory(tree.path(c.dir)));
    auto left = snapshot(tree);
    for (const auto& [key, e] : left)
      EXPECT_EQ(base_name(key).find(".TMP"), std::string::npos) << "left behind: " << e.rel;
  }
}

}  // namespace
}  // namespace qm::testing
