// Whole runs of the real binary compared with checked-in expected files: the sample BBS
// and a few small hand-made networks, each run with a fixed clock, fixed file dates and a
// fixed free-memory figure, so that every list file, log line, node list and packet is
// the same on every machine.
//
// tests/e2e/golden/<case>/ holds, for one run:
//   tree.txt     the errorlevel and every file the run created, changed or deleted
//   log.txt      the lines the run added to QUILMARK.LOG
//   packets.txt  the packets the run appended to P100.NET, decoded, one line each
//   files/...    every file the run created or changed (but the log and P100.NET), byte for
//                byte, under its name on disk; a file that equals one the tree held before
//                the run is named in tree.txt instead ("same bytes as ...")
// The expected files were worked out by hand from the program's rules, not copied from its
// output, and must stay reviewed: QUILMARK_GOLDEN_UPDATE=1 rewrites them from the program's
// output and prints a unified diff of every change, which has to be read before it is
// committed. Under CI (CI=true) the variable fails every case and rewrites nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/bbs_tree.h"

namespace qm::testing {
namespace {

namespace fs = std::filesystem;

// The runs' clock. Every file of a tree is dated a day earlier before the run, then the
// dates that steer a run are set one by one.
const int64_t kClock = utc_seconds(2026, 12, 20, 12, 0, 0);
const int64_t kYesterday = utc_seconds(2026, 12, 19, 12, 0, 0);
const char kFreeMemory[] = "QUILMARK_FREE_MEMORY=655360";

struct Case {
  std::string name;
  std::function<void(BbsTree&)> build;
  std::vector<std::string> args;
  std::vector<std::string> env;  // added to the run's environment
  // A fault that was reported and is not fixed yet: the expected files keep the correct
  // output, a failure shows this note, and update mode leaves the case alone.
  std::string known_fault;
};

// --- Reading the tree -------------------------------------------------------------------

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Every regular file under `root`, by its path relative to it.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    files[fs::relative(it->path(), root).generic_string()] = read_file(it->path().string());
  }
  return files;
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool is_log_or_packets(const std::string& rel) {
  std::string u = upper(rel);
  return u == "QUILMARK.LOG" || (u.size() >= 8 && u.compare(u.size() - 8, 8, "P100.NET") == 0);
}

// A file of `files` other than `self` with exactly these bytes; "" when there is none.
std::string same_as(const std::map<std::string, std::string>& files, const std::string& bytes,
                    const std::string& self) {
  for (const auto& [rel, content] : files)
    if (rel != self && content == bytes && !is_log_or_packets(rel)) return rel;
  return "";
}

// --- The texts compared -------------------------------------------------------------------

// Printable ASCII as it is; a backslash, a quote and every other byte escaped.
std::string escaped(std::string_view s) {
  std::string out;
  char hex[5];
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += ch;
    } else if (c >= 0x20 && c < 0x7f) {
      out += ch;
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

uint32_t le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<size_t>(i)]);
  return v;
}

// The packets of `bytes`, decoded here from the documented layout (24-byte header, node
// list, text), one line each. The text of a sub list is named by the file of the tree
// after the run that holds the same bytes, so a list is stored once, in files/.
std::string packet_lines(const std::string& bytes,
                         const std::map<std::string, std::string>& after) {
  std::string out;
  size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < 24) {
      out += "@" + std::to_string(at) + " truncated header\n";
      break;
    }
    uint32_t list_len = le(bytes, at + 12, 2), length = le(bytes, at + 18, 4);
    size_t text_at = at + 24 + 2 * static_cast<size_t>(list_len);
    if (text_at > bytes.size() || bytes.size() - text_at < length) {
      out += "@" + std::to_string(at) + " truncated packet\n";
      break;
    }
    std::ostringstream line;
    line << "@" << at << " tosys=" << le(bytes, at, 2) << " touser=" << le(bytes, at + 2, 2)
         << " fromsys=" << le(bytes, at + 4, 2) << " fromuser=" << le(bytes, at + 6, 2)
         << " main_type=" << le(bytes, at + 8, 2) << " minor_type=" << le(bytes, at + 10, 2)
         << " list_len=" << list_len << " daten=" << le(bytes, at + 14, 4) << " length=" << length
         << " method=" << le(bytes, at + 22, 2) << " nodes=[";
    for (uint32_t i = 0; i < list_len; ++i)
      line << (i ? "," : "") << le(bytes, at + 24 + 2 * i, 2);
    line << "] text=";
    std::string text = bytes.substr(text_at, length);
    std::string file = le(bytes, at + 8, 2) == 9 ? same_as(after, text, "") : "";
    if (!file.empty())
      line << "<same bytes as " << file << " after the run>";
    else
      line << "\"" << escaped(text) << "\"";
    out += line.str() + "\n";
    at = text_at + length;
  }
  return out;
}

struct Outcome {
  std::map<std::string, std::string> files;  // relative name under the case directory
};

Outcome outcome(const RunResult& r, const std::map<std::string, std::string>& before,
                const std::map<std::string, std::string>& after) {
  Outcome o;
  std::string tree = "errorlevel " + std::to_string(r.status) + "\n";
  std::set<std::string> names;
  for (const auto& f : before)
    names.insert(f.first);
  for (const auto& f : after)
    names.insert(f.first);
  for (const std::string& rel : names) {
    auto b = before.find(rel);
    auto a = after.find(rel);
    if (a == after.end()) {
      tree += "- " + rel + "\n";
      continue;
    }
    if (b != before.end() && b->second == a->second) continue;
    tree += (b == before.end() ? "+ " : "~ ") + rel;
    if (is_log_or_packets(rel)) {
      tree += "\n";
      continue;
    }
    std::string twin = same_as(before, a->second, rel);
    if (!twin.empty()) {
      tree += " (same bytes as " + twin + " before the run)\n";
    } else {
      tree += "\n";
      o.files["files/" + rel] = a->second;
    }
  }
  o.files["tree.txt"] = tree;
  std::string log;
  for (const std::string& line : r.log_lines)
    log += line + "\n";
  o.files["log.txt"] = log;
  o.files["packets.txt"] = packet_lines(r.p100, after);
  return o;
}

// --- Comparing and rewriting ----------------------------------------------------------

std::string golden_dir(const std::string& name) {
  return std::string(QUILMARK_SOURCE_DIR) + "/tests/e2e/golden/" + name + "/";
}

// Everything under `dir`, by relative name.
std::map<std::string, std::string> expected_files(const std::string& dir) {
  if (!fs::is_directory(dir)) return {};
  return snapshot(dir);
}

// `diff -u` of two byte strings, labelled with the names the reader knows them by.
std::string unified_diff(const std::string& old_bytes, const std::string& new_bytes,
                         const std::string& label) {
  const std::string base = fs::temp_directory_path().string() + "/quilmark-golden-";
  std::string a_s = base + "a-XXXXXX", b_s = base + "b-XXXXXX", out_s = base + "diff-XXXXXX";
  char* a_name = a_s.data();
  char* b_name = b_s.data();
  char* out_name = out_s.data();
  int a = mkstemp(a_name), b = mkstemp(b_name), out = mkstemp(out_name);
  if (a < 0 || b < 0 || out < 0) return "(cannot make temporary files for diff)\n";
  close(a);
  close(b);
  write_file(a_name, old_bytes);
  write_file(b_name, new_bytes);
  std::string label_a = "expected/" + label, label_b = "actual/" + label;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out, 1);
    dup2(out, 2);
    execlp("diff", "diff", "-u", "--text", "--label", label_a.c_str(), "--label", label_b.c_str(),
           a_name, b_name, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out);
  int status = 0;
  if (pid > 0)
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  std::string text = read_file(out_name);
  unlink(a_name);
  unlink(b_name);
  unlink(out_name);
  if (pid < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 127))
    return "(diff could not be run)\n";
  return text;
}

// CI=true (or any value but "", "0" and "false"), as CI services set it.
bool under_ci() {
  const char* v = std::getenv("CI");
  if (v == nullptr) return false;
  const std::string ci = v;
  return !ci.empty() && ci != "0" && ci != "false";
}

// Whether the expected files are to be rewritten. Never under CI: there nobody reads the
// diff, and a rewrite would make every case pass, so the variable alone fails the case.
bool update_mode() {
  const char* v = std::getenv("QUILMARK_GOLDEN_UPDATE");
  if (v == nullptr) return false;
  if (under_ci()) {
    ADD_FAILURE() << "QUILMARK_GOLDEN_UPDATE is set under CI: the expected files are "
                     "rewritten only by hand, with the diff read; nothing was rewritten";
    return false;
  }
  return std::string(v) == "1";
}

// Compares the run's files with the case's expected files; in update mode rewrites them
// and prints what changed.
void check(const Case& c, const Outcome& o) {
  const bool rewrite = update_mode() && c.known_fault.empty();
  const std::string dir = golden_dir(c.name);
  const std::map<std::string, std::string> expected = expected_files(dir);
  std::set<std::string> names;
  for (const auto& f : expected)
    names.insert(f.first);
  for (const auto& f : o.files)
    names.insert(f.first);

  std::string diffs;
  for (const std::string& rel : names) {
    auto e = expected.find(rel);
    auto a = o.files.find(rel);
    std::string old_bytes = e == expected.end() ? "" : e->second;
    std::string new_bytes = a == o.files.end() ? "" : a->second;
    bool same = (e == expected.end()) == (a == o.files.end()) && old_bytes == new_bytes;
    if (same) continue;
    std::string label = c.name + "/" + rel;
    std::string d = unified_diff(old_bytes, new_bytes, label);
    if (e == expected.end()) d = "new file " + label + "\n" + d;
    if (a == o.files.end()) d = "no longer written: " + label + "\n" + d;
    diffs += d;
    if (rewrite) {
      std::error_code ec;
      if (a == o.files.end())
        fs::remove(dir + rel, ec);
      else if (!write_file(dir + rel, new_bytes))
        ADD_FAILURE() << "cannot write " << dir + rel;
    }
  }
  if (diffs.empty()) return;
  if (rewrite) {
    std::printf("Rewrote the expected files of %s; review every change:\n%s", c.name.c_str(),
                diffs.c_str());
    return;
  }
  std::string note;
  if (!c.known_fault.empty())
    note =
        "\nKnown fault, reported and not fixed yet (the expected files keep the correct "
        "output and are not rewritten): " +
        c.known_fault;
  ADD_FAILURE() << "The run of " << c.name << " differs from tests/e2e/golden/" << c.name
                << "/ (- expected, + actual):\n"
                << diffs << note;
}

// --- The cases -----------------------------------------------------------------------------

void date_every_file(BbsTree& t, int64_t when) {
  for (const auto& f : snapshot(t.root()))
    t.set_mtime(f.first, when);
}

// The bundled sample as a nightly update: /A:0 makes every run an update run.
void build_sample(BbsTree& t) {
  t.copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/sample-bbs", {{"RushNet", "NET\\", 1}});
  date_every_file(t, kYesterday);
  t.set_mtime("NET/sub_.inf", utc_seconds(2026, 11, 21, 9, 30, 0));  // the last ping
}

// Five nodes over two node lists, the coordinator @2, six categories of which 3 has no
// sub, split into groups of three (/I:3) on an update day (/D:20 on the 20th). The old
// published list had one group file more than the new one.
void build_split(BbsTree& t) {
  t.write_net("BBSLIST.NET", "@1 Own BBS\r\n@2 & Coordinator BBS\r\n@3 Games Galore\r\n");
  t.write_net("BBSLIST.1", "@4 Code Shack\r\n@5 Star Port\r\n");
  t.write_net("CATEG.NET",
              "1. General\r\n2. Games\r\n3. Empty Corner\r\n4. Programming\r\n5. Hobbies\r\n"
              "6. Science\r\n");
  const std::string subs =
      "GENCHAT 2 R General chat~1\r\n"
      "SYSOPS 1 RN Sysop lounge~1\r\n"
      "GAMES 3 RT Fun and games~2\r\n"
      "CODING 4 A Code talk~4\r\n"
      "MODS 4 R Mods and patches~4\r\n"
      "GARDEN 3 G Gardening~5\r\n"
      "STARS 5 R Stargazing~6\r\n"
      "BADCAT 4 R Category out of range~9\r\n"
      "GHOST 9 R Host not in list~6\r\n";
  t.write_net("SUBS.INF", subs);
  // Only a description changed since (after the 13th character): nothing added or deleted.
  std::string previous = subs;
  previous.replace(previous.find("Stargazing"), 10, "Star gazing");
  t.write_net("SUB_.INF", previous);
  t.write_net("SUBS.LST", "The old list\r\n");
  t.write_net("SUBS.1", "Old group 1\r\n");
  t.write_net("SUBS.2", "Old group 2\r\n");
  t.write_net("SUBS.3", "Old group 3\r\n");
  t.write("QUILMARK.LOG", "An earlier run\r\n");
  date_every_file(t, kYesterday);
  t.set_mtime("NET/SUB_.INF", utc_seconds(2026, 11, 20, 12, 0, 0));
  t.set_mtime("NET/SUBS.LST", utc_seconds(2026, 11, 20, 12, 5, 0));
}

// Since the last update MOVER moved from @5 to @7, NEWSUB came and OLDSUB went; the other
// subs carry one fault each: a category gap, no category, a category above the highest,
// a duplicate description, a one-letter description and a vulgar word. No coordinator is
// marked in the node list.
void build_changes(BbsTree& t) {
  t.write_net("BBSLIST.NET", "@1 Own BBS\r\n@2 Two\r\n@3 Three\r\n@5 Five\r\n@7 Seven\r\n");
  t.write_net("CATEG.NET", "1. General\r\n2. Games\r\n4. Hobbies\r\n");
  const std::string common =
      "GAP 3     Category three~3\r\n"
      "NOCAT 5 N No category\r\n"
      "HIGHCAT 2 R Too high~9\r\n"
      "DUPDESC 3 R general chat~2\r\n"
      "BLANK 5 R x~1\r\n"
      "RUDE 7 R Darn good fun~4\r\n";
  t.write_net("SUBS.INF",
              "GENCHAT 2 R General chat~1\r\n"
              "GAMES 3 RT Fun games and more~2\r\n"
              "MOVER 7 R Moving sub~4\r\n"
              "NEWSUB 5 A New arrivals~2\r\n" +
                  common);
  t.write_net("SUB_.INF",
              "GENCHAT 2 R General chat~1\r\n"
              "GAMES 3 RT Fun games~2\r\n"
              "OLDSUB 2 R Old stuff~1\r\n"
              "MOVER 5 R Moving sub~4\r\n" +
                  common);
  // RUDE's description is censored with symbols drawn as the C library's rand() draws them,
  // seeded from the fixed clock.
  t.write("GFILES/VULGAR.TXT", "darn\r\n");
  t.write_net("FOOTER.TXT", "-- End of the TESTNET list --\r\n");
  date_every_file(t, kYesterday);
  t.set_mtime("NET/SUB_.INF", utc_seconds(2001, 2, 3, 8, 0, 0));
}

void build_changes_hplus(BbsTree& t) {
  build_changes(t);
  t.write_net("HEADER2.TXT", "Sysop's note after the flags.\r\n");
  t.set_mtime("NET/HEADER2.TXT", kYesterday);
}

// A sending run of the range 2 to 5: SUBS.4 is missing, SUBS.6 lies beyond the range and
// there is no SUBS.INF, which a sending run does not need.
void build_send(BbsTree& t) {
  t.write_net("BBSLIST.NET", "@1 Own BBS\r\n@2 Two\r\n@3 & Coordinator\r\n");
  t.write_net("CATEG.NET", "1. General\r\n");
  t.write_net("SUBS.LST", "The whole list\r\n");
  t.write_net("SUBS.2", "Group two\r\n");
  t.write_net("SUBS.3", "Group three\r\n");
  t.write_net("SUBS.5", "Group five\r\n");
  t.write_net("SUBS.6", "Group six\r\n");
  date_every_file(t, kYesterday);
}

// A first update of a tree whose network files are lower case, as WWIV on Linux keeps
// them: due by age (/A:7, the published list is years old), no SUB_.INF yet, a VSUB_.INF
// from before, no hosting report (/H), no added or deleted sections (/G), kudos on every
// run (/S), no announcement (/U), and /L-, which does not halt an update run under /A:7.
// No /R, /E or /O: an update run still sends the error SSMs of every fault but the
// invalid node, and leaves no record out.
void build_aged(BbsTree& t) {
  t.write_net("bbslist.net", "@1 Own BBS\r\n@3 & Coordinator\r\n@4 Four\r\n@6 Six\r\n");
  t.write_net("categ.net", "1. Talk\r\n2. Play\r\n");
  t.write_net("subs.inf",
              "CHAT 3 R Chat room~1\r\n"
              "PLAY 4 T Play room~2\r\n"
              "CHAT 6 R Other chat~1\r\n"
              "NOCAT 4 No category here\r\n");
  t.write_net("vsubs.inf", "VNEW 6 R New in vsubs~2\r\nVOLD 4 R Kept in vsubs~1\r\n");
  t.write_net("vsub_.inf", "VOLD 4 R Kept in vsubs~1\r\nVGONE 4 R Gone from vsubs~1\r\n");
  t.write_net("subs.lst", "The old list\r\n");
  t.write_net("sub_.lst", "The list before\r\n");
  t.write("QUILMARK.LOG", "An earlier run\r\n");
  date_every_file(t, kYesterday);
  // The run stamps the log as it writes to it, so the age is taken against the real date:
  // a list from 2000 is due whatever that date is.
  t.set_mtime("NET/subs.lst", utc_seconds(2000, 1, 1, 12, 0, 0));
}

// The WWIV 5 sample: config.json and data/networks.json (RushNet is the second network),
// a network directory with WWIV's own mixed-case names, sub lines as nodes answer the ping.
const std::vector<Network> kWwiv5Networks{{"WWIVnet", "wwivnet", 42}, {"RushNet", "net", 1}};
const std::vector<std::string> kWwiv5Update{"/N:RUSHNET", "/A:0", "/R", "/E",
                                            "/O",         "/S",   "/M", "/L"};

// Its first night: an update with nothing published before.
void build_wwiv5(BbsTree& t) {
  t.copy_from(std::string(QUILMARK_SOURCE_DIR) + "/examples/wwiv5-bbs", kWwiv5Networks);
  date_every_file(t, kYesterday);
}

// The night after that update: the network software has taken p100.net and collected new
// answers to the ping (@2 dropped ANSIART, @3 added TREKDS9). An upper-case SUB_.INF left
// by an older program beside the new sub_.inf is ignored.
void build_wwiv5_next_night(BbsTree& t) {
  build_wwiv5(t);
  t.clock = kYesterday;
  RunResult first = t.run(kWwiv5Update, {kFreeMemory});
  EXPECT_EQ(first.status, 0);
  t.clock = kClock;
  t.remove("net/p100.net");
  t.write("net/subs.inf",
          "RUSHSYS     1 NR    RushNet Sysops Only~4\r\n"
          "RUSHNEW     1 R     RushNet News and Announcements~4\r\n"
          "LINUXBB     2 R     Running a BBS on Linux~1\r\n"
          "NETSOFT     2 NR    Network Software Support~1\r\n"
          "CPLUS       2 R     C and C++ Programming~3\r\n"
          "WWIVDEV     2 RT    BBS Software Development~3\r\n"
          "MODDING     2       Mods, Patches and Source Tinkering~3\r\n"
          "STARTRK     3 R     Star Trek ~ The Next Generation~6\r\n"
          "TREKDS9     3 R     Star Trek ~ Deep Space Nine~6\r\n");
  t.write("net/SUB_.INF", "OLDSUB      2 R     From an older program~1\r\n");
  date_every_file(t, kYesterday);
}

// No node in the node list: errorlevel 6, and the own sysop is told by SSM.
void build_no_nodes(BbsTree& t) {
  t.write_net("BBSLIST.NET", "~1796083200\r\n\r\n; no nodes yet\r\n");
  t.write_net("CATEG.NET", "1. General\r\n");
  t.write_net("SUBS.INF", "GENCHAT 2 R General chat~1\r\n");
  date_every_file(t, kYesterday);
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all{
      {"sample", build_sample, {"/N:RUSHNET", "/A:0", "/R", "/E", "/O", "/S", "/M", "/L"}, {}, ""},
      {"split_update",
       build_split,
       {"/N:TESTNET", "/D:20", "/I:3", "/R", "/E", "/O", "/S-", "/M", "/L"},
       {},
       ""},
      {"changes",
       build_changes,
       {"/N:TESTNET", "/R", "/E:4", "/O:14", "/V", "/C"},
       {"BBS=WWIV"},
       ""},
      {"changes_gminus_c4_hplus",
       build_changes_hplus,
       {"/N:TESTNET", "/G-", "/C:4", "/H+", "/R", "/O"},
       {"WWIV_INSTANCE=3"},
       ""},
      {"send_range", build_send, {"/N:TESTNET", "/SEND:2-5"}, {}, ""},
      {"aged_update_lower_case",
       build_aged,
       {"/N:testnet", "/A:7", "/U", "/L-", "/H", "/G", "/S"},
       {},
       ""},
      {"no_nodes", build_no_nodes, {"/N:TESTNET"}, {}, ""},
      {"wwiv5_update", build_wwiv5, kWwiv5Update, {}, ""},
      {"wwiv5_next_night",
       build_wwiv5_next_night,
       {"/N:RUSHNET", "/D:1", "/S-", "/E:40", "/SSM:25", "/R", "/O:8"},
       {},
       ""},
  };
  return all;
}

// Names the case in gtest's messages instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class GoldenRun : public ::testing::TestWithParam<Case> {};

TEST_P(GoldenRun, MatchesTheExpectedFiles) {
  const Case& c = GetParam();
  BbsTree tree;
  tree.clock = kClock;
  c.build(tree);
  const auto before = snapshot(tree.root());
  std::vector<std::string> env = c.env;
  env.push_back(kFreeMemory);
  RunResult r = tree.run(c.args, env);
  const auto after = snapshot(tree.root());
  check(c, outcome(r, before, after));
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenRun, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace qm::testing
